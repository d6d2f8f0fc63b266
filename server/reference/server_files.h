#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/variant.h"
#include "shared/ovparameters.h"

// The files the servers hand to their clients and take back: grid layouts and report templates
// below "Console/RunTimeData/" of the server's installation folder. The folder is the one of the
// server's own settings (the product the call's global bag names), never a folder the caller
// sends. No state; safe from several threads (the file system orders concurrent saves).
namespace orvex::server {

// The most a file may hold to travel in one call.
inline constexpr std::uintmax_t kMostServerFileBytes = 64u << 20;

// A name a client asked for, resolved on the server's disk.
struct ServerFilePath {
    // What the messages show: the installation folder as the clients know it ("...\") followed
    // by the name exactly as sent (up to a NUL in it).
    std::string shown;
    // The file on disk, symbolic links followed; empty when the name is refused.
    std::filesystem::path disk;
};

// The installation folder of the server's settings for the call's product, in the form the
// clients get as "SvrPath" (blanks removed, "\" at the end). Throws BusinessError when the
// server has no installation folder.
std::string serverFolderText(const TOvParameters& global);

// Resolves a client's name ("Console\RunTimeData\grid\grd_sm_opr_mtn.txt": relative, "\" or "/"
// between folders). Refused (disk empty) when it is empty, absolute or holds a NUL, or when it
// leads, ".." steps and symbolic links followed, outside Console/RunTimeData/ of the folder. A name not found as written
// is looked for in its folder without regard to letter case.
ServerFilePath resolveServerFile(const std::string& serverFolder, const std::string& name);

// The whole file's bytes. Throws BusinessError: notFound when there is no regular file there,
// a size message above kMostServerFileBytes, "Cannot open file <shown>" when it cannot be read.
Variant readServerFile(const ServerFilePath& file, const std::string& notFound);

// Replaces the content of an existing, writable file by the bytes of a byte-array variant:
// a temporary file in the same folder is written, flushed and renamed over the old one, so a
// failed write leaves the old content whole. Throws orvex::VariantError when bytes holds no
// byte array (nothing touched), BusinessError notFound / readOnly before writing anything, and
// "Cannot create file <shown>" when the new content cannot be written.
void replaceServerFile(const ServerFilePath& file, const Variant& bytes, const std::string& notFound,
                       const std::string& readOnly);

// The names before their last "." of the regular, not hidden files that match the mask of
// pattern's last element in its folder ("Console\RunTimeData\Report\*.rept"), in the order the
// file system gives them; a name without such a dot gives "". A refused or missing folder gives
// none.
std::vector<std::string> listServerFiles(const std::string& serverFolder, const std::string& pattern);

}  // namespace orvex::server
