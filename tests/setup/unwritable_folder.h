#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// A folder nobody can write into while the object lives, whoever runs the test: its write bits
// are taken away, and for root, whom the bits do not stop, the file system's immutable flag is
// set. A probe file proves it; usable() is false, with the reason, where neither holds (root on a
// file system without the flag). The destructor gives the folder back as it was.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) {
            why_ = "no folder " + path_;
            return;
        }
        mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), mode_ & ~0222);
        if (::geteuid() == 0) setImmutable(true);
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

private:
    void setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
        }
        ::close(fd);
    }

    std::string path_;
    mode_t mode_ = 0;
    bool immutable_ = false;
    bool usable_ = false;
    std::string why_;
};
