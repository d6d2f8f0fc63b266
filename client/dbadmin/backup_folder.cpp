/*
 * Holds a backup's target folder for one backup and words its failures. The constructor takes a
 * lock file there, refusing when another backup holds it, and clears leftovers through RunLock.
 * createTemporary makes the owner-only file the backup writes first. fail and the constructor turn
 * every problem into DatabaseAdminError text naming the chosen file.
 */
#include "client/dbadmin/backup_folder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <system_error>

#include "client/dbadmin/database_admin.h"
#include "platform/disk_space.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupLock = ".orvex-backup.lock";

// A bare file name such as "db.bak" has an empty parent, which is read as the current folder ".".
fs::path folderOf(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string failureText(const std::string& chosen, const std::string& cause, const std::string& detail) {
    return "备份失败，没有保存文件" + chosen + "。\n" + cause + (detail.empty() ? "" : "\n\n详细信息: " + detail);
}

}  // namespace

// The checks run in order and the first one that holds is the answer: missing, not a folder, not
// writable, then too little free space.
std::string FolderWriteProblem(const fs::path& folder, std::uint64_t needed, const std::string& what) {
    std::error_code error;
    const std::string name = folder.string();
    if (!fs::exists(folder, error)) return "文件夹" + name + "不存在。请选择一个已有的文件夹。";
    if (!fs::is_directory(folder, error)) return name + "不是文件夹。请选择一个文件夹。";
    struct statvfs info {};
    if ((::statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0)
        return "不能在文件夹" + name + "中写入(它是只读的, 或当前用户没有写入的权限)。请选择一个可以写入的文件夹。";
    if (disk::freeBytes(name) < needed) return disk::diskFullText(name, what, needed) + "。";
    return {};
}

BackupFolder::BackupFolder(const std::string& backupFile)
    : chosen_(backupFile),
      folder_(folderOf(backupFile)),
      temporary_(folder_ / ("." + fs::path(backupFile).filename().string() + ".backup-" + std::to_string(::getpid()) +
                            ".tmp")),
      lock_([&]() -> RunLock {
          try {
              return RunLock(folderOf(backupFile), kBackupLock);
          } catch (const DatabaseAdminError& e) {
              const std::string problem = FolderWriteProblem(folderOf(backupFile), 0, "备份文件");
              throw DatabaseAdminError(failureText(backupFile, problem.empty() ? e.what() : problem, ""));
          }
      }()) {
    if (!lock_.held())
        throw DatabaseAdminError(failureText(chosen_, "另一个备份正在写入文件夹" + folder_.string() + "。请等它结束后再备份。", ""));
    lock_.removeLeftovers("backup");
}

void BackupFolder::fail(const std::string& detail, std::uint64_t needed) const {
    const std::string problem = FolderWriteProblem(folder_, needed, "备份文件");
    throw DatabaseAdminError(
        failureText(chosen_, problem.empty() ? "请确认数据库可以正常使用(例如用这台机器上的桌面程序登录)后再备份。" : problem, detail));
}

void BackupFolder::createTemporary() const {
    std::error_code ignored;
    // A file of the same name, left earlier under this process id, would make the exclusive open
    // fail, so it is removed first.
    fs::remove(temporary_, ignored);
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw fs::filesystem_error("open", temporary_, std::error_code(errno, std::generic_category()));
    ::close(fd);
}

}  // namespace orvex::client
