#include "setup/target_folder.h"

#include <utility>

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

#include "platform/registry.h"

namespace orvex::setup {
namespace {

QString withSlash(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith('/') ? clean : clean + "/";
}

// The folder holds an installation of the product: setup's record of it names the product.
bool holdsInstallationOf(const QString& folder, const PackageInfo& info) {
    const QString record = folder + "Uninstall.txt";
    QString text;
    QDomDocument doc;
    if (!QFileInfo(record).isFile() || !readGb2312File(record, text) || !doc.setContent(text)) return false;
    return doc.documentElement().firstChildElement("ProductEnName").text() == info.enName;
}

}  // namespace

QStringList installedFolders(const PackageInfo& info, bool clientPart) {
    QStringList folders;
    Registry reg(RegistryRoot::CurrentUser);
    const std::string product = kProductKeyBase + info.enName.toStdString();
    const char* parts[] = {"\\Console", "\\Desktop"};
    if (clientPart) std::swap(parts[0], parts[1]);
    for (const char* part : parts) {
        if (!reg.openKey(product + part, false) || !reg.valueExists("InstallPath")) continue;
        const QString folder = nativePath(QString::fromStdString(reg.readString("InstallPath")).trimmed());
        if (!folder.isEmpty() && !folders.contains(withSlash(folder))) folders << withSlash(folder);
    }
    return folders;
}

QString installationFolderFor(const QString& chosen, const PackageInfo& info, const QStringList& installed,
                              bool productFolder) {
    const QString start = withSlash(chosen);
    // From the chosen folder up to the root: the first that is an installation is the one meant.
    for (QString folder = start;;) {
        if (installed.contains(folder) || holdsInstallationOf(folder, info)) return folder;
        const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
        if (withSlash(parent) == folder) break;
        folder = withSlash(parent);
    }
    return productFolder ? start + info.chName + "/" : start;
}

namespace {
// The same folder, however it is written: another spelling of the path or a link to it.
bool sameFolder(const QString& a, const QString& b) {
    if (withSlash(a) == withSlash(b)) return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}
}  // namespace

QString otherFolderNotice(const QString& installed, const QString& target, const QString& edition) {
    if (installed.isEmpty() || sameFolder(installed, target)) return {};
    if (edition == "Single")
        return "本产品已经安装在" + installed + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。"
               "安装到" + target + "后, 系统将使用新建的空数据库, 看不到原有的数据。要继续使用原有的数据, 请安装到" +
               installed + "。";
    return "本产品已经安装在" + installed + ", 那里的文件(包括服务器文件)不会随安装移到新的文件夹" + target +
           "。要继续使用它们, 请安装到" + installed + "。";
}

QString otherFolderQuestion(const QString& installed, const QString& target, const QString& edition) {
    const QString notice = otherFolderNotice(installed, target, edition);
    return notice.isEmpty() ? notice : notice + "\n\n仍然安装到" + target + "吗?";
}

}  // namespace orvex::setup
