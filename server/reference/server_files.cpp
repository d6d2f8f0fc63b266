/*
 * Maps file names sent by clients onto the server's disk, below Console/RunTimeData of the
 * installation folder, and reads, replaces or lists those files. serverFolderText gets the folder
 * from the product's server settings. resolveServerFile turns a name into a ServerFilePath. Its
 * disk path is empty whenever the name is refused, and readServerFile and replaceServerFile report
 * that as notFound. listServerFiles resolves its folder the same way, so the one containment check
 * covers all three operations. No state is kept between calls.
 */
#include "server/reference/server_files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/memory_stream.h"
#include "server/frame/server_error.h"
#include "shared/g_register.h"
#include "shared/utl_public.h"

namespace fs = std::filesystem;

namespace orvex::server {
namespace {

// Joined to the installation folder, never to a name the caller sends. It is also the prefix every
// client name must begin with.
const char* const kRunTimeData = "Console/RunTimeData";

std::string withSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The installation folder on disk: the settings' text without its trailing separators.
fs::path diskFolder(const std::string& serverFolder) {
    // serverFolderText always ends the text with '\\'. For example, "/opt/orvex\\" becomes
    // "/opt/orvex/" and then "/opt/orvex". The size check keeps a lone "/" as the root.
    std::string text = withSlashes(serverFolder);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// A relative name: no root, no drive, no NUL (which would end the name the system opens early).
// Where its ".." steps lead is judged on the resolved path.
bool plainRelative(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    const std::string slashed = withSlashes(name);
    if (slashed.front() == '/') return false;
    // For example, "C:x" is refused here before any path is built.
    if (slashed.size() > 1 && slashed[1] == ':') return false;  // "C:..." names another root
    return true;
}

bool inside(const fs::path& path, const fs::path& folder) {
    // Compares whole path components. With folder /a/b, the path /a/b/c is inside. /a/b itself is
    // not, because nothing follows it. /a/bc is not either, because "bc" differs from "b".
    auto [mismatch, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return mismatch == folder.end() && rest != path.end();
}

// The entry of the folder whose name equals the name without regard to case, or the name.
fs::path caseInsensitive(const fs::path& candidate) {
    std::error_code error;
    // An error from exists counts as "not there" and falls through to the scan.
    if (fs::exists(candidate, error)) return candidate;
    const fs::path folder = candidate.parent_path();
    const std::string wanted = lowered(candidate.filename().string());
    // Only the last component is matched without regard to case; the parent folder must already be
    // spelled right. If several entries differ only in case, the first in directory order wins. An
    // error opening or advancing the iterator ends the scan and gives back the name as written.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (lowered(it->path().filename().string()) == wanted) return it->path();
    return candidate;
}

fs::path realRunTimeData(const std::string& serverFolder) {
    std::error_code error;
    // weakly_canonical follows the symbolic links of the part that exists. On error the empty path
    // makes resolveServerFile refuse every name.
    fs::path base = fs::weakly_canonical(diskFolder(serverFolder) / kRunTimeData, error);
    return error ? fs::path() : base;
}

[[noreturn]] void fail(const std::string& message) { throw BusinessError(message); }

}  // namespace

std::string serverFolderText(const TOvParameters& global) {
    const Variant product = global.GetParam("Product");
    TOvRegister settings;
    std::string folder;
    // An empty Product, or settings that fail to load, leave folder empty and end in the error
    // below.
    if (!product.isEmpty() && settings.LoadServerSettings(product.toText()))
        folder = utl_public::VarToTrimmedText(settings.Console().GetInstallPath());
    if (folder.empty()) fail("服务器没有设置安装目录，无法读写服务器文件");
    // Gives the form clients know. diskFolder strips this separator again for disk use.
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

ServerFilePath resolveServerFile(const std::string& serverFolder, const std::string& name) {
    // A message cannot carry a NUL: the name is shown up to it.
    ServerFilePath file{serverFolder + name.substr(0, name.find('\0')), {}};
    // A refused name still carries shown, so the caller's messages can name it.
    if (!plainRelative(name)) return file;
    const fs::path base = realRunTimeData(serverFolder);
    if (base.empty()) return file;
    // lexically_normal collapses ".." before the case-insensitive search. The folder searched is
    // therefore the one the name really leads to.
    const fs::path written = (diskFolder(serverFolder) / withSlashes(name)).lexically_normal();
    std::error_code error;
    // Containment is judged on the resolved path, so a symbolic link below base that points
    // elsewhere is refused. base itself is never accepted.
    const fs::path real = fs::weakly_canonical(caseInsensitive(written), error);
    if (error || !inside(real, base)) return file;
    file.disk = real;
    return file;
}

Variant readServerFile(const ServerFilePath& file, const std::string& notFound) {
    std::error_code error;
    // A refused name and a missing file give the same notFound message.
    if (file.disk.empty() || !fs::is_regular_file(file.disk, error)) fail(notFound);
    const std::uintmax_t size = fs::file_size(file.disk, error);
    if (error) fail("Cannot open file " + file.shown);
    // Checked before any buffer is allocated. kMostServerFileBytes is 64 << 20, or 67,108,864
    // bytes.
    if (size > kMostServerFileBytes)
        fail("文件 \"" + file.shown + "\" 超过64MB，不能通过服务器传送!");
    std::ifstream in(file.disk, std::ios::binary);
    if (!in) fail("Cannot open file " + file.shown);
    ByteArray bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and yields an empty byte array.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        fail("Cannot open file " + file.shown);
    return Variant(std::move(bytes));
}

void replaceServerFile(const ServerFilePath& file, const Variant& bytes, const std::string& notFound,
                       const std::string& readOnly) {
    MemoryStream content;
    utl_public::VarArrayToStream(bytes, content);  // a value without bytes fails before the disk is touched
    std::error_code error;
    if (file.disk.empty() || !fs::is_regular_file(file.disk, error)) fail(notFound);
    const fs::perms mode = fs::status(file.disk, error).permissions();
    // Only the mode bits are consulted. A file with any write bit set passes.
    if ((mode & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none)
        fail(readOnly);

    // The new content goes to a file beside the old one and replaces it in one rename: a reader
    // sees the old file or the new one, and a write that fails half-way leaves the old one whole.
    std::string temporary = (file.disk.parent_path() / ("." + file.disk.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the XXXXXX of temporary in place and creates the file with mode 0600. The
    // leading '.' keeps the temporary out of listServerFiles.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) fail("Cannot create file " + file.shown);
    // Gives the new file the old one's permission bits, including set-id and sticky bits, so the
    // rename does not change the file's mode.
    bool written = ::fchmod(descriptor, static_cast<mode_t>(mode) & 07777) == 0;
    const std::vector<std::uint8_t>& data = content.bytes();
    // Loops over short writes and retries on EINTR. A write that returns 0 counts as a failure, so
    // the loop cannot spin.
    for (std::size_t done = 0; written && done < data.size();) {
        const ssize_t n = ::write(descriptor, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) written = false;
        else done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(descriptor) == 0;
    // close comes first in the condition, so the descriptor is closed even after a failed write or
    // fsync.
    written = ::close(descriptor) == 0 && written;
    // rename replaces the old file within the same folder. On any failure the temporary is removed
    // and the old file stays as it was.
    if (!written || ::rename(temporary.c_str(), file.disk.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail("Cannot create file " + file.shown);
    }
}

std::vector<std::string> listServerFiles(const std::string& serverFolder, const std::string& pattern) {
    std::vector<std::string> names;
    const std::string slashed = withSlashes(pattern);
    // For example, "Console\\RunTimeData\\Report\\*.rept" gives the folder
    // "Console/RunTimeData/Report" and the mask "*.rept". A pattern without a separator has no
    // folder and lists nothing.
    const std::size_t cut = slashed.rfind('/');
    const std::string folderName = cut == std::string::npos ? "" : slashed.substr(0, cut);
    const std::string mask = cut == std::string::npos ? slashed : slashed.substr(cut + 1);
    if (folderName.empty() || !plainRelative(folderName) || mask.empty()) return names;
    // The folder goes through the same resolution as a file name, so it must lie strictly below
    // Console/RunTimeData.
    const ServerFilePath folder = resolveServerFile(serverFolder, folderName);
    std::error_code error;
    if (folder.disk.empty() || !fs::is_directory(folder.disk, error)) return names;
    for (fs::directory_iterator it(folder.disk, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.front() == '.' || !it->is_regular_file(kind)) continue;  // hidden files and folders
        // FNM_CASEFOLD makes the mask ignore letter case, matching the case-insensitive lookup of
        // single names.
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        // Only a '.' after the last '\\' or ':' counts. For example, "a.b.rept" gives "a.b", while
        // "x.y:z" gives "".
        const std::size_t last = name.find_last_of(".\\:");
        names.push_back(last != std::string::npos && name[last] == '.' ? name.substr(0, last) : "");
    }
    return names;
}

}  // namespace orvex::server
