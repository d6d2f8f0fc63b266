#include "setup/target_folder.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

#include "platform/registry.h"

namespace orvex::setup {
namespace {

QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + "/"; }

// The folder holds an installation of the product: setup's record of it names the product.
bool holdsInstallationOf(const QString& folder, const PackageInfo& info) {
    const QString record = folder + "Uninstall.txt";
    QString text;
    QDomDocument doc;
    if (!QFileInfo(record).isFile() || !readGb2312File(record, text) || !doc.setContent(text)) return false;
    return doc.documentElement().firstChildElement("ProductEnName").text() == info.enName;
}

// The nearest folder at or above `folder` (a real path ending with "/") that is an installation of
// the product; "" when none is.
QString installationHolding(const QString& folder, const PackageInfo& info, const QStringList& installed) {
    for (QString at = folder;;) {
        if (installed.contains(at) || holdsInstallationOf(at, info)) return at;
        const QString parent = withSlash(QFileInfo(QDir::cleanPath(at)).path());
        if (parent == at) return {};
        at = parent;
    }
}

}  // namespace

QString realFolder(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The kernel's reading of the path: "link/.." is the link target's parent, not the link's.
    const fs::path absolute = fs::absolute(fs::path(folder.toStdString()), error);
    const fs::path real = fs::weakly_canonical(absolute, error);
    const QString text = QString::fromStdString((error ? absolute.lexically_normal() : real).string());
    return withSlash(QDir::cleanPath(text));
}

QStringList installedFolders(const PackageInfo& info, bool clientPart) {
    QStringList folders;
    Registry reg(RegistryRoot::CurrentUser);
    const std::string product = kProductKeyBase + info.enName.toStdString();
    const char* parts[] = {"\\Console", "\\Desktop"};
    if (clientPart) std::swap(parts[0], parts[1]);
    for (const char* part : parts) {
        if (!reg.openKey(product + part, false) || !reg.valueExists("InstallPath")) continue;
        const QString folder = nativePath(QString::fromStdString(reg.readString("InstallPath")).trimmed());
        if (!folder.isEmpty() && !folders.contains(realFolder(folder))) folders << realFolder(folder);
    }
    return folders;
}

QString installationFolderFor(const QString& chosen, const PackageInfo& info, const QStringList& installed,
                              bool productFolder) {
    QString folder = realFolder(chosen);
    QString held = installationHolding(folder, info, installed);
    if (held.isEmpty() && productFolder) {
        folder = realFolder(folder + info.chName);
        held = installationHolding(folder, info, installed);
    }
    return held.isEmpty() ? folder : held;
}

QString proposedFolder(const SetupEnvironment& env, const PackageInfo& info, const QStringList& installed) {
    if (!installed.isEmpty()) return installed.front();
    return installationFolderFor(env.programsBase + "/" + info.chName, info, installed, false);
}

namespace {
// The same folder, however it is written: another spelling of the path or a link to it.
bool sameFolder(const QString& a, const QString& b) { return realFolder(a) == realFolder(b); }
}  // namespace

QString otherFolderNotice(const PackageInfo& info, const QString& installed, const QString& target,
                          const QString& edition) {
    if (installed.isEmpty() || sameFolder(installed, target)) return {};
    const QString stays = "本产品已经安装在" + installed;
    const QString useInstalled = "要继续使用原有的数据, 请安装到" + installed + "。";
    if (edition != "Single")
        return stays + ", 那里的文件(包括服务器文件)不会随安装移到新的文件夹" + target + "。要继续使用它们, 请安装到" +
               installed + "。";
    const QString held = stays + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。";
    // What the run's database step does there: it keeps a database it finds, else makes a new one.
    const QString database = info.singleDatabase.isEmpty() ? QString() : withSlash(target) + info.singleDatabase;
    if (!database.isEmpty() && QFileInfo::exists(database))
        return held + target + "中已有数据库" + database + ", 安装到" + target + "后, 系统将使用这个数据库和其中的数据, "
               "看不到" + installed + "中的数据。" + useInstalled;
    return held + "安装到" + target + "后, 系统将使用新建的空数据库, 看不到原有的数据。" + useInstalled;
}

QString otherFolderQuestion(const PackageInfo& info, const QString& installed, const QString& target,
                            const QString& edition) {
    const QString notice = otherFolderNotice(info, installed, target, edition);
    return notice.isEmpty() ? notice : notice + "\n\n仍然安装到" + target + "吗?";
}

}  // namespace orvex::setup
