#include "setup/install_run.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "platform/disk_space.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "schema/database_contents.h"
#include "schema/database_file.h"
#include "setup/settings_transaction.h"
#include "setup/setup_utils.h"
#include "setup/stop_point.h"
#include "setup/target_folder.h"

namespace orvex::setup {
namespace fs = std::filesystem;
using namespace orvex::ui;

namespace {
const char* const kCaption = "澄岳软件";
constexpr int kMaxCommandLine = 512;

QString childText(const QDomElement& e, const char* name) { return e.firstChildElement(name).text(); }
bool hasChild(const QDomElement& e, const char* name) { return !e.firstChildElement(name).isNull(); }
std::string s(const QString& q) { return q.toStdString(); }

QString xmlEscaped(QString v) {
    return v.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// The declaration the record and the script keep, whatever the writer would put there.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n";

bool writeGb2312(const QString& path, const QString& text) {
    std::string bytes;
    try {
        bytes = codepage::utf8ToGbk(text.toStdString());
    } catch (const std::exception&) {
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return f.commit();
}

QString timeText(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return {};
    auto sys = std::chrono::file_clock::to_sys(t);
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(secs).toLocalTime().toString("yyyy/MM/dd,hh:mm:ss");
}
}  // namespace

QString nativePath(const QString& scriptPath) {
    QString p = scriptPath;
    return p.replace('\\', '/');
}

bool readGb2312File(const QString& path, QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    try {
        text = QString::fromStdString(codepage::gbkToUtf8(std::string_view(bytes.constData(), bytes.size())));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

SetupEnvironment defaultSetupEnvironment(const QString& programFolder) {
    SetupEnvironment env;
    env.programFolder = programFolder.endsWith('/') ? programFolder : programFolder + "/";
    env.startMenuFolder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);  // ProgramsFolderPath's folder
    env.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.osName = WindowsProductName();
    env.programsBase = ::geteuid() == 0 ? QStringLiteral("/opt") : QDir::homePath() + "/.local/opt";
    return env;
}

bool readPackageInfo(const QString& scriptPath, PackageInfo& info, QString& message) {
    QString text;
    QDomDocument doc;
    if (!readGb2312File(scriptPath, text) || !doc.setContent(text)) {
        message = "包的配置文件有错";
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (!hasChild(root, "ProductCHName")) { message = "安装包中缺少产品的中文名称描述"; return false; }
    if (!hasChild(root, "ProductVersion")) {
        message = "安装包配置文件有错,缺少版本(ProductVersion)描述";
        return false;
    }
    if (!hasChild(root, "ProductEnName")) { message = "安装包中缺少产品的英文名称描述"; return false; }
    info.chName = childText(root, "ProductCHName");
    info.version = childText(root, "ProductVersion");
    info.enName = childText(root, "ProductEnName");
    info.hasSingle = hasChild(root, "Single");
    info.hasNet = hasChild(root, "Net");
    const QRegularExpressionMatch database =
        QRegularExpression(R"(Data Source=\[\$InstallPath\]([^;"]+))").match(childText(root, "Single"));
    if (database.hasMatch()) info.singleDatabase = nativePath(database.captured(1).trimmed());
    return true;
}

// The script's "\" are its separators, but the folder the user chose is a name as it stands: a
// "\" in it stays part of that name.
QString InstallRun::localPath(const QString& scriptPath) const {
    const QString& folder = choice_.targetFolder;
    if (!folder.isEmpty() && scriptPath.startsWith(folder)) return folder + nativePath(scriptPath.mid(folder.size()));
    return nativePath(scriptPath);
}

// Whether setup's own caller holds what setup prints: read once, before the first run sets the
// variable for its commands in this process.
static bool callerHoldsPassword() {
    static const bool holds = qEnvironmentVariableIsSet(schema::kPasswordHeldVariable);
    return holds;
}

InstallRun::InstallRun(SetupEnvironment env, PackageInfo info, ui::UiService& ui)
    : env_(std::move(env)), info_(std::move(info)), ui_(ui), callerHoldsPassword_(callerHoldsPassword()) {}

// What this process prints is shown only when nobody holds it on the way to the user: a caller
// that holds it (scripts/run) removes the marker itself once it has shown the password.
void InstallRun::passwordShown() {
    if (!passwordMarker_.isEmpty() && !callerHoldsPassword_) QFile::remove(passwordMarker_);
    passwordMarker_.clear();
}

void InstallRun::status(const QString& text) {
    if (status_) status_(text);
}

void InstallRun::fail(const QString& text) { say("错误", text, MB_OK | MB_ICONERROR); }

int InstallRun::say(const char* caption, const QString& text, unsigned flags) {
    lastMessage_ = text;
    return ui_.messageBox(caption, s(text), flags);
}

QString InstallRun::ExpandMacros(const QString& text) const {
    const std::pair<const char*, QString> macros[] = {
        {"[$InstallPath]", choice_.targetFolder},
        {"[$ProductEnName]", info_.enName},
        {"[$ProductCHName]", info_.chName},
        {"[$StartDir]", env_.startMenuFolder + "/" + info_.chName},
        {"[$DeskTopDir]", env_.desktopFolder},
        {"[$SystemDir]", env_.systemFolder},
        {"[$VersionType]", choice_.edition},
        {"[$CurVersion]", info_.version},
        {"[$Http]", kMakerHttp},
        {"[$Email]", kMakerEmail},
        {"[$CopyRight]", kMakerCopyRight},
        {"[$Company]", kMakerCompany},
    };
    QString out = text;
    for (const auto& [macro, value] : macros) out.replace(macro, xmlEscaped(value), Qt::CaseSensitive);
    return out;
}

bool InstallRun::LoadScript(QDomDocument& script) {
    const QString source = env_.programFolder + "Install.txt";
    QString text;
    if (!readGb2312File(source, text)) {
        fail("读文件" + source + "出错");
        return false;
    }
    const QString expanded = ExpandMacros(text);
    const QString copy = choice_.targetFolder + "Install.txt";
    if (!writeGb2312(copy, expanded)) {
        // The package is fine; the folder is the problem, and the user can choose another.
        targetUnwritable_ = true;
        fail("无法写入安装目录" + choice_.targetFolder + ", 请选择一个可以写入的文件夹");
        return false;
    }
    if (!script.setContent(expanded)) {
        fail("安装包配置文件有错");
        return false;
    }
    return true;
}

// An flock on the installation folder itself, held until the process ends (however it ends), so
// no file of it stays behind; a run that holds it is the only writer there, and the temporary
// copies of the script and the record that a killed run left go.
bool InstallRun::holdInstallationFolder() {
    // The folders this process holds, by identity: a link or another spelling is the same folder.
    static std::set<std::pair<dev_t, ino_t>> held;
    const int fd = ::open(QFile::encodeName(choice_.targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is told by the first step that writes into it.
    if (fd < 0) return true;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && held.contains({info.st_dev, info.st_ino})) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fail("另一个安装程序正在安装到" + choice_.targetFolder + ", 请等它结束后再运行安装程序。");
        return false;
    }
    held.insert({info.st_dev, info.st_ino});
    const QRegularExpression leftover("^(Un)?[Ii]nstall\\.txt\\.[A-Za-z0-9]{6}$");
    for (const QString& name : QDir(choice_.targetFolder).entryList(QDir::Files | QDir::Hidden))
        if (leftover.match(name).hasMatch()) QFile::remove(choice_.targetFolder + name);
    return true;
}

bool InstallRun::StartUninstallRecord() {
    // Written through the DOM so that a name with "&" or "<" stays a well-formed record.
    QDomDocument doc;
    QDomElement root = doc.createElement("RootNode");
    doc.appendChild(root);
    QDomElement en = doc.createElement("ProductEnName");
    en.appendChild(doc.createTextNode(info_.enName));
    root.appendChild(en);
    QDomElement ch = doc.createElement("ProductCHName");
    ch.appendChild(doc.createTextNode(info_.chName));
    root.appendChild(ch);
    if (!saveRecord(doc)) {
        say(kCaption, "无法生成卸载配置文件", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool InstallRun::saveRecord(const QDomDocument& record) {
    QString body;
    QTextStream out(&body);
    record.documentElement().save(out, 2);
    out.flush();
    return writeGb2312(choice_.targetFolder + "Uninstall.txt", kDeclaration + body);
}

bool InstallRun::run(const InstallChoice& choice) {
    choice_ = choice;
    firstPassword_.clear();
    targetUnwritable_ = otherFolderDeclined_ = partRan_ = false;
    copied_.clear();
    notInPlace_.clear();
    settingsChanged_ = false;
    shortcutsWritten_.clear();
    shortcutsLeftOut_.clear();
    diskFull_.clear();
    commands_.clear();
    lastMessage_.clear();
    if (!choice_.targetFolder.endsWith('/')) choice_.targetFolder += '/';
    databaseInUse_ = settingsDatabase();
    // An older package never puts its programs over a newer installation: judged before anything
    // is written, so a refused run leaves every file as it was.
    if (refuseOlderPackage()) return false;
    // Another folder than the installed one: the user hears what stays behind before anything is
    // written, and may choose again.
    const QString question = otherFolderQuestion(info_, choice_.installedFolder, choice_.targetFolder, choice_.edition);
    if (!question.isEmpty() && say(kCaption, question, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        otherFolderDeclined_ = true;
        return false;
    }
    // Answered yes, the question is no cause of whatever stops the run later.
    lastMessage_.clear();
    const bool targetMade = !QFileInfo(choice_.targetFolder).isDir();
    QDir().mkpath(choice_.targetFolder);
    // One run per installation folder too, whatever settings folder it runs with: two would
    // each make and name the one database, and one of their passwords would never work.
    if (!holdInstallationFolder()) return false;
    QDomDocument script;
    bool ok = LoadScript(script);
    // The record and the part's folder belong to an installation: a run that has no part to
    // install writes neither, and an earlier installation's record stays as it was.
    const QString part = choice_.edition == "Net" && !choice_.server ? "DeskTop" : "Console";
    const QDomElement edition = script.documentElement().firstChildElement(choice_.edition);
    const bool hasPart = !choice_.edition.isEmpty() && !edition.firstChildElement(part).isNull();
    if (ok && hasPart) ok = StartUninstallRecord() && installPart(part, edition);
    // Finished means the part ran and every one of its files is where the script puts it: a run
    // with nothing chosen, without the part, or with a file left out has not installed the system.
    ok = ok && partRan_ && notInPlace_.isEmpty();
    // A finished installation shows a full bar; a run that stopped starts it again from nothing.
    if (progress_) progress_(ok ? 100 : 0, 100);
    QFile::remove(choice_.targetFolder + "Install.txt");
    // A folder this run made for an installation that put nothing there goes again.
    if (targetMade && !partRan_) QDir().rmdir(choice_.targetFolder);
    // A folder this run made, where it stopped before a file was copied (the system refused, the
    // disk too full), holds no installation: its record and its empty folders go with it.
    if (targetMade && partRan_ && !ok && copied_.isEmpty()) removeUnusedFolder(choice_.targetFolder);
    status(QString());
    if (ok) status(kThanksText);
    return ok;
}

namespace {

// Removes the empty folders inside the folder, deepest first, then the folder when it is empty.
void removeEmptyFolders(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        removeEmptyFolders(folder + "/" + name);
    QDir().rmdir(folder);
}

}  // namespace

void InstallRun::removeUnusedFolder(const QString& folder) {
    QFile::remove(folder + "Uninstall.txt");
    removeEmptyFolders(folder);
}

QString InstallRun::incompleteText() const {
    const QString again = "然后重新运行安装程序完成安装。";
    if (!diskFull_.empty()) return "安装未完成: " + QString::fromStdString(diskFull_) + ", " + again;
    if (!notInPlace_.isEmpty()) {
        const QString files = notInPlace_.size() == 1 ? "文件" + notInPlace_.front()
                                                      : "文件" + notInPlace_.front() + "等" + QString::number(notInPlace_.size()) + "个文件";
        return "安装未完成: " + files + "没有放到位。请确认安装目录可以写入, 移开占着文件位置的同名文件夹, 关闭正在使用这些文件的程序, " + again;
    }
    if (!partRan_ && lastMessage_.isEmpty()) {
        if (choice_.edition.isEmpty()) return "安装未完成: 没有选择要安装的版本, 什么也没有安装。请选择一个版本, " + again;
        return "安装未完成: 安装包中没有所选的部分, 什么也没有安装。请选择安装包中有的版本和部分, " + again;
    }
    // The box that stopped the run, its first line without the closing mark, then what to do.
    QString cause = lastMessage_.section('\n', 0, 0).trimmed();
    while (!cause.isEmpty() && QStringLiteral("!！.。").contains(cause.back())) cause.chop(1);
    return "安装未完成: " + cause + "。请排除这个问题, " + again;
}

// Every setting the part writes (its own, its commands', the shortcuts) waits apart until the run
// knows it has finished, then all go in place together: a run that stops leaves the settings and
// shortcuts naming what they named.
bool InstallRun::installPart(const QString& part, const QDomElement& edition) {
    SettingsTransaction settings;
    if (!settings.problem().isEmpty()) {
        fail(settings.problem());
        return false;
    }
    settings_ = &settings;
    const bool finished = InstallSection(part, edition) && partRan_ && notInPlace_.isEmpty();
    settings_ = nullptr;
    QString problem;
    if (finished && !settings.commit(problem)) {
        settingsChanged_ = settings.settingsChanged();
        shortcutsWritten_ = settings.shortcutsWritten();
        shortcutsLeftOut_ = settings.shortcutsLeftOut();
        fail(problem);
        return false;
    }
    if (finished) stopPoint("committed");
    return finished;
}

// The single-user database the settings name now ("" when they name none).
QString InstallRun::settingsDatabase() const {
    try {
        Registry registry(RegistryRoot::CurrentUser);
        if (!registry.openKey(s(kProductKeyBase + info_.enName) + "\\Console", false) ||
            !codepage::equalsIgnoreCase(registry.readString("DBType"), "Access"))
            return {};
        const QRegularExpressionMatch file = QRegularExpression("(?:^|;)\\s*Data Source=([^;]+)", QRegularExpression::CaseInsensitiveOption)
                                                 .match(QString::fromStdString(registry.readString("DBconnStr")));
        return file.hasMatch() ? file.captured(1).trimmed() : QString();
    } catch (const std::exception&) {
        return {};  // settings nobody can read name no database
    }
}

// The newest version of the product the installation or its database records, when it is newer
// than the package's: told (what records it, both versions, what to do) and true. Judged on the
// settings' CurVersion and on the version recorded in the single-user database the settings name
// and in the one the target folder holds; a file that cannot be read is the database step's to
// tell.
bool InstallRun::refuseOlderPackage() {
    QString newest, where;
    const auto judge = [&](const QString& version, const QString& place) {
        if (!version.isEmpty() && schema::versionIsNewer(s(version), s(newest.isEmpty() ? info_.version : newest))) {
            newest = version;
            where = place;
        }
    };
    try {
        Registry registry(RegistryRoot::CurrentUser);
        if (registry.openKey(s(kProductKeyBase + info_.enName), false) && registry.valueExists("CurVersion"))
            judge(QString::fromStdString(registry.readString("CurVersion")), "安装的系统(设置中记录的版本)");
    } catch (const std::exception&) {
    }
    QStringList files{databaseInUse_};
    if (!info_.singleDatabase.isEmpty()) files << choice_.targetFolder + info_.singleDatabase;
    for (const QString& file : files) {
        if (file.isEmpty() || !QFileInfo(file).isFile()) continue;
        try {
            judge(QString::fromStdString(schema::readProductVersion("Provider=SQLite;Data Source=" + ado::connectionValue(s(file)))), "数据库" + file);
        } catch (const std::exception&) {
        }
    }
    if (newest.isEmpty()) return false;
    fail(where + "已是本系统较新的" + newest + "版, 这个安装包是较旧的" + info_.version + "版: 不能用它安装, 什么也没有改变。请用" +
         newest + "版或更新的安装包。");
    return true;
}

// What a run that did not finish left in place: the settings as they were (then nothing else was
// written) or the run's own, and each shortcut it wrote or could not write.
QString InstallRun::inUseText() const {
    if (!settingsChanged_ && shortcutsWritten_.isEmpty()) {
        if (choice_.installedFolder.isEmpty()) return "安装程序没有写入任何设置, 也没有建立快捷方式。";
        return "设置和快捷方式都没有改变: 系统仍是安装在" + choice_.installedFolder + "的那一套" +
               (databaseInUse_.isEmpty() ? QString() : ", 使用数据库" + databaseInUse_) + "。";
    }
    QString text;
    if (settingsChanged_) {
        const QString database = settingsDatabase();
        text = "安装程序已写入新的设置: 系统现在是安装在" + choice_.targetFolder + "的那一套" +
               (database.isEmpty() ? QString() : ", 使用数据库" + database) + "。";
    } else {
        text = choice_.installedFolder.isEmpty() ? QString("安装程序没有写入任何设置。")
                                                 : "设置没有改变: 系统仍是安装在" + choice_.installedFolder + "的那一套。";
    }
    if (!shortcutsWritten_.isEmpty()) text += "已建立快捷方式" + shortcutsWritten_.join("、") + "。";
    if (!shortcutsLeftOut_.isEmpty()) text += "没有建立快捷方式" + shortcutsLeftOut_.join("、") + "。";
    return text;
}

bool InstallRun::InstallSection(const QString& part, const QDomElement& edition) {
    QDomDocument record;
    QString text;
    if (!readGb2312File(choice_.targetFolder + "Uninstall.txt", text) || !record.setContent(text)) {
        fail("卸载配置文件有错");
        return false;
    }
    const QDomElement section = edition.firstChildElement(part);
    QDir().mkdir(choice_.targetFolder + partFolderName(part, section));
    status("正在检查安装包" + part);
    bool ok = true;
    partRan_ = !section.isNull();
    if (partRan_) {
        // The commands (the database, the servers' registration) run only once every file stands
        // in place: a run that stops at a file has made no database and registered nothing.
        ok = CheckOS(section.firstChildElement("OSSetting"), part) &&
             CopyDirs(section.firstChildElement("Dirs"), record) && notInPlace_.isEmpty() && runCommands();
        if (ok) stopPoint("commands");
        if (ok && hasChild(section, "ShortCuts")) MakeShortCuts(section.firstChildElement("ShortCuts"), record);
        if (ok) stopPoint("shortcuts");
        if (ok && hasChild(section, "Register")) ok = WriteRegistry(section.firstChildElement("Register"), record);
        if (ok) stopPoint("registry");
    }
    if (!saveRecord(record)) {
        say(kCaption, "无法生成卸载配置文件", MB_OK | MB_ICONERROR);
        return false;
    }
    return ok;
}

// The script names folders without regard to letter case (the part "DeskTop", its files under
// "Desktop\Help"), but here two spellings are two folders, and the part's own one would stay
// empty beside the folder its files go to: the part's folder takes the spelling of the first
// target inside the installation folder whose top folder is the part's name in another case.
QString InstallRun::partFolderName(const QString& part, const QDomElement& section) const {
    const QString root = choice_.targetFolder;
    for (QDomElement entry = section.firstChildElement("Dirs").firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        const QString target = localPath(childText(entry, "TargetFileDir"));
        if (!target.startsWith(root)) continue;
        const QString top = target.mid(root.size()).section('/', 0, 0);
        if (top.compare(part, Qt::CaseInsensitive) == 0) return top;
    }
    return part;
}

bool InstallRun::CheckOS(const QDomElement& osSetting, const QString&) {
    const QString name = env_.osName.toLower().trimmed();
    for (QDomElement e = osSetting.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.text().toLower() == name) return true;
    say("警告", "不能在" + name + "下安装此软件", MB_OK | MB_ICONWARNING);
    return false;
}

static QDomElement ensureChild(QDomDocument& record, const char* name) {
    QDomElement root = record.documentElement();
    QDomElement e = root.firstChildElement(name);
    if (e.isNull()) e = root.appendChild(record.createElement(name)).toElement();
    return e;
}

static QDomElement addTextElement(QDomDocument& record, QDomElement parent, const char* name, const QString& text) {
    QDomElement e = record.createElement(name);
    if (!text.isEmpty()) e.appendChild(record.createTextNode(text));
    parent.appendChild(e);
    return e;
}

// The bytes of the package's files that a copy would put in place (the ones not already there).
std::uint64_t InstallRun::bytesToCopy(const QDomElement& dirs) const {
    std::uint64_t bytes = 0;
    for (QDomElement entry = dirs.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        const QString source = env_.programFolder + nativePath(childText(entry, "SourceFileDir"));
        QString target = localPath(childText(entry, "TargetFileDir"));
        if (!target.endsWith('/')) target += '/';
        for (const QFileInfo& file : QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (timeText(s(file.filePath())) != timeText(s(target + file.fileName()))) bytes += file.size();
    }
    return bytes;
}

bool InstallRun::CopyDirs(const QDomElement& dirs, QDomDocument& record) {
    // Files that cannot all fit are not begun: the disk is named, with what is wanted there.
    pendingBytes_ = bytesToCopy(dirs);
    if (pendingBytes_ > disk::freeBytes(s(choice_.targetFolder))) {
        diskFull_ = disk::diskFullText(s(choice_.targetFolder), "安装" + s(info_.chName) + "的文件", pendingBytes_);
        fail(QString::fromStdString(diskFull_) + ", 然后重新运行安装程序。");
        return false;
    }
    QDomElement files = ensureChild(record, "UninstallFiles");
    QDomElement operate = ensureChild(record, "UninstallOperate");
    int count = 0;
    for (QDomElement e = dirs.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) ++count;
    int number = 0;
    for (QDomElement entry = dirs.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        ++number;
        for (const char* need : {"SourceFileDir", "TargetFileDir"})
            if (!hasChild(entry, need)) {
                fail(entry.tagName() + "下" + QString::number(number) + "行" + need + "有错");
                return false;
            }
        const QString source = env_.programFolder + nativePath(childText(entry, "SourceFileDir"));
        if (!QFileInfo(source).isDir()) {
            say(kCaption, "安装包中" + source + "丢失!请重新获取正确的完整的" + info_.chName + "安装包", MB_OK | MB_ICONERROR);
            return false;
        }
        QString target = localPath(childText(entry, "TargetFileDir"));
        if (!target.endsWith('/')) target += '/';
        const QString type = childText(entry, "UninstallType");
        QDomElement dir = addTextElement(record, files, "Dir", {});
        const bool created = !QFileInfo(target).isDir();
        if (created) QDir().mkpath(target);
        addTextElement(record, dir, "DirPath", created ? target : QString());
        QDomElement filePath = addTextElement(record, dir, "FilePath", {});
        const auto names = QDir(source).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            addTextElement(record, filePath, "FileName", target + name).setAttribute("UninstallType", type);
            const CopyOutcome outcome = copyOneFile(source + name, target + name, name);
            if (outcome == CopyOutcome::Copied) pendingBytes_ -= std::min<std::uint64_t>(pendingBytes_, QFileInfo(source + name).size());
            if (outcome == CopyOutcome::Stopped) {
                notInPlace_ << target + name;
                return false;
            }
            if (outcome == CopyOutcome::LeftOut) notInPlace_ << target + name;
            if (outcome == CopyOutcome::Copied) {
                copied_ << target + name;
                if (copiedHook_) copiedHook_(name);
            }
            if (outcome != CopyOutcome::LeftOut) {
                std::error_code ec;
                fs::permissions(fs::path(s(target + name)), fs::perms::owner_write, fs::perm_options::add, ec);
            }
            for (QDomElement c = entry.firstChildElement("InstallCommand").firstChildElement(); !c.isNull();
                 c = c.nextSiblingElement())
                if (!c.text().trimmed().isEmpty()) commands_.append({c.text(), name});
            for (QDomElement c = entry.firstChildElement("UninstallCommand").firstChildElement(); !c.isNull();
                 c = c.nextSiblingElement())
                if (!c.text().trimmed().isEmpty())
                    addTextElement(record, operate, "Operate", QString(c.text()).replace("[$File]", name));
        }
        if (progress_) progress_(number, count);
    }
    return true;
}

// Copies through a temporary file renamed over the target, so a running program keeps its old
// file and never sees a half-written one; the source's time goes with the copy. No error only
// when the new file stands at the target's name.
static std::error_code replaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec, ignored;
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".setup-tmp");
    fs::remove(temp, ignored);
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ignored);
        return ec ? ec : std::make_error_code(std::errc::io_error);
    }
    fs::permissions(temp, fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::last_write_time(temp, fs::last_write_time(source, ignored), ignored);
    // The rename's own failure (a folder in the file's place, a folder nobody may write) is the
    // answer; removing the temporary file must not clear it.
    fs::rename(temp, target, ec);
    if (ec) fs::remove(temp, ignored);
    return ec;
}

InstallRun::CopyOutcome InstallRun::copyOneFile(const QString& sourceText, const QString& targetText, const QString& name) {
    const fs::path source(s(sourceText)), target(s(targetText));
    std::error_code ec;
    const bool exists = fs::exists(target, ec);
    // Only a file of the same time is left as it is; a folder of that name is in the file's way.
    const bool folder = fs::is_directory(target, ec);
    if (exists && !folder && timeText(source) == timeText(target)) return CopyOutcome::Unchanged;
    status("正在拷贝" + name);
    for (std::error_code error; (error = replaceFile(source, target));) {
        // A full disk is said as such: no answer but making room helps.
        if (error == std::errc::no_space_on_device) {
            diskFull_ = disk::diskFullText(s(QFileInfo(targetText).path()), "安装" + s(info_.chName) + "的其余文件",
                                           pendingBytes_);
            say("错误", QString::fromStdString(diskFull_) + ", 然后重新运行安装程序。", MB_OK | MB_ICONERROR);
            return CopyOutcome::Stopped;
        }
        if (!exists) {
            const int answer = say("错误", "拷贝文件" + name + "失败", MB_ABORTRETRYIGNORE | MB_ICONWARNING);
            if (answer == IDABORT) return CopyOutcome::Stopped;
            if (answer == IDIGNORE) return CopyOutcome::LeftOut;
        } else {
            // A replace that fails on a file nobody holds asks the same way, so the loop has a way out.
            const QString text = !folder && FileInUse(targetText)
                                     ? name + "已经存在,但是正在被使用,为了保证正确安装,请关闭对他的使用或者请重新启动电脑后在安装！"
                                     : "拷贝文件" + name + "失败";
            if (say("警告", text, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) return CopyOutcome::Stopped;
        }
    }
    return CopyOutcome::Copied;
}

bool InstallRun::runCommands() {
    for (const auto& [command, file] : commands_) {
        status("正在安装" + file + "......");
        if (!runCommand(command, file)) return false;
    }
    return true;
}

bool InstallRun::runCommand(const QString& command, const QString& file) {
    const QString commandLine = QString(command).replace("[$File]", file);
    if (commandLine.size() > kMaxCommandLine) {
        fail("命令行超过" + QString::number(kMaxCommandLine) + "个字符: " + commandLine.left(60) + "...");
        return false;
    }
    // No shell, and the file name put in after splitting: a name with blanks or shell characters
    // stays one argument of this command and can run nothing else.
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty()) return true;
    for (QString& arg : args) arg.replace("[$File]", file);
    int exitCode = 0;
    QString output;
    // This run shows a new database's first password on its last page, not the command.
    qputenv(schema::kPasswordHeldVariable, "1");
    if (!RunAndWait(args, env_.programFolder, exitCode, &output)) {
        fail("执行任务出错");
        return false;
    }
    // A new database's super user gets a password that is shown only this once.
    const QRegularExpressionMatch password = QRegularExpression(QString(kFirstPasswordMarker) + "(\\S+)").match(output);
    if (password.hasMatch()) {
        firstPassword_ = password.captured(1);
        const qsizetype database = args.indexOf("--database");
        if (database >= 0 && database + 1 < args.size()) {
            try {
                passwordMarker_ = QString::fromStdString(
                    schema::firstPasswordMarker(s(args[database + 1]), s(choice_.targetFolder)));
            } catch (const std::exception&) {
            }
        }
        stopPoint("database");
    }
    if (exitCode != 0) {
        // What the user can do comes first; the program's own lines follow as the detail.
        QString text = "执行任务出错: " + commandLine +
                       (exitCode < 0 ? " (被信号" + QString::number(-exitCode) + "终止: " + QString::fromLocal8Bit(strsignal(-exitCode)) + ")"
                                     : " (" + QString::number(exitCode) + ")");
        if (output.contains("error while loading shared libraries"))
            text = "安装包中缺少程序运行所需的程序库, 请重新获取正确的完整的" + info_.chName + "安装包, 或安装系统所缺的程序库。\n" + text;
        const QString detail = commandOutputSeen_ ? QString() : output.trimmed();
        if (!detail.isEmpty()) text += "\n\n" + (detail.size() > 2000 ? detail.right(2000) : detail);
        fail(text);
        return false;
    }
    return true;
}

// A desktop entry's argument: quoted, its quote, backquote, dollar and backslash escaped for the
// quoting and once more for the value's own escapes (a backslash becomes four), and "%" doubled,
// as a field code would otherwise take it.
static QString desktopEntryArgument(const QString& text) {
    QString out = "\"";
    for (QChar c : text) {
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// A desktop entry's argument read back: the quotes gone, the escapes undone.
static QString desktopEntryArgumentText(const QString& argument) {
    if (argument.size() < 2 || !argument.startsWith('"') || !argument.endsWith('"')) return {};
    const QString inner = argument.mid(1, argument.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.mid(i, 4) == "\\\\\\\\") {
            out += '\\';
            i += 3;
        } else if (inner.mid(i, 2) == "\\\\" && i + 2 < inner.size()) {
            out += inner[i + 2];
            i += 2;
        } else if (inner.mid(i, 2) == "%%") {
            out += '%';
            i += 1;
        } else {
            out += inner[i];
        }
    }
    return out;
}

// The shortcut's command: the program, run with the settings folder of this installation when
// setup was given one (ORVEX_REGISTRY), so the shortcut starts the installation it belongs to.
static QString settingsPrefix(const QString& settingsFolder) {
    return settingsFolder.isEmpty() ? QString() : "env " + desktopEntryArgument("ORVEX_REGISTRY=" + settingsFolder) + " ";
}

// The program a desktop entry starts with these settings; "" when it starts none, or starts one
// with other settings.
static QString programStartedWith(const QString& file, const QString& prefix) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("Exec=")) continue;
        const QString exec = QString::fromUtf8(line.mid(5));
        return exec.startsWith(prefix) ? desktopEntryArgumentText(exec.mid(prefix.size())) : QString();
    }
    return {};
}

// The shortcut's file: the one of the script's name, "<name> (2)", "(3)" ... that starts a
// program with these settings, else the first free one. One settings folder names one
// installation, so it keeps one shortcut of each name: a shortcut started with these settings is
// this installation's, wherever the program it starts (the installation was moved), and any
// other such one left from an earlier folder is `stale`. One that starts with other settings is
// never rewritten.
static QString ownShortcutName(const QString& target, const QString& settingsFolder, QStringList& stale) {
    const QString prefix = settingsPrefix(settingsFolder);
    const QFileInfo info(target);
    QString own, free;
    for (int number = 1; number < 100; ++number) {
        const QString candidate =
            number == 1 ? target : info.path() + "/" + info.completeBaseName() + QStringLiteral(" (%1).").arg(number) + info.suffix();
        if (!QFileInfo::exists(candidate)) {
            if (free.isEmpty()) free = candidate;
        } else if (!programStartedWith(candidate, prefix).isEmpty()) {
            if (own.isEmpty()) own = candidate;
            else stale << candidate;
        }
    }
    return own.isEmpty() ? free : own;
}

void InstallRun::MakeShortCuts(const QDomElement& shortCuts, QDomDocument& record) {
    QDomElement files = ensureChild(record, "UninstallFiles");
    for (QDomElement entry = shortCuts.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        QDomElement dir = addTextElement(record, files, "Dir", {});
        QDomElement filePath = addTextElement(record, dir, "FilePath", {});
        if (!hasChild(entry, "Locate") || !hasChild(entry, "Target")) continue;
        const QString locate = localPath(childText(entry, "Locate"));
        QString target = localPath(childText(entry, "Target"));
        // A Windows link becomes an XDG desktop entry of the same name.
        if (target.endsWith(".lnk", Qt::CaseInsensitive)) target = target.left(target.size() - 4) + ".desktop";
        const QString folder = QFileInfo(target).path();
        dir.insertBefore(addTextElement(record, dir, "DirPath", folder), filePath);
        if (!QFileInfo::exists(locate)) continue;
        const QString settingsFolder = settings_->settingsFolder();
        const QString exec = settingsPrefix(settingsFolder) + desktopEntryArgument(locate);
        QStringList stale;
        target = ownShortcutName(target, settingsFolder, stale);
        for (const QString& file : stale) settings_->removeShortcut(file);
        const QString descr = childText(entry, "Descr");
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\nPath=%4\n")
                                 .arg(QFileInfo(target).completeBaseName(), descr, exec, folder);
        settings_->addShortcut(target, text.toUtf8());
        addTextElement(record, filePath, "FileName", target).setAttribute("UninstallType", childText(entry, "UninstallType"));
    }
}

bool InstallRun::WriteRegistry(const QDomElement& reg, QDomDocument& record) {
    Registry registry(RegistryRoot::CurrentUser);
    try {
        // A reinstall keeps what the script does not write (the database settings, the stored
        // password): only the values the script lists are replaced below. An empty value of the
        // script (a maker's constant left unset, such as [$Http]) does not replace one an
        // administrator has set since (orvex-install --support-website).
        status("正在将信息写入注册表.....");
        for (QDomElement entry = reg.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
            if (!hasChild(entry, "RootKey") || !hasChild(entry, "SubKey")) continue;
            const QString rootKey = childText(entry, "RootKey");
            registry.openKey(s(rootKey), true);
            for (QDomElement v = entry.firstChildElement("SubKey").firstChildElement(); !v.isNull(); v = v.nextSiblingElement())
                if (hasChild(v, "Name")) {
                    const std::string name = s(childText(v, "Name"));
                    const std::string value = s(childText(v, "Value"));
                    if (value.empty() && registry.valueType(name) == orvex::RegistryValueType::String &&
                        !registry.readString(name).empty())
                        continue;
                    registry.writeString(name, value);
                }
            addTextElement(record, ensureChild(record, "UnRegister"), "RootKey", rootKey);
            registry.closeKey();
        }
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

}  // namespace orvex::setup
