#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace orvex::ui {
class UiService;
}

// One installation run: the package's Install.txt (GB2312) with its macros expanded, one part of
// one edition carried out (OSSetting, Dirs, ShortCuts, Register) and recorded in the target
// folder's Uninstall.txt (GB2312 XML). Messages go through the UI service, status texts through a
// callback, so the wizard page and the unattended run share every step. One thread.
namespace orvex::setup {

class SettingsTransaction;

// Where the run takes its machine-dependent values; defaultSetupEnvironment() fills them for Linux.
struct SetupEnvironment {
    QString programFolder;  // the package folder (setup's own folder), ends with "/"
    QString startMenuFolder;  // XDG applications folder, no trailing "/"
    QString desktopFolder;  // XDG desktop folder
    QString systemFolder = QStringLiteral("/usr/lib/");
    QString osName;  // PRETTY_NAME of /etc/os-release
    QString programsBase;  // ~/.local/opt for a user, /opt as root
};
SetupEnvironment defaultSetupEnvironment(const QString& programFolder);

// The maker's constants behind [$Http], [$Email], [$CopyRight] and [$Company]: configuration of
// the build (ORVEX_MAKER_HTTP, ORVEX_MAKER_EMAIL, ORVEX_MAKER_COPYRIGHT, ORVEX_MAKER_COMPANY in
// CMake); an address nobody gave stays empty rather than made up.
inline constexpr const char* kMakerHttp = ORVEX_MAKER_HTTP;
inline constexpr const char* kMakerEmail = ORVEX_MAKER_EMAIL;
inline constexpr const char* kMakerCopyRight = ORVEX_MAKER_COPYRIGHT;
inline constexpr const char* kMakerCompany = ORVEX_MAKER_COMPANY;

inline constexpr const char* kThanksText = "感谢您选择泓岭市澄岳信息技术有限公司的产品, 更多产品请登陆公司网站";
inline constexpr const char* kProductKeyBase = "Software\\Orvex Information Technology\\";

// The package's product texts and editions (top level, no macro expansion).
struct PackageInfo {
    QString enName, chName, version;
    bool hasSingle = false, hasNet = false;
    // Where the single-user edition keeps its database inside an installation folder
    // ("Console/orvex.db"), as the edition's commands name it; "" when they name none.
    QString singleDatabase;
};
// Reads a GB2312 Install.txt; false with the message of the first fault.
bool readPackageInfo(const QString& scriptPath, PackageInfo& info, QString& message);
// GB2312 bytes of a file as text; false when unreadable or not GBK.
bool readGb2312File(const QString& path, QString& text);
// "\" to "/": the script writes folders as the system always has.
QString nativePath(const QString& scriptPath);

struct InstallChoice {
    QString edition;  // "Single" or "Net"; "" installs nothing
    bool server = false;  // Net: Console (服务端) when true, DeskTop (客户端) when false
    QString targetFolder;  // ends with "/"
    bool reinstall = false;  // the product key existed when setup started
    QString installedFolder;  // the folder the product is installed in, "" when none
};

class InstallRun {
public:
    InstallRun(SetupEnvironment env, PackageInfo info, ui::UiService& ui);
    InstallRun(const InstallRun&) = delete;
    InstallRun& operator=(const InstallRun&) = delete;

    void onStatus(std::function<void(const QString&)> status) { status_ = std::move(status); }
    void onProgress(std::function<void(int value, int maximum)> progress) { progress_ = std::move(progress); }
    // Told the name of each file once it stands at its target, the copy done; the status
    // "正在拷贝<name>" comes before the copy and may be followed by its failure.
    void onCopied(std::function<void(const QString& name)> copied) { copiedHook_ = std::move(copied); }
    // The user reads setup's own output as it comes (the run without pages), where a command's
    // lines are passed on already: a failed command's message then does not repeat them.
    void setCommandOutputSeen(bool seen) { commandOutputSeen_ = seen; }

    // The whole run after PrepareRun: true when it ended with the thanks text, that is when the
    // chosen part ran and put every file of it in place; false when it stopped, left a file out or
    // installed nothing.
    bool run(const InstallChoice& choice);
    // After a run that returned false: that the installation is incomplete, why, and what the
    // user can do (one paragraph, for the last page or the end of an unattended run).
    QString incompleteText() const;
    // After a run that returned false: what it left in place. When no setting changed, what stays
    // in use (the installation the settings name and its database, or nothing on a first
    // installation); when its settings were put in place before a shortcut failed, the
    // installation and database they name now, and which shortcuts were written and which not.
    QString inUseText() const;
    // The target paths of the files this run copied, in order; a file left as it was is not listed.
    QStringList copied() const { return copied_; }

    // The first password of the super user of a database that the run's commands created (as
    // orvex-initdb prints it), "" when none was created. Shown to the user once, never stored.
    QString firstPassword() const { return firstPassword_; }
    // Called once the first password stands before the user (on the page, or printed): the new
    // database is the user's from now on. Until then a later run does not keep it as it is. When
    // setup's own caller holds its output (kPasswordHeldVariable in setup's environment), printed
    // is not yet shown: that caller says so once it has shown it.
    void passwordShown();
    // True when the run stopped before installing anything because the target folder cannot be
    // written: the user may choose another folder and run again.
    bool targetUnwritable() const { return targetUnwritable_; }
    // True when the run installed nothing because the user would not install into another folder
    // than the one the product is installed in (otherFolderQuestion): the user may choose again.
    bool otherFolderDeclined() const { return otherFolderDeclined_; }

    // The script text with the twelve macros replaced, values XML-escaped.
    QString ExpandMacros(const QString& text) const;

private:
    bool LoadScript(QDomDocument& script);
    bool holdInstallationFolder();  // false, told, when another run holds it
    bool StartUninstallRecord();
    QString settingsDatabase() const;
    bool refuseOlderPackage();  // true, told, when the installation is of a newer version
    void removeUnusedFolder(const QString& folder);  // its record and empty folders, then itself
    bool installPart(const QString& part, const QDomElement& edition);
    bool InstallSection(const QString& part, const QDomElement& edition);
    QString partFolderName(const QString& part, const QDomElement& section) const;
    QString localPath(const QString& scriptPath) const;  // a script's path as a file's
    bool CheckOS(const QDomElement& osSetting, const QString& part);
    bool CopyDirs(const QDomElement& dirs, QDomDocument& record);
    std::uint64_t bytesToCopy(const QDomElement& dirs) const;
    enum class CopyOutcome { Unchanged, Copied, LeftOut, Stopped };
    CopyOutcome copyOneFile(const QString& source, const QString& target, const QString& name);
    void MakeShortCuts(const QDomElement& shortCuts, QDomDocument& record);
    bool WriteRegistry(const QDomElement& reg, QDomDocument& record);
    bool runCommands();  // the commands CopyDirs gathered, in the script's order
    bool runCommand(const QString& command, const QString& file);
    bool saveRecord(const QDomDocument& record);
    void status(const QString& text);
    void fail(const QString& text);  // an error box ("错误")
    int say(const char* caption, const QString& text, unsigned flags);  // every box of the run

    SetupEnvironment env_;
    PackageInfo info_;
    ui::UiService& ui_;
    InstallChoice choice_;
    std::function<void(const QString&)> status_;
    std::function<void(int, int)> progress_;
    std::function<void(const QString&)> copiedHook_;
    QString firstPassword_;
    QString passwordMarker_;  // the file beside the new database that says its password is unshown
    bool callerHoldsPassword_;  // setup's own caller holds what it prints (kPasswordHeldVariable)
    bool targetUnwritable_ = false;
    bool otherFolderDeclined_ = false;
    bool commandOutputSeen_ = false;
    bool partRan_ = false;  // the chosen part was found and carried out (whatever its outcome)
    SettingsTransaction* settings_ = nullptr;  // while the part is installed
    QList<QPair<QString, QString>> commands_;  // each file's install commands: the command, the file
    QStringList copied_;
    QStringList notInPlace_;  // files left out or not replaced
    std::uint64_t pendingBytes_ = 0;  // what the copies still put on the disk
    std::string diskFull_;  // that the disk is full, where and what is wanted; "" when it is not
    QString databaseInUse_;  // the single-user database the settings named when the run began
    bool settingsChanged_ = false;  // the run's settings were put in place, though it did not finish
    QStringList shortcutsWritten_, shortcutsLeftOut_;  // of a commit that did not finish
    QString lastMessage_;  // the last box the run showed after going on: the cause when it stops
};

}  // namespace orvex::setup
