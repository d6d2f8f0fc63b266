/*
 * TOvRegister reads and writes the product's settings under the current user's key named by
 * productKey_. It owns a TConsole and a TDesktop, and the TDesktop owns a TCommon. Each part
 * builds its key path from the owner's ProductPath, so productKey_ must be set before any load or
 * setter reaches the right key. Loads copy values into cached fields, and setters change the field
 * and write it back. Database and mail passwords are kept scrambled and are turned back into text
 * when read, through TMystery's algorithm.
 */
#include "shared/g_register.h"

#include <charconv>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "shared/g_mystery.h"
#include "shared/key_settings.h"
#include "shared/utl_public.h"

using orvex::Registry;
using orvex::RegistryRoot;

namespace {

const char* const kVersionTypeError = "Key \"VersionType\" not Exist or not a Validata";
const char* const kSyncModeError = "Key \"SyncMode\" not Exist or not a Validata";

// This accepts an optional leading '+', which from_chars alone rejects, and requires the rest to
// be all digits: "+1" gives 1, while "", "+" and "1x" fail.
bool parseInteger(const std::string& text, long long& value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

// Every setter: keep the value, then write it under the key (created when absent). The program
// goes on with the value chosen even when it cannot be saved (a settings folder that is read-only
// or full): the write's failure is thrown after the field changed, for the caller to tell.
void writeSetting(const std::string& keyPath, const char* name, const std::string& value, std::string& field) {
    field = value;
    Registry registry(RegistryRoot::CurrentUser);
    // When the key cannot be opened, the field already holds the new value and nothing is written.
    if (!registry.openKey(keyPath, true)) return;
    registry.writeString(name, value);
}

}  // namespace

// ---- TOvRegister ----

TOvRegister::TOvRegister()
    : console_(std::make_unique<TConsole>(*this)), desktop_(std::make_unique<TDesktop>(*this)) {}

std::string TOvRegister::ProductPath() const { return "software\\Orvex Information Technology\\" + productKey_; }

bool TOvRegister::ProductKeyExists() const {
    // With an empty product key, ProductPath would name the parent key rather than a product.
    if (productKey_.empty()) return false;
    return Registry(RegistryRoot::CurrentUser).keyExists(ProductPath());
}

void TOvRegister::LoadProductValues() {
    Registry registry(RegistryRoot::CurrentUser);
    // An absent product key leaves every cached value as it was. Only a failed VersionType read is
    // turned into ERegisterError.
    if (!registry.openKey(ProductPath(), false)) return;
    productName_ = registry.readString("ProductDesc");
    try {
        versionType_ = registry.readString("VersionType");
    } catch (const std::exception&) {
        throw ERegisterError(kVersionTypeError);
    }
    curVersion_ = registry.readString("CurVersion");
    releaseDate_ = registry.readString("ReleaseDate");
    productName_ = registry.readString("ProductName");
    smtpServer_ = registry.readString("SmtpServer");
    userID_ = registry.readString("UserID");
    loginKey_ = registry.readString("LoginKey");
    smtpLoginInClear_ = registry.readString("SmtpLoginInClear");
    productName_ = registry.readString("ProductName");
}

void TOvRegister::LoadDesktopSettings() {
    LoadProductValues();
    // Product values are read first, so an ERegisterError for VersionType stops the load before
    // any part is read. Unlike LoadAll, this skips the console part.
    desktop_->LoadSettings();
    desktop_->Common().LoadSettings();
}

void TOvRegister::LoadAll() {
    LoadProductValues();
    console_->LoadSettings();
    desktop_->LoadSettings();
    desktop_->Common().LoadSettings();
}

bool TOvRegister::LoadServerSettings(const std::string& product) {
    productKey_ = product;
    // The product key is kept even when it is absent, so later ProductPath calls still name it; in
    // that case nothing is loaded.
    if (!ProductKeyExists()) return false;
    LoadProductValues();
    console_->LoadSettings();
    return true;
}

std::string TOvRegister::GetVersionType() {
    Registry registry(RegistryRoot::CurrentUser);
    // The value is read again on each call. When the key cannot be opened, the last cached value
    // is returned.
    if (registry.openKey(ProductPath(), true)) versionType_ = registry.readString("VersionType");
    return versionType_;
}

// loginKey_ holds the scrambled password. Each call builds a new TMystery, and so loads the key
// settings again.
std::string TOvRegister::GetMailPassword() const { return TMystery().UnscramblePassword(loginKey_); }

bool TOvRegister::MailLoginInClearAllowed() const {
    // Said of one server: a setting left from another mail server allows nothing.
    const std::string server = utl_public::VarToTrimmedText(smtpServer_);
    // Example: server "Smtp1" with setting "SMTP1" allows it, and an empty server never does.
    return !server.empty() && orvex::codepage::equalsIgnoreCase(utl_public::VarToTrimmedText(smtpLoginInClear_), server);
}

// ---- TConsole ----

std::string TConsole::keyPath() const { return owner_->ProductPath() + "\\Console\\"; }

bool TConsole::ConsoleKeyExists() const { return Registry(RegistryRoot::CurrentUser).keyExists(keyPath()); }

bool TConsole::HoldsServerDatabase() const {
    Registry registry(RegistryRoot::CurrentUser);
    // DBType and DBconnStr must both be string values that are non-empty after VarToTrimmedText.
    // The type is checked before reading, so a value of another type counts as unset.
    if (!registry.openKey(keyPath(), false)) return false;
    const auto set = [&](const char* name) {
        return registry.valueType(name) == orvex::RegistryValueType::String &&
               !utl_public::VarToTrimmedText(registry.readString(name)).empty();
    };
    return set("DBType") && set("DBconnStr");
}

void TConsole::LoadSettings() {
    Registry registry(RegistryRoot::CurrentUser);
    if (!registry.openKey(keyPath(), false)) return;
    installPath_ = registry.readString("InstallPath");
    dbConnStr_ = registry.readString("DBconnStr");
    dbConnPw_ = registry.readString("DBConnPW");
    accessDBConnPw_ = registry.readString("AccessDBConnPw");
    sqlDBconnStr_ = registry.readString("SqlDBconnStr");
    caption_ = registry.readString("Caption");
    http_ = registry.readString("Http");
    email_ = registry.readString("Email");
    copyRight_ = registry.readString("CopyRight");
    dbType_ = registry.readString("DBType");
    administrator_ = registry.readString("Administrator");
}

void TConsole::SetInstallPath(const std::string& value) { writeSetting(keyPath(), "InstallPath", value, installPath_); }
void TConsole::SetCaption(const std::string& value) { writeSetting(keyPath(), "Caption", value, caption_); }
void TConsole::SetCopyRight(const std::string& value) { writeSetting(keyPath(), "CopyRight", value, copyRight_); }
void TConsole::SetDBType(const std::string& value) { writeSetting(keyPath(), "DBType", value, dbType_); }

const orvex::KeySettings& TConsole::keys() const {
    // The key settings are loaded on first use and cached. A failure to load them throws from the
    // first call that needs a permutation.
    if (!keys_) keys_ = orvex::loadKeySettings();
    return *keys_;
}

// The settings table's entry for a count: the count limited to 1.
const std::string& TConsole::permutationFor(long long count) const {
    // Count 0 picks entry 0, any larger count picks entry 1, and a negative count throws
    // std::out_of_range.
    if (count < 0) throw std::out_of_range("Range check error");
    return keys().settingsTable[count > 1 ? 1 : count];
}

std::string TConsole::Scramble(const std::string& text, long long count) const {
    // This is the same algorithm as TMystery, but the permutation follows the count rather than
    // being the fixed scramblerTable entry.
    return TMystery::ScrambleBytes(orvex::codepage::utf8ToGbk(text), count, permutationFor(count));
}

std::string TConsole::Unscramble(const std::string& text, long long count) const {
    return orvex::codepage::gbkToUtf8Lossy(TMystery::UnscrambleBytes(text, count, permutationFor(count)));
}

// dbConnPw_ holds the scrambled form, which is what SetDBconnStr writes to the settings.
std::string TConsole::GetDBconnPw() const { return Unscramble(dbConnPw_, keys().dbPasswordCount); }

// Only the cached field changes here; SetDBconnStr is what writes it to the settings.
void TConsole::SetDBconnPw(const std::string& field) { dbConnPw_ = Scramble(field, keys().dbPasswordCount); }

std::string TConsole::GetDBconnStr() const {
    const std::string password = GetDBconnPw();
    // The password field is appended last, so its position in the original string is not kept.
    return password.empty() ? dbConnStr_ : dbConnStr_ + ";" + password;
}

void TConsole::SetDBconnStr(const std::string& value) {
    Registry registry(RegistryRoot::CurrentUser);
    // When the key cannot be opened, neither field changes.
    if (!registry.openKey(keyPath(), true)) return;
    dbConnStr_ = value;
    dbConnPw_.clear();
    const int fields = utl_public::CountSeparatedFields(value, ';');
    for (int i = 0; i < fields; ++i) {
        const std::string field = utl_public::GetSeparatedField(value, ';', i);
        // Only the first field containing "Password", matched with its case as written, is split
        // off and scrambled whole. For "Data Source=x;Password=p", the field "Password=p" is
        // scrambled, and GetDBconnStr appends it back after a ";".
        if (field.find("Password") != std::string::npos) {
            dbConnStr_ = utl_public::RemoveSeparatedField(value, ';', i);
            SetDBconnPw(field);
            break;
        }
    }
    registry.writeString("DBconnStr", dbConnStr_);
    registry.writeString("DBconnPw", dbConnPw_);
}

void TConsole::Assign(const TConsole& source) {
    // Each value goes through its setter, so it is written under this console's key. The joined
    // connection string is split again by SetDBconnStr.
    SetInstallPath(source.GetInstallPath());
    SetDBconnStr(source.GetDBconnStr());
    SetCaption(source.GetCaption());
    SetCopyRight(source.GetCopyRight());
}

// ---- TDesktop ----

TDesktop::TDesktop(TOvRegister& owner)
    : backGround_(std::make_unique<TBackGround>(*this)), common_(std::make_unique<TCommon>(*this)), owner_(&owner) {}

std::string TDesktop::keyPath() const { return owner_->ProductPath() + "\\Desktop\\"; }

void TDesktop::LoadSettings() {
    Registry registry(RegistryRoot::CurrentUser);
    if (!registry.openKey(keyPath(), false)) return;
    installPath_ = registry.readString("InstallPath");
    remoteHost_ = registry.readString("RemoteHost");
    loginName_ = registry.readString("LoginName");
    menuKind_ = registry.readString("MenuKind");
    long long mode = 0;
    try {
        // Any read failure, or a value that is not a whole integer, becomes ERegisterError. A
        // throw inside the try is caught and rethrown with the same message.
        if (!parseInteger(registry.readString("SyncMode"), mode)) throw ERegisterError(kSyncModeError);
    } catch (const std::exception&) {
        throw ERegisterError(kSyncModeError);
    }
    // Integer values other than 0 and 1 are accepted but leave syncMode_ as it was.
    if (mode == 0) syncMode_ = false;
    if (mode == 1) syncMode_ = true;
}

void TDesktop::SetRemoteHost(const std::string& value) { writeSetting(keyPath(), "RemoteHost", value, remoteHost_); }
void TDesktop::SetLoginName(const std::string& value) { writeSetting(keyPath(), "LoginName", value, loginName_); }

std::vector<std::string> TDesktop::GetUsedHosts() const {
    Registry registry(RegistryRoot::CurrentUser);
    std::vector<std::string> hosts;
    // An absent key or value gives an empty list, and empty fields are skipped.
    if (!registry.openKey(keyPath(), false) || !registry.valueExists("UsedHosts")) return hosts;
    const std::string list = registry.readString("UsedHosts");
    const int count = utl_public::CountSeparatedFields(list, ';');
    for (int i = 0; i < count; ++i) {
        std::string host = utl_public::GetSeparatedField(list, ';', i);
        if (!host.empty()) hosts.push_back(std::move(host));
    }
    return hosts;
}

void TDesktop::AddUsedHost(const std::string& host) {
    constexpr std::size_t kMostHosts = 20;
    // ";" separates the list, so a name holding one cannot be kept.
    if (host.empty() || host.find(';') != std::string::npos) return;
    // The new host goes first, and earlier ones follow in order. Any earlier host equal to it
    // ignoring ASCII case is dropped, and the list stops at 20. For example, list "b;A" plus "a"
    // becomes "a;b".
    std::vector<std::string> hosts{host};
    for (std::string& known : GetUsedHosts())
        if (orvex::codepage::asciiLower(known) != orvex::codepage::asciiLower(host) && hosts.size() < kMostHosts)
            hosts.push_back(std::move(known));
    std::string list;
    for (const std::string& known : hosts) list += (list.empty() ? "" : ";") + known;
    Registry registry(RegistryRoot::CurrentUser);
    // The list is written only if the key can be opened or created.
    if (registry.openKey(keyPath(), true)) registry.writeString("UsedHosts", list);
}

// ---- TCommon ----

std::string TCommon::keyPath() const { return owner_->Owner().ProductPath() + "\\Desktop\\Common\\"; }

void TCommon::LoadSettings() {
    Registry registry(RegistryRoot::CurrentUser);
    if (!registry.openKey(keyPath(), false)) return;
    backGround_ = registry.readString("BackGround");
    try {
        height_ = registry.readString("Height");
    } catch (const std::exception&) {
        // Height is informational; a value of another type is left alone.
    }
}

void TCommon::SetBackGround(const std::string& value) { writeSetting(keyPath(), "BackGround", value, backGround_); }

// Only the background is copied, and it is written through its setter.
void TCommon::Assign(const TCommon& source) { SetBackGround(source.GetBackGround()); }
