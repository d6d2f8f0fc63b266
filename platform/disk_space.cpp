/*
 * Finds how much room is left on the disk a path goes to and where that disk is mounted, then
 * words a disk-full message from both. A path that does not exist yet is measured at its nearest
 * existing folder. When the system cannot answer, the functions return "/" or UINT64_MAX instead
 * of throwing.
 */
#include "platform/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <limits>

namespace orvex::disk {
namespace {

namespace fs = std::filesystem;

// The path itself when it exists, else its nearest existing folder.
fs::path existing(const std::string& path) {
    std::error_code error;
    fs::path at = fs::absolute(path, error);
    while (!at.empty() && !fs::exists(at, error) && at != at.root_path()) at = at.parent_path();
    return at.empty() ? fs::path("/") : at;
}

}  // namespace

std::uint64_t freeBytes(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(existing(path).c_str(), &info) != 0) return std::numeric_limits<std::uint64_t>::max();
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string mountPoint(const std::string& path) {
    fs::path at = existing(path);
    std::error_code error;
    at = fs::canonical(at, error);
    if (error) return "/";
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0) return "/";
    // Up the folders while the parent is on the same device.
    while (at != at.root_path()) {
        struct stat parent {};
        if (::stat(at.parent_path().c_str(), &parent) != 0 || parent.st_dev != info.st_dev) break;
        at = at.parent_path();
    }
    return at.string();
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1024ull * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024ull * 1024) std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
    else std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    return text;
}

std::string diskFullText(const std::string& folder, const std::string& what, std::uint64_t needed) {
    const std::uint64_t free = freeBytes(folder);
    return "磁盘已满: " + folder + "所在的磁盘(挂载于" + mountPoint(folder) + ")只剩" + sizeText(free) + "可用, " + what +
           "需要" + sizeText(needed) + "。请在这个磁盘上腾出至少" + sizeText(needed > free ? needed - free : needed) +
           "的空间, 或选择另一个磁盘上的文件夹";
}

}  // namespace orvex::disk
