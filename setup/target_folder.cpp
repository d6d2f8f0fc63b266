/*
 * Decides which folder an installation goes to and what the user is told about it. Candidate
 * folders become real paths through realFolder. installationHolding then walks up from each one,
 * matching first against the folders the CurrentUser settings record (installedFolders) and then
 * against marks on disk (holdsInstallation), so a folder chosen inside an existing installation
 * lands on that installation. proposedFolder and installationFolderFor give the folder;
 * otherFolderNotice and otherFolderQuestion give the warning text when it differs from the
 * recorded one.
 */
#include "setup/target_folder.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QDomDocument>
#include <QFileInfo>

#include "platform/registry.h"

namespace orvex::setup {
namespace {

QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + "/"; }

// The same folder, however it is reached: another spelling, a link, a bind mount. Folders that
// exist are one when they are one inode of one device; a folder not there is its real path.
bool sameFolder(const QString& a, const QString& b) {
    // stat follows links, so a link and its target, or a bind mount and its source, share device
    // and inode and compare equal.
    struct stat first {}, second {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // Reached when either folder is missing; two spellings then match only when they resolve to
    // the same path text.
    return realFolder(a) == realFolder(b);
}

// The nearest folder at or above `folder` (a real path ending with "/") that is an installation of
// the product, as the settings write it when they name it; "" when none is.
QString installationHolding(const QString& folder, const PackageInfo& info, const QStringList& installed) {
    // The recorded spelling is returned rather than `at`, so callers can compare it with the
    // settings as they are written.
    for (QString at = folder;;) {
        for (const QString& named : installed)
            if (sameFolder(named, at)) return named;
        if (holdsInstallation(at, info)) return at;
        // For "/a/b/" the cleaned path "/a/b" gives the parent "/a/"; at "/" the parent is "/"
        // again, which ends the walk.
        const QString parent = withSlash(QFileInfo(QDir::cleanPath(at)).path());
        if (parent == at) return {};
        at = parent;
    }
}

}  // namespace

bool holdsInstallation(const QString& folder, const PackageInfo& info) {
    const QString at = withSlash(folder);
    // An existing single-edition database file marks an installation even when the uninstall
    // record is missing.
    if (!info.singleDatabase.isEmpty() && QFileInfo::exists(at + info.singleDatabase)) return true;
    const QString record = at + "Uninstall.txt";
    QString text;
    QDomDocument doc;
    // The record must be an existing, readable GB2312 file holding XML; any failure counts as no
    // installation.
    if (!QFileInfo(record).isFile() || !readGb2312File(record, text) || !doc.setContent(text)) return false;
    return doc.documentElement().firstChildElement("ProductEnName").text() == info.enName;
}

QString realFolder(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The kernel's reading of the path: "link/.." is the link target's parent, not the link's.
    const fs::path absolute = fs::absolute(fs::path(folder.toStdString()), error);
    // weakly_canonical resolves the part that exists and keeps the rest as written; when it fails,
    // the purely lexical form of the absolute path is used instead.
    const fs::path real = fs::weakly_canonical(absolute, error);
    const QString text = QString::fromStdString((error ? absolute.lexically_normal() : real).string());
    return withSlash(QDir::cleanPath(text));
}

QStringList installedFolders(const PackageInfo& info, bool clientPart) {
    QStringList folders;
    Registry reg(RegistryRoot::CurrentUser);
    const std::string product = kProductKeyBase + info.enName.toStdString();
    const char* parts[] = {"\\Console", "\\Desktop"};
    // Order matters to callers: proposedFolder takes the first entry, so the client part prefers
    // the Desktop path.
    if (clientPart) std::swap(parts[0], parts[1]);
    for (const char* part : parts) {
        if (!reg.openKey(product + part, false) || !reg.valueExists("InstallPath")) continue;
        const QString folder = nativePath(QString::fromStdString(reg.readString("InstallPath")).trimmed());
        // Duplicates are dropped by real path, so both parts installed in one folder give a single
        // entry.
        if (!folder.isEmpty() && !folders.contains(realFolder(folder))) folders << realFolder(folder);
    }
    return folders;
}

QString installationFolderFor(const QString& chosen, const PackageInfo& info, const QStringList& installed,
                              bool productFolder) {
    QString folder = realFolder(chosen);
    QString held = installationHolding(folder, info, installed);
    // `folder` already ends with "/", so appending chName to "/opt/" gives "/opt/<chName>/" after
    // realFolder; this runs only when the chosen folder lies in no installation.
    if (held.isEmpty() && productFolder) {
        folder = realFolder(folder + info.chName);
        held = installationHolding(folder, info, installed);
    }
    return held.isEmpty() ? folder : held;
}

QString proposedFolder(const SetupEnvironment& env, const PackageInfo& info, const QStringList& installed) {
    // A recorded installation wins over the default, even when it is no longer on disk.
    if (!installed.isEmpty()) return installed.front();
    return installationFolderFor(env.programsBase + "/" + info.chName, info, installed, false);
}

QString goneInstallationText(const QString& installed) {
    return "设置中的安装目录" + installed + "中已经没有本产品的安装(它可能已被移走或删除), 原有的数据不在那里。";
}

QString otherFolderNotice(const PackageInfo& info, const QString& installed, const QString& target,
                          const QString& edition) {
    if (installed.isEmpty()) return {};
    // A recorded folder that no longer holds an installation is reported even when it is the
    // target itself.
    const bool gone = !holdsInstallation(installed, info);
    if (!gone && sameFolder(installed, target)) return {};
    // What the run's database step does there: it keeps a database it finds, else makes a new one.
    const QString database = info.singleDatabase.isEmpty() ? QString() : withSlash(target) + info.singleDatabase;
    const bool found = !database.isEmpty() && QFileInfo::exists(database);
    const QString moved = "如果安装已移到别的文件夹, 请安装到它现在所在的文件夹。";
    if (gone) {
        if (edition != "Single") return goneInstallationText(installed) + moved;
        if (found)
            return goneInstallationText(installed) + target + "中有本产品的数据库" + database + ", 安装到" + target +
                   "后, 系统将使用这个数据库和其中的数据。";
        return goneInstallationText(installed) + "安装到" + target + "后, 系统将使用新建的空数据库。" + moved;
    }
    const QString stays = "本产品已经安装在" + installed;
    const QString useInstalled = "要继续使用原有的数据, 请安装到" + installed + "。";
    // Editions other than Single get a notice only about files staying behind, with no mention of
    // a database.
    if (edition != "Single")
        return stays + ", 那里的文件(包括服务器文件)不会随安装移到新的文件夹" + target + "。要继续使用它们, 请安装到" +
               installed + "。";
    const QString held = stays + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。";
    if (found)
        return held + target + "中已有数据库" + database + ", 安装到" + target + "后, 系统将使用这个数据库和其中的数据, "
               "看不到" + installed + "中的数据。" + useInstalled;
    return held + "安装到" + target + "后, 系统将使用新建的空数据库, 看不到原有的数据。" + useInstalled;
}

QString otherFolderQuestion(const PackageInfo& info, const QString& installed, const QString& target,
                            const QString& edition) {
    const QString notice = otherFolderNotice(info, installed, target, edition);
    // An empty notice stays empty, so callers can take "" to mean there is no question to ask.
    return notice.isEmpty() ? notice : notice + "\n\n仍然安装到" + target + "吗?";
}

}  // namespace orvex::setup
