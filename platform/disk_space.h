#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

// Room on the disk a file goes to, told to the user as such: a full disk is named with where it
// is and how much is wanted, never mistaken for a permission or a service. Any thread.
namespace orvex::disk {

// The bytes an unprivileged process may still write on the file system of the path (the nearest
// existing folder of it); UINT64_MAX when the system cannot tell.
ORVEX_EXPORT std::uint64_t freeBytes(const std::string& path);

// The folder the file system of the path is mounted on ("/" when it cannot be told).
ORVEX_EXPORT std::string mountPoint(const std::string& path);

// "1.5 MB", "300 KB": a size as people read it.
ORVEX_EXPORT std::string sizeText(std::uint64_t bytes);

// That the disk is full: where (the folder and its disk's mount point), what is free there, what
// `what` needs. The caller adds what to do.
ORVEX_EXPORT std::string diskFullText(const std::string& folder, const std::string& what, std::uint64_t needed);

}  // namespace orvex::disk
