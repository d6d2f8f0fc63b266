#include "client/dbadmin/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "client/dbadmin/database_admin.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

// "." + stem + "." + tag + "-" + digits + ".tmp", or one of SQLite's own files of that database;
// any stem when `stem` is empty.
bool isLeftover(std::string_view name, std::string_view tag, std::string_view stem) {
    bool ended = false;
    for (std::string_view ending : {".tmp", ".tmp-journal", ".tmp-wal", ".tmp-shm"})
        if (name.ends_with(ending)) {
            name.remove_suffix(ending.size());
            ended = true;
            break;
        }
    const std::string marker = "." + std::string(tag) + "-";
    const std::size_t at = name.rfind(marker);
    if (!ended || !name.starts_with('.') || at == std::string_view::npos || at < 2) return false;
    const std::string_view digits = name.substr(at + marker.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return stem.empty() || name.substr(1, at - 1) == stem;
}

}  // namespace

RunLock::RunLock(const fs::path& folder, const std::string& lockName) : folder_(folder) {
    const fs::path file = folder / lockName;
    // Readable by all and opened for reading only: a lock file another user's run left is still
    // one this user can lock.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FolderError("无法在文件夹" + folder.string() + "中建立文件(" + std::strerror(errno) + ")。");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RunLock::~RunLock() {
    if (fd_ >= 0) ::close(fd_);
}

void RunLock::removeLeftovers(const std::string& tag, const std::string& stem) const {
    if (!held()) return;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (isLeftover(it->path().filename().string(), tag, stem) && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

}  // namespace orvex::client
