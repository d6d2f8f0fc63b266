#include "setup/settings_transaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/registry.h"
#include "setup/stop_point.h"

namespace orvex::setup {
namespace {

const char* const kRunFolderPrefix = ".setup-run-";
constexpr RegistryRoot kRoots[] = {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot};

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

QString hiveName(RegistryRoot root) { return QString(registryRootName(root)) + ".reg"; }

std::filesystem::path path(const QString& folder) { return std::filesystem::path(QFile::encodeName(folder).toStdString()); }

// A value as stored, for comparing and copying whatever its type.
struct Stored {
    RegistryValueType type = RegistryValueType::String;
    std::string text;
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Stored&) const = default;
};

std::optional<Stored> stored(const Registry& key, const std::string& name) {
    const auto type = key.valueType(name);
    if (!type) return std::nullopt;
    Stored v;
    v.type = *type;
    if (*type == RegistryValueType::DWord) v.number = key.readInteger(name);
    else if (*type == RegistryValueType::Binary) v.bytes = key.readBinary(name);
    else v.text = key.readString(name);
    return v;
}

void write(Registry& key, const std::string& name, const Stored& v) {
    switch (v.type) {
    case RegistryValueType::String: key.writeString(name, v.text); break;
    case RegistryValueType::ExpandString: key.writeExpandString(name, v.text); break;
    case RegistryValueType::DWord: key.writeInteger(name, v.number); break;
    case RegistryValueType::Binary: key.writeBinary(name, v.bytes); break;
    }
}

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (QString::fromStdString(n).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What the run changed under the key (from `base` to `run`) carried onto `target`: values set or
// deleted, keys made or deleted. What the run left alone stays in `target` as it is there.
void carryChanges(Registry& base, Registry& run, Registry& target, const std::string& key) {
    const bool inBase = base.keyExists(key), inRun = run.keyExists(key);
    if (!inRun) {
        if (inBase && !key.empty() && target.keyExists(key)) target.deleteKey(key);
        return;
    }
    run.openKey(key, false);
    const std::vector<std::string> values = run.valueNames(), keys = run.subKeyNames();
    std::vector<std::string> baseValues, baseKeys;
    if (inBase) {
        base.openKey(key, false);
        baseValues = base.valueNames();
        baseKeys = base.subKeyNames();
    }
    target.openKey(key, true);
    for (const std::string& name : values) {
        const std::optional<Stored> now = stored(run, name);
        if (now && (!inBase || stored(base, name) != now)) write(target, name, *now);
    }
    for (const std::string& name : baseValues)
        if (!containsName(values, name)) target.deleteValue(name);
    const std::string prefix = key.empty() ? key : key + "\\";
    for (const std::string& name : keys) carryChanges(base, run, target, prefix + name);
    for (const std::string& name : baseKeys)
        if (!containsName(keys, name)) carryChanges(base, run, target, prefix + name);
}

}  // namespace

bool holdSettingsFolder(const QString& given, QString& problem, bool* busy) {
    if (busy) *busy = false;
    static std::map<QString, int> held;
    const QString folder = QDir::cleanPath(given);
    if (held.contains(folder)) return true;
    if (!makePrivateFolder(folder)) {
        problem = "无法建立设置文件夹" + folder + "(" + reason() + ")";
        return false;
    }
    // Readable by all and opened for reading only: a lock file another user's run left here (root's,
    // say) is still one this user can lock.
    const QByteArray file = QFile::encodeName(folder + "/.setup.lock");
    const int fd = ::open(file.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::fchmod(fd, 0644);
    if (fd < 0) {
        problem = "无法在设置文件夹" + folder + "中写入(" + reason() + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            errno = error;
            problem = "无法锁定设置文件夹" + folder + "中的" + QFile::decodeName(file) + "(" + reason() + ")";
            return false;
        }
        if (busy) *busy = true;
        problem = "另一个安装程序正在运行: 它正在安装设置文件夹" + folder + "中的设置。请等它结束后再运行安装程序。";
        return false;
    }
    held[folder] = fd;
    return true;
}

SettingsTransaction::SettingsTransaction()
    : settingsFolder_(qEnvironmentVariable("ORVEX_REGISTRY")),
      hadSettingsVariable_(qEnvironmentVariableIsSet("ORVEX_REGISTRY")),
      realFolder_(QString::fromStdString(registryDirectory().string())) {
    if (!holdSettingsFolder(realFolder_, problem_)) {
        ended_ = true;
        return;
    }
    removeLeftovers();
    // Beside the hives, so that putting one in place is a rename on the same file system.
    QByteArray stage = QFile::encodeName(realFolder_ + "/" + kRunFolderPrefix + "XXXXXX");
    if (::mkdtemp(stage.data()) == nullptr || ::mkdir((stage + "/base").constData(), 0700) != 0) {
        problem_ = "无法在设置文件夹" + realFolder_ + "中写入(" + reason() + ")";
        ended_ = true;
        return;
    }
    stageFolder_ = QFile::decodeName(stage);
    for (const QString& name : QDir(realFolder_).entryList({"*.reg"}, QDir::Files | QDir::Hidden)) {
        for (const QString& copy : {stageFolder_ + "/" + name, stageFolder_ + "/base/" + name}) {
            if (!QFile::copy(realFolder_ + "/" + name, copy)) {
                problem_ = "无法复制设置文件" + realFolder_ + "/" + name;
                end();
                return;
            }
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    qputenv("ORVEX_REGISTRY", QFile::encodeName(stageFolder_));
}

SettingsTransaction::~SettingsTransaction() { end(); }

// With the settings folder held, no other run is using a run folder there: each one left is a
// killed run's. Reading the settings first finishes a replacement such a run left half done.
void SettingsTransaction::removeLeftovers() const {
    try {
        Registry(RegistryRoot::CurrentUser, path(realFolder_)).keyExists("Software");
    } catch (const std::exception&) {
    }
    const QStringList runs = QDir(realFolder_).entryList({QString(kRunFolderPrefix) + "*"}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : runs) QDir(realFolder_ + "/" + name).removeRecursively();
    // A staging folder no journal names is a killed run's, stopped before its replacement began.
    if (registryReplacementPending(path(realFolder_))) return;
    for (const QString& name : QDir(realFolder_).entryList({".settings-staged-*"}, QDir::Dirs | QDir::Hidden))
        QDir(realFolder_ + "/" + name).removeRecursively();
}

void SettingsTransaction::addShortcut(const QString& path, const QByteArray& text) { shortcuts_.append({path, text}); }

// The values the run changed, carried onto the hives as they stand now, under the hives' write
// locks (nobody's write lands in between), then all changed hives replaced in one journaled step.
bool SettingsTransaction::commitHives(QString& problem) {
    QString staging;
    try {
        const RegistryFolderLock lock(path(realFolder_));
        for (RegistryRoot root : kRoots) {
            const QString name = hiveName(root);
            if (contents(stageFolder_ + "/" + name) == contents(stageFolder_ + "/base/" + name)) continue;
            if (staging.isEmpty()) staging = QString::fromStdString(makeRegistryStaging(path(realFolder_)).string());
            if (QFileInfo::exists(realFolder_ + "/" + name) && !QFile::copy(realFolder_ + "/" + name, staging + "/" + name)) {
                problem = "无法复制设置文件" + realFolder_ + "/" + name;
                QDir(staging).removeRecursively();
                return false;
            }
            QFile::setPermissions(staging + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
            Registry base(root, path(stageFolder_ + "/base")), run(root, path(stageFolder_)), target(root, path(staging));
            carryChanges(base, run, target, "");
        }
        if (!staging.isEmpty()) replaceRegistryFiles(path(realFolder_), path(staging), [] { stopPoint("settings-file"); });
    } catch (const std::exception& e) {
        problem = "无法保存设置文件夹" + realFolder_ + "中的设置(" + QString::fromStdString(e.what()) + ")";
        // A replacement begun stands in its journal, which the next reader of the settings
        // finishes: the settings are the run's then, not the old ones.
        settingsChanged_ = registryReplacementPending(path(realFolder_));
        if (!settingsChanged_ && !staging.isEmpty()) QDir(staging).removeRecursively();
        return false;
    }
    settingsChanged_ = !staging.isEmpty();
    return true;
}

bool SettingsTransaction::commit(QString& problem) {
    if (ended_) {
        problem = problem_;
        return false;
    }
    bool ok = commitHives(problem);
    for (const auto& [path, text] : shortcuts_) {
        if (!ok) {
            shortcutsLeftOut_ << path;
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
            problem = "无法写入快捷方式" + path + "(" + f.errorString() + ")";
            shortcutsLeftOut_ << path;
            ok = false;
            continue;
        }
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        shortcutsWritten_ << path;
    }
    if (ok)
        for (const QString& path : staleShortcuts_) QFile::remove(path);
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
