#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// A folder nobody can write into (or a file nobody can write) while the object lives, whoever runs
// the test: its write bits are taken away, and for root, whom the bits do not stop, the file
// system's immutable flag is set. A probe proves it; usable() is false, with the reason, where
// neither holds (root on a file system without the flag). The destructor gives the folder or file
// back as it was.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) {
            why_ = "no folder or file " + path_;
            return;
        }
        folder_ = S_ISDIR(st.st_mode);
        mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), mode_ & ~0222);
        if (::geteuid() == 0) setImmutable(true);
        if (!folder_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            usable_ = fd < 0;
            if (fd >= 0) ::close(fd);
            if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) reason_ = std::strerror(errno);
            if (!usable_) why_ = "running as root on a file system without the immutable flag: nothing stops root writing " + path_;
            return;
        }
        const std::string probe = path_ + "/.probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            usable_ = true;
            return;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        why_ = "running as root on a file system without the immutable flag: nothing stops root writing into " + path_;
    }
    ~UnwritableFolder() {
        if (immutable_) setImmutable(false);
        if (mode_ != 0) ::chmod(path_.c_str(), mode_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool usable() const { return usable_; }
    const std::string& why() const { return why_; }
    // For a file: the system's words for why it may not be written ("Permission denied" for a
    // user, "Operation not permitted" for root and the immutable flag).
    const std::string& reason() const { return reason_; }

private:
    void setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | (folder_ ? O_DIRECTORY : 0));
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
        }
        ::close(fd);
    }

    std::string path_;
    bool folder_ = true;
    mode_t mode_ = 0;
    bool immutable_ = false;
    bool usable_ = false;
    std::string why_, reason_;
};

// The same for a file.
using UnwritableFile = UnwritableFolder;
