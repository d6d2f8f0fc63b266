#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/export.h"
#include "shared/key_settings.h"

// Typed access to the per-user settings of one installed product under
// HKEY_CURRENT_USER\software\Orvex Information Technology\<product>: the product's own values,
// the Console\ values of the server installation and the Desktop\ values of the client.
// Every operation opens the one key it needs and closes it before returning. Nothing is written
// but by the setters (and GetVersionType's creation of a missing product key). One thread uses
// an object at a time.

class TOvRegister;
class TDesktop;

// Raised for a VersionType or SyncMode value that cannot be read; the message names the value.
class ORVEX_EXPORT ERegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Console\ values: server folder, database connection, caption and support addresses.
// The connection string's password field is kept apart, scrambled, in DBconnPw.
class ORVEX_EXPORT TConsole {
public:
    explicit TConsole(TOvRegister& owner) : owner_(&owner) {}
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // Reads every value in a fixed order; an absent key leaves the fields as they were.
    // A value that is not text throws orvex::RegistryError.
    void LoadSettings();
    bool ConsoleKeyExists() const;
    // True when this machine holds the server installation: the key names the database its
    // servers use (DBType and DBconnStr set). Other Console values (a support address, the
    // caption a single-user installation left) do not make a machine the server's.
    bool HoldsServerDatabase() const;

    std::string GetInstallPath() const { return installPath_; }
    std::string GetCaption() const { return caption_; }
    std::string GetHttp() const { return http_; }
    std::string GetEmail() const { return email_; }
    std::string GetCopyRight() const { return copyRight_; }
    std::string GetDBType() const { return dbType_; }
    std::string GetSqlDBconnStr() const { return sqlDBconnStr_; }
    std::string GetAccessDBConnPw() const { return accessDBConnPw_; }
    std::string GetAdministrator() const { return administrator_; }
    // The connection string with its password field joined back at the end.
    std::string GetDBconnStr() const;
    // The connection string as stored: without its password field.
    std::string GetDBconnStrWithoutPassword() const { return dbConnStr_; }
    std::string GetDBconnPw() const;

    // Each writes its value under Console\ (creating the key) and then keeps it.
    void SetInstallPath(const std::string& value);
    void SetCaption(const std::string& value);
    void SetCopyRight(const std::string& value);
    void SetDBType(const std::string& value);
    // Keeps the string without its first field that contains "Password" as DBconnStr and that
    // field, scrambled, as DBconnPw; writes both.
    void SetDBconnStr(const std::string& value);
    // Keeps the password field scrambled, in this object only.
    void SetDBconnPw(const std::string& field);

    // The settings scrambler: the password scrambler's algorithm with the settings table, whose
    // entry is the count limited to 1.
    std::string Scramble(const std::string& text, long long count) const;
    std::string Unscramble(const std::string& text, long long count) const;

    // Copies InstallPath, the joined connection string, Caption and CopyRight through this
    // object's setters, so they are written under this object's key.
    void Assign(const TConsole& source);

private:
    std::string keyPath() const;
    // The scramblers' key material, read once per object.
    const orvex::KeySettings& keys() const;
    const std::string& permutationFor(long long count) const;

    mutable std::optional<orvex::KeySettings> keys_;
    std::string installPath_, dbConnStr_, dbType_, sqlDBconnStr_, dbConnPw_, accessDBConnPw_, caption_, http_,
        email_, copyRight_, administrator_;
    TOvRegister* owner_;
};

// The Desktop\Common\ values.
class ORVEX_EXPORT TCommon {
public:
    explicit TCommon(TDesktop& owner) : owner_(&owner) {}
    TCommon(const TCommon&) = delete;
    TCommon& operator=(const TCommon&) = delete;
    ~TCommon() { owner_ = nullptr; }

    // BackGround, then Height; any failure reading Height is ignored.
    void LoadSettings();
    std::string GetBackGround() const { return backGround_; }
    std::string GetHeight() const { return height_; }
    void SetBackGround(const std::string& value);
    void Assign(const TCommon& source);

private:
    std::string keyPath() const;
    std::string backGround_, height_;
    TDesktop* owner_;
};

// Holds no values; kept for the shape of the tree.
class ORVEX_EXPORT TBackGround {
public:
    explicit TBackGround(TDesktop& owner) : owner_(&owner) {}
    ~TBackGround() { owner_ = nullptr; }

private:
    TDesktop* owner_;
};

// The Desktop\ values of the client installation.
class ORVEX_EXPORT TDesktop {
public:
    explicit TDesktop(TOvRegister& owner);
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    // Reads InstallPath, RemoteHost, LoginName, MenuKind and SyncMode; an absent key reads
    // nothing. SyncMode absent or not an integer throws ERegisterError.
    void LoadSettings();
    std::string GetInstallPath() const { return installPath_; }
    std::string GetRemoteHost() const { return remoteHost_; }
    std::string GetLoginName() const { return loginName_; }
    std::string GetMenuKind() const { return menuKind_; }
    bool GetSyncMode() const { return syncMode_; }
    void SetRemoteHost(const std::string& value);
    void SetLoginName(const std::string& value);
    // The hosts this client has connected to, most recent first (the value UsedHosts, names
    // separated by ";"); read afresh at every call.
    std::vector<std::string> GetUsedHosts() const;
    // Puts the host first in UsedHosts (once, compared without regard to case), keeping at most
    // 20; an empty host is not kept.
    void AddUsedHost(const std::string& host);

    TCommon& Common() { return *common_; }
    TBackGround& BackGround() { return *backGround_; }
    TOvRegister& Owner() const { return *owner_; }

private:
    std::string keyPath() const;

    std::string installPath_, remoteHost_, loginName_;
    bool syncMode_ = false;
    std::string menuKind_;
    std::unique_ptr<TBackGround> backGround_;
    std::unique_ptr<TCommon> common_;
    TOvRegister* owner_;
};

// The root of the tree: the product's own values, and its Console and Desktop parts.
class ORVEX_EXPORT TOvRegister {
public:
    TOvRegister();
    TOvRegister(const TOvRegister&) = delete;
    TOvRegister& operator=(const TOvRegister&) = delete;

    // The product code; every key path uses it, so it is set before anything is loaded.
    const std::string& ProductKey() const { return productKey_; }
    void SetProductKey(const std::string& value) { productKey_ = value; }
    // "software\Orvex Information Technology\" followed by the product code.
    std::string ProductPath() const;

    bool ProductKeyExists() const;
    // ProductDesc, VersionType, CurVersion, ReleaseDate, ProductName, SmtpServer, UserID, LoginKey,
    // ProductName. VersionType that cannot be read throws ERegisterError.
    void LoadProductValues();
    void LoadDesktopSettings();
    void LoadAll();
    // For the server: sets the product code; false (loading nothing) when its key is absent,
    // else loads the product and Console\ values.
    bool LoadServerSettings(const std::string& product);

    std::string GetProductName() const { return productName_; }
    std::string GetCurVersion() const { return curVersion_; }
    std::string GetReleaseDate() const { return releaseDate_; }
    std::string SmtpServer() const { return smtpServer_; }
    std::string UserID() const { return userID_; }
    // Reads VersionType again (creating a missing product key) and returns it.
    std::string GetVersionType();
    // LoginKey unscrambled with the password scrambler.
    std::string GetMailPassword() const;
    // True when the settings name the mail server (SmtpServer) as one that takes logins only in
    // clear (SmtpLoginInClear, the same name): its password may then go unencrypted.
    bool MailLoginInClearAllowed() const;

    TConsole& Console() { return *console_; }
    TDesktop& Desktop() { return *desktop_; }

private:
    std::string productName_, productKey_, versionType_, curVersion_, releaseDate_, smtpServer_, loginKey_;
    std::string smtpLoginInClear_;
    std::unique_ptr<TConsole> console_;
    std::unique_ptr<TDesktop> desktop_;
    std::string userID_;
};
