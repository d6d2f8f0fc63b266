#include "setup/settings_transaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/registry.h"

namespace orvex::setup {
namespace {

// Like mkdir -p, every folder it makes private to the user, as the registry makes its own.
bool makePrivateFolder(const QString& folder) {
    QString at;
    for (const QString& part : QDir::cleanPath(folder).split('/')) {
        at += part.isEmpty() && at.isEmpty() ? QString() : part;
        at += '/';
        if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(folder).isDir();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

SettingsTransaction::SettingsTransaction()
    : settingsFolder_(qEnvironmentVariable("ORVEX_REGISTRY")),
      hadSettingsVariable_(qEnvironmentVariableIsSet("ORVEX_REGISTRY")),
      realFolder_(QString::fromStdString(registryDirectory().string())) {
    if (!makePrivateFolder(realFolder_)) {
        problem_ = "无法建立设置文件夹" + realFolder_ + "(" + reason() + ")";
        ended_ = true;
        return;
    }
    // Beside the hives, so that putting one in place is a rename on the same file system.
    QByteArray stage = QFile::encodeName(realFolder_ + "/.setup-run-XXXXXX");
    if (::mkdtemp(stage.data()) == nullptr) {
        problem_ = "无法在设置文件夹" + realFolder_ + "中写入(" + reason() + ")";
        ended_ = true;
        return;
    }
    stageFolder_ = QFile::decodeName(stage);
    for (const QString& name : QDir(realFolder_).entryList({"*.reg"}, QDir::Files | QDir::Hidden)) {
        const QString copy = stageFolder_ + "/" + name;
        if (!QFile::copy(realFolder_ + "/" + name, copy)) {
            problem_ = "无法复制设置文件" + realFolder_ + "/" + name;
            end();
            return;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("ORVEX_REGISTRY", QFile::encodeName(stageFolder_));
}

SettingsTransaction::~SettingsTransaction() { end(); }

void SettingsTransaction::addShortcut(const QString& path, const QByteArray& text) { shortcuts_.append({path, text}); }

bool SettingsTransaction::commit(QString& problem) {
    if (ended_) {
        problem = problem_;
        return false;
    }
    // Each hive the run changed replaces the real one under the lock its writers take, so a
    // program reading the settings meanwhile sees the old ones or the new ones, never a mix in a hive.
    std::vector<int> locks;
    bool ok = true;
    for (const QString& name : QDir(stageFolder_).entryList({"*.reg"}, QDir::Files | QDir::Hidden)) {
        const QString staged = stageFolder_ + "/" + name, real = realFolder_ + "/" + name;
        if (QFileInfo::exists(real) && contents(staged) == contents(real)) continue;
        const int lock = ::open(QFile::encodeName(real + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0) {
            while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
            locks.push_back(lock);
        }
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(real).constData()) != 0) {
            problem = "无法保存设置文件" + real + "(" + reason() + ")";
            ok = false;
            break;
        }
    }
    const int folder = ::open(QFile::encodeName(realFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    for (const int lock : locks) ::close(lock);
    for (const auto& [path, text] : shortcuts_) {
        if (!ok) break;
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
            problem = "无法写入快捷方式" + path;
            ok = false;
            break;
        }
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    end();
    return ok;
}

void SettingsTransaction::end() {
    if (!stageFolder_.isEmpty()) QDir(stageFolder_).removeRecursively();
    stageFolder_.clear();
    if (!ended_) {
        if (hadSettingsVariable_) qputenv("ORVEX_REGISTRY", QFile::encodeName(settingsFolder_));
        else qunsetenv("ORVEX_REGISTRY");
    }
    ended_ = true;
}

}  // namespace orvex::setup
