/*
 * Keeps registry-style settings in one .reg text file per root key inside a settings folder. Each
 * file is parsed into a tree of Key and Value objects and written back whole after every change.
 * RegistryHive shares one parsed tree per file within the process and rereads it whenever the
 * file's stamp changes. Each update is a read, change and replace cycle under a mutex and an flock
 * on a .lock file beside the hive. Registry remembers an open key path and sends every read and
 * write through its hive. A journal and a staging folder replace all hive files together, and a
 * replacement left half done is finished when a Registry is next built on the folder and can take
 * the folder lock.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "platform/codepage.h"
#include "platform/hex.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using codepage::asciiLower;
using codepage::equalsIgnoreCase;

// Required as the first line when reading, and written as the first line of every export.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::size_t kMaxLineWidth = 80;  // where exports wrap long hex data

// Only the member that matches type carries data; the others stay empty or 0.
struct Value {
    std::string name;
    RegistryValueType type = RegistryValueType::String;
    std::string text;  // String, ExpandString
    std::vector<std::uint8_t> bytes;  // Binary
    std::uint32_t number = 0;  // DWord
};

// Value and subkey names match ignoring ASCII case and keep the spelling they were first given.
// The lowercase map keys make lookups case-blind and set the order in which keys are written and
// listed.
struct Key {
    std::string name;
    std::vector<Value> values;  // in the order first written
    std::map<std::string, std::unique_ptr<Key>> subkeys;  // by asciiLower(name)

    const Value* findValue(std::string_view valueName) const {
        for (const Value& value : values)
            if (equalsIgnoreCase(value.name, valueName)) return &value;
        return nullptr;
    }
    const Key* findSubkey(std::string_view keyName) const {
        const auto it = subkeys.find(asciiLower(keyName));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    // Returns the existing child when one matches ignoring case, keeping that child's first
    // spelling; otherwise adds a child spelled as asked.
    Key& subkey(std::string_view keyName) {
        auto& slot = subkeys[asciiLower(keyName)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = keyName;
        }
        return *slot;
    }
    // A value whose name matches ignoring case is replaced in place and keeps its old spelling:
    // setting "WIDTH" over "Width" leaves "Width" holding the new data. A value with a new name
    // goes at the end.
    void setValue(Value value) {
        for (Value& existing : values) {
            if (equalsIgnoreCase(existing.name, value.name)) {
                value.name = std::move(existing.name);
                existing = std::move(value);
                return;
            }
        }
        values.push_back(std::move(value));
    }
    // setValue keeps at most one value per name, so erasing the first match removes the name.
    bool eraseValue(std::string_view valueName) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (equalsIgnoreCase(it->name, valueName)) {
                values.erase(it);
                return true;
            }
        }
        return false;
    }
};

using KeyPath = std::vector<std::string>;

KeyPath splitPath(std::string_view path) {
    KeyPath parts;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.emplace_back(part);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    return parts;
}

// Returns null as soon as one part has no matching subkey.
const Key* findKey(const Key& root, const KeyPath& path) {
    const Key* key = &root;
    for (const std::string& part : path)
        if (!(key = key->findSubkey(part))) return nullptr;
    return key;
}

// Reuses the const walk; root is not const here, so the caller may change the key it gets.
Key* findKey(Key& root, const KeyPath& path) {
    return const_cast<Key*>(findKey(static_cast<const Key&>(root), path));
}

// Creates each missing part on the way, so the whole path exists afterwards.
Key& makeKey(Key& root, const KeyPath& path) {
    Key* key = &root;
    for (const std::string& part : path) key = &key->subkey(part);
    return *key;
}

// Counts bytes below 0x20; DEL and bytes above 0x7F do not count. Key and value names allow no
// tab, while string texts do.
bool hasControlCharacter(std::string_view text, bool tabAllowed) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && !(tabAllowed && c == '\t')) return true;
    return false;
}

std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

// UTF-8 text as UTF-16LE bytes with the terminating NUL, as the platform stores a string value.
// The text must be valid UTF-8.
std::vector<std::uint8_t> toUtf16(std::string_view text) {
    std::vector<std::uint8_t> out;
    const auto put = [&](std::uint32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length and its own payload bits. For "é" (C3 A9) the
        // length is 2 and 0xC3 & 0x1F is 3, so 3 << 6 | 0x29 gives U+00E9, written as E9 00.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    // The NUL ends the data with two zero bytes.
    put(0);
    return out;
}

// UTF-16LE bytes to UTF-8, dropping one terminating NUL; nullopt when the bytes are no UTF-16.
std::optional<std::string> fromUtf16(const std::vector<std::uint8_t>& bytes) {
    // An odd byte count or an unpaired surrogate is not UTF-16. A high surrogate followed by a low
    // one joins into one code point.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < bytes.size(); i += 2) units.push_back(bytes[i] | (bytes[i + 1] << 8));
    // Only one trailing NUL is dropped; any other zero units stay in the text.
    if (!units.empty() && units.back() == 0) units.pop_back();
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            return std::nullopt;
        codepage::appendUtf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

// ---- Writing the .reg text ----

std::string escaped(std::string_view text) {
    // Only backslash and double quote are escaped, which are the only escapes parseQuoted accepts;
    // every other byte goes in unchanged.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// Bytes go out as two lowercase digits each, every byte but the last followed by a comma. A byte
// that would pass column 80, counting room for the continuation backslash, first ends the line
// with a backslash and starts the next indented by two. At column 77 a byte with its comma needs
// 77 + 3 + 1 = 81 and wraps.
void appendHex(std::string& out, std::string_view lead, const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += lead;
    std::size_t column = lead.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t width = i + 1 < bytes.size() ? 3 : 2;
        if (column + width + 1 > kMaxLineWidth) {  // +1 keeps room for the continuation mark
            out += "\\\n  ";
            column = 2;
        }
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
        if (width == 3) out += ',';
        column += width;
    }
    out += '\n';
}

void appendValue(std::string& out, const Value& value) {
    // An empty name is the key's default value, written as @.
    std::string lead = value.name.empty() ? "@=" : escaped(value.name) + "=";
    switch (value.type) {
    case RegistryValueType::String:
        // A line break cannot stand inside a quoted text, so such texts take the platform's
        // other spelling of a string value: its UTF-16 bytes.
        if (hasControlCharacter(value.text, true) && codepage::isValidUtf8(value.text))
            appendHex(out, lead + "hex(1):", toUtf16(value.text));
        else
            out += lead + escaped(value.text) + "\n";
        break;
    case RegistryValueType::ExpandString:
        // An expandable string is always written as hex(2) UTF-16 bytes, so reading it back gives
        // the same type.
        appendHex(out, lead + "hex(2):", toUtf16(value.text));
        break;
    case RegistryValueType::DWord: {
        // Eight lowercase hex digits and the NUL fill digits exactly; 255 is written as
        // dword:000000ff.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
        out += lead + "dword:" + digits + "\n";
        break;
    }
    case RegistryValueType::Binary:
        appendHex(out, lead + "hex:", value.bytes);
        break;
    }
}

// Every key writes its header line even without values, so empty keys survive a write. Children
// follow their parent in the order of their lowercase names.
void appendKey(std::string& out, const Key& key, const std::string& path) {
    out += "[" + path + "]\n";
    for (const Value& value : key.values) appendValue(out, value);
    out += '\n';
    for (const auto& [lower, subkey] : key.subkeys) appendKey(out, *subkey, path + "\\" + subkey->name);
}

// The root gets a header line only when it holds values; its subkeys are always written with the
// root's name before their path.
std::string hiveText(const Key& root, const std::string& rootName) {
    std::string out = std::string(kHeader) + "\n\n";
    if (!root.values.empty()) {
        out += "[" + rootName + "]\n";
        for (const Value& value : root.values) appendValue(out, value);
        out += '\n';
    }
    for (const auto& [lower, subkey] : root.subkeys) appendKey(out, *subkey, rootName + "\\" + subkey->name);
    return out;
}

// ---- Reading the .reg text ----

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// lines_ holds views into content and file_ refers to the caller's path, so the parser must not
// outlive either; current() builds and uses it within one expression.
class HiveParser {
public:
    HiveParser(std::string_view content, const fs::path& file, std::string_view rootName)
        : file_(file), rootName_(rootName) {
        while (!content.empty()) {
            const std::size_t end = content.find('\n');
            std::string_view line = content.substr(0, end);
            // Lines are split at LF and a CR before it is dropped, so CRLF and LF files read
            // alike.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        }
    }

    // Line numbers in messages count from 1, one more than the index in lines_. A value line
    // belongs to the most recent key line. Blank lines, and lines whose first non-blank character
    // is ';', are skipped.
    std::unique_ptr<Key> parse() {
        auto root = std::make_unique<Key>();
        std::string_view header = lines_.empty() ? std::string_view() : lines_[0];
        if (header.starts_with("\xEF\xBB\xBF")) header.remove_prefix(3);
        if (trimRight(header) != kHeader) fail(1, "the first line is not '" + std::string(kHeader) + "'");
        Key* key = nullptr;
        for (line_ = 1; line_ < lines_.size(); ++line_) {
            const std::string_view line = trimLeft(lines_[line_]);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                key = &parseKey(*root, line);
            } else if (line.front() == '@' || line.front() == '"') {
                if (!key) fail(line_ + 1, "a value before the first key");
                key->setValue(parseValue(line));
            } else {
                fail(line_ + 1, "the line is neither a key nor a value");
            }
        }
        return root;
    }

private:
    [[noreturn]] void fail(std::size_t lineNumber, const std::string& why) const {
        throw RegistryError("Registry file '" + file_.string() + "' is corrupt at line " +
                            std::to_string(lineNumber) + ": " + why);
    }

    // The last ']' must end the line, apart from blanks. The first path part must name this hive's
    // root, ignoring case, and the rest is split into key names. "[HKEY_CURRENT_USER\Software\X]"
    // makes Software and X below the root, and "[HKEY_CURRENT_USER]" is the root itself.
    Key& parseKey(Key& root, std::string_view line) {
        const std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || !trimRight(line.substr(close + 1)).empty())
            fail(line_ + 1, "a key line must end with ']'");
        const std::string_view path = line.substr(1, close - 1);
        const std::size_t cut = path.find('\\');
        if (!equalsIgnoreCase(path.substr(0, cut), rootName_))
            fail(line_ + 1, "the key " + inQuotes(path) + " is not under " + std::string(rootName_));
        return makeKey(root, splitPath(cut == std::string_view::npos ? std::string_view() : path.substr(cut)));
    }

    // A text in double quotes starting at text[pos]; leaves pos after the closing quote.
    std::string parseQuoted(std::string_view text, std::size_t& pos) const {
        // pos must point at the opening quote. Only a backslash before a backslash or a quote is
        // an escape, any other backslash fails, and the text must close on the same line.
        std::string out;
        for (++pos; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c == '\\') {
                if (++pos == text.size() || (text[pos] != '\\' && text[pos] != '"'))
                    fail(line_ + 1, "a backslash in a quoted text must be followed by '\\' or '\"'");
                out += text[pos];
            } else {
                out += c;
            }
        }
        fail(line_ + 1, "a quoted text is not closed on its line");
    }

    Value parseValue(std::string_view line) {
        // The first line is kept because parseHex may move line_ past continuation lines, while
        // errors about the value should name the line it starts on.
        const std::size_t firstLine = line_ + 1;
        Value value;
        std::size_t pos = 0;
        // @ names the default value, stored with an empty name.
        if (line.front() == '@')
            pos = 1;
        else
            value.name = parseQuoted(line, pos);
        std::string_view rest = trimLeft(line.substr(pos));
        if (rest.empty() || rest.front() != '=') fail(firstLine, "'=' expected after the value name");
        rest = trimLeft(rest.substr(1));

        if (rest.starts_with('"')) {
            pos = 0;
            value.text = parseQuoted(rest, pos);
            if (!trimRight(rest.substr(pos)).empty()) fail(firstLine, "text after the closing quote");
        } else if (startsWithIgnoreCase(rest, "dword:")) {
            // One to eight hex digits, read most significant first: dword:ff gives 255, and eight
            // digits cannot overflow 32 bits.
            const std::string_view digits = trimRight(rest.substr(6));
            if (digits.empty() || digits.size() > 8) fail(firstLine, "a dword needs 1 to 8 hex digits");
            for (const char c : digits) {
                if (hexDigit(c) < 0) fail(firstLine, "bad hex digit in dword " + inQuotes(digits));
                value.number = value.number << 4 | static_cast<std::uint32_t>(hexDigit(c));
            }
            value.type = RegistryValueType::DWord;
        } else if (startsWithIgnoreCase(rest, "hex:")) {
            value.type = RegistryValueType::Binary;
            value.bytes = parseHex(rest.substr(4));
        } else if (startsWithIgnoreCase(rest, "hex(1):") || startsWithIgnoreCase(rest, "hex(2):")) {
            // rest[4] is the digit between the parentheses; the UTF-16 bytes become the value's
            // UTF-8 text.
            value.type = rest[4] == '1' ? RegistryValueType::String : RegistryValueType::ExpandString;
            std::optional<std::string> text = fromUtf16(parseHex(rest.substr(7)));
            if (!text) fail(firstLine, "the bytes of " + std::string(rest.substr(0, 6)) + " are no UTF-16 text");
            value.text = std::move(*text);
        } else if (startsWithIgnoreCase(rest, "hex(")) {
            fail(firstLine, "unsupported value type " + inQuotes(rest.substr(0, rest.find(':'))));
        } else {
            fail(firstLine, "a value must be a quoted text, dword:, hex:, hex(1): or hex(2):");
        }
        return value;
    }

    // Comma-separated bytes, continued on the next line after a trailing "\"; leaves line_ on
    // the last line used.
    std::vector<std::uint8_t> parseHex(std::string_view data) {
        std::vector<std::uint8_t> bytes;
        bool expectMore = false;  // a comma has been seen and no byte after it yet
        for (;;) {
            // A trailing backslash marks a continuation, and a comma just before it leaves
            // expectMore set until the next line supplies a byte. So "01,02,\" followed by "  03"
            // gives 01 02 03, and an empty data part gives no bytes.
            data = trimRight(data);
            const bool continued = data.ends_with('\\');
            if (continued) data = trimRight(data.substr(0, data.size() - 1));
            while (!data.empty()) {
                const std::size_t comma = data.find(',');
                const std::string_view token = trimRight(trimLeft(data.substr(0, comma)));
                // A byte is one or two hex digits, so 1 and 01 both read as 1.
                if (token.empty() || token.size() > 2 || hexDigit(token[0]) < 0 ||
                    (token.size() == 2 && hexDigit(token[1]) < 0))
                    fail(line_ + 1, "bad hex byte " + inQuotes(token));
                bytes.push_back(static_cast<std::uint8_t>(
                    token.size() == 1 ? hexDigit(token[0]) : hexDigit(token[0]) << 4 | hexDigit(token[1])));
                expectMore = comma != std::string_view::npos;
                data = expectMore ? trimLeft(data.substr(comma + 1)) : std::string_view();
            }
            if (!continued) break;
            if (line_ + 1 == lines_.size()) fail(line_ + 1, "the hex data continues past the end of the file");
            data = trimLeft(lines_[++line_]);
        }
        if (expectMore) fail(line_ + 1, "the hex data ends with a comma");
        return bytes;
    }

    const fs::path& file_;
    std::string_view rootName_;
    std::vector<std::string_view> lines_;
    std::size_t line_ = 0;  // index of the line being read
};

// ---- Files ----

[[noreturn]] void fileError(const char* what, const fs::path& file, int error) {
    // The message names the action, the file and strerror's text, and the error keeps the errno
    // value.
    throw RegistryError(std::string(what) + " registry file '" + file.string() + "': " + std::strerror(error), error);
}

class FileDescriptor {
public:
    // Owns one descriptor and closes it once. release() hands it over so the caller can check
    // close() itself, as replaceFile does.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// What tells one content of a file from another without reading it: writers replace the file
// (new inode), editors rewrite it (new size or modification time).
struct FileStamp {
    // exists is false for a missing file, whose other members stay 0.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const struct stat& info) {
    // The modification time in whole nanoseconds, from the seconds and nanosecond fields.
    return {true, info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Like mkdir -p, but every folder it creates is private to the user.
void createPrivateDirectories(const fs::path& directory) {
    fs::path prefix;
    for (const fs::path& part : directory) {
        prefix /= part;
        // A part that already exists is accepted with its mode unchanged. On any other error, such
        // as no permission to create a folder that is already there, the part still passes if stat
        // shows a folder.
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int error = errno;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw RegistryError("Cannot create the registry folder '" + prefix.string() + "': " + std::strerror(error));
    }
}

}  // namespace

// The parsed content of one hive file, shared by every accessor of that file in the process and
// reparsed whenever the file changes. Thread-safe.
class RegistryHive {
public:
    RegistryHive(fs::path file, RegistryRoot root) : file_(std::move(file)), rootName_(registryRootName(root)) {}

    // One hive per file path after lexical normalisation, so "a/./b.reg" and "a/b.reg" share one,
    // while a link or a relative spelling of the same file gets its own. The map holds weak
    // pointers: a hive lives while an accessor holds it, and expired entries are dropped on every
    // call. A hive made earlier keeps the root it was made with.
    static std::shared_ptr<RegistryHive> forFile(const fs::path& file, RegistryRoot root) {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<RegistryHive>> hives;
        const std::lock_guard lock(mutex);
        std::erase_if(hives, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = hives[file.lexically_normal().string()];
        std::shared_ptr<RegistryHive> hive = slot.lock();
        if (!hive) slot = hive = std::make_shared<RegistryHive>(file, root);
        return hive;
    }

    const fs::path& file() const { return file_; }

    // Runs the reader over the file's current content.
    template <typename Reader>
    auto read(Reader&& reader) {
        // The reader runs under the hive's mutex, on a tree that may just have been reread. It
        // must not call back into the same hive, because std::mutex is not recursive.
        const std::lock_guard lock(mutex_);
        return reader(static_cast<const Key&>(current()));
    }

    // Applies the change to the file's content as it is on disk, under the file lock, and
    // replaces the file when the change reports that it changed something. Returns that report.
    bool update(const std::function<bool(Key&)>& change) {
        const std::lock_guard lock(mutex_);
        createPrivateDirectories(file_.parent_path());
        // The lock file is the hive's name plus ".lock", the same file RegistryFolderLock locks,
        // so updates in different processes and folder-wide replacements exclude each other.
        const fs::path lockFile = fs::path(file_) += ".lock";
        const FileDescriptor fileLock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!fileLock) fileError("Cannot lock the", file_, errno);
        ::fchmod(fileLock.get(), 0600);
        // flock is retried when a signal interrupts the wait.
        while (::flock(fileLock.get(), LOCK_EX) != 0)
            if (errno != EINTR) fileError("Cannot lock the", file_, errno);

        stamp_.reset();  // another process may have written within the same stamp
        Key& root = current();
        // stamp_ stays empty while change runs. If change throws after altering the tree, the next
        // read parses the file again instead of using the altered tree. A change that reports
        // nothing done gets the stamp back.
        const std::optional<FileStamp> unchanged = std::exchange(stamp_, std::nullopt);
        if (!change(root)) {
            stamp_ = unchanged;
            return false;
        }
        // If replaceFile throws, stamp_ stays empty and the unwritten change is discarded at the
        // next read.
        stamp_ = replaceFile(hiveText(root, rootName_));
        return true;  // the lock is released when fileLock closes
    }

private:
    Key& current() {
        // Opening before fstat means the stamp and the bytes read come from one file, even if it
        // is replaced meanwhile.
        const FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) {
            if (errno != ENOENT) fileError("Cannot read the", file_, errno);
            // A missing file is an empty hive. The empty tree is made anew only when the last
            // content seen was something else, so repeated reads of a missing file keep one tree.
            if (!stamp_ || stamp_->exists || !tree_) {
                tree_ = std::make_unique<Key>();
                stamp_ = FileStamp{};
                error_.clear();
            }
            return *tree_;
        }
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) fileError("Cannot read the", file_, errno);
        if (!S_ISREG(info.st_mode))
            throw RegistryError("Cannot read the registry file '" + file_.string() + "': it is not a regular file");
        const FileStamp stamp = stampOf(info);
        // Content is reparsed only when the stamp differs. A corrupt file leaves tree_ null and
        // error_ set under its stamp, so each read throws the same message without parsing again
        // until the file changes.
        if (stamp_ != stamp) {
            std::string content(static_cast<std::size_t>(info.st_size), '\0');
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t got = ::read(fd.get(), content.data() + done, content.size() - done);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) fileError("Cannot read the", file_, errno);
                // Reading stops early at end of file if the file shrank after fstat, and content
                // is cut to what arrived.
                if (got == 0) break;
                done += static_cast<std::size_t>(got);
            }
            content.resize(done);
            stamp_ = stamp;
            tree_.reset();
            error_.clear();
            try {
                // An empty file holds nothing that could be lost; it reads as an empty hive.
                tree_ = content.empty() ? std::make_unique<Key>() : HiveParser(content, file_, rootName_).parse();
            } catch (const RegistryError& e) {
                error_ = e.what();
            }
        }
        if (!tree_) throw RegistryError(error_);
        return *tree_;
    }

    // Writes a private temporary file beside the hive, syncs it and renames it over the hive.
    // Returns the new file's stamp.
    FileStamp replaceFile(const std::string& text) {
        // The temporary ".<hive file>.XXXXXX" lies in the hive's own folder, so the rename stays
        // on one file system. mkostemp fills in the Xs and creates the file exclusively.
        std::string tempName = (file_.parent_path() / ("." + file_.filename().string() + ".XXXXXX")).string();
        FileDescriptor fd(::mkostemp(tempName.data(), O_CLOEXEC));
        if (!fd) fileError("Cannot write the", file_, errno);
        // Every failure after creation removes the temporary file, so no half-written file is left
        // beside the hive.
        const auto failWith = [&](int error) {
            ::unlink(tempName.c_str());
            fileError("Cannot write the", file_, error);
        };
        if (::fchmod(fd.get(), 0600) != 0) failWith(errno);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t put = ::write(fd.get(), text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) failWith(errno);
            done += static_cast<std::size_t>(put);
        }
        struct stat info {};
        // The stamp comes from the temporary file after fsync. The rename keeps its inode, size
        // and time, so the next read sees the stamp it wrote and does not reparse.
        if (::fsync(fd.get()) != 0 || ::fstat(fd.get(), &info) != 0) failWith(errno);
        if (::close(fd.release()) != 0) failWith(errno);
        if (::rename(tempName.c_str(), file_.c_str()) != 0) failWith(errno);
        // The rename itself is durable only once the folder is synced.
        const FileDescriptor directory(::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory) ::fsync(directory.get());
        return stampOf(info);
    }

    const fs::path file_;
    const std::string rootName_;
    // Serialises reads and updates of this hive within the process; the flock in update orders
    // them against other open files.
    std::mutex mutex_;
    std::optional<FileStamp> stamp_;  // of the content that tree_ or error_ describe
    std::unique_ptr<Key> tree_;  // null when that content is corrupt
    std::string error_;
};

namespace {

[[noreturn]] void invalidDataType(std::string_view name) {
    throw RegistryError("Invalid data type for " + inQuotes(name));
}

void checkValueName(std::string_view name) {
    // Control characters, tab included, and invalid UTF-8 are refused in value names; the empty
    // name of the default value passes.
    if (hasControlCharacter(name, false) || !codepage::isValidUtf8(name))
        throw RegistryError("Invalid value name " + inQuotes(name));
}

void checkText(std::string_view name, std::string_view text) {
    // The name is used only in the message.
    if (!codepage::isValidUtf8(text)) throw RegistryError("The text for " + inQuotes(name) + " is not valid UTF-8");
}

void writeValue(RegistryHive& hive, const KeyPath& path, Value value) {
    checkValueName(value.name);
    // The change always reports itself done, so every write rewrites the file, even when the value
    // is unchanged. makeKey creates the open key again if it no longer exists.
    hive.update([&](Key& root) {
        makeKey(root, path).setValue(std::move(value));
        return true;
    });
}

}  // namespace

fs::path registryDirectory() {
    // ORVEX_REGISTRY, when set and not empty, is the folder itself. Otherwise the folder is
    // .config/orvex/registry under HOME, or under the password database's home folder when HOME is
    // unset or empty. If that lookup fails too, home is empty and the path is relative to the
    // working folder.
    if (const char* configured = std::getenv("ORVEX_REGISTRY"); configured && *configured) return configured;
    const char* home = std::getenv("HOME");
    std::string homeFromPasswd;
    if (!home || !*home) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) homeFromPasswd = found->pw_dir;
        home = homeFromPasswd.c_str();
    }
    return fs::path(home) / ".config" / "orvex" / "registry";
}

const char* registryRootName(RegistryRoot root) {
    // These names are the roots written in key lines and, with .reg added, the hive file names.
    switch (root) {
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    // Only a value outside the enumeration reaches this.
    return "";
}

namespace {

// The journal of a replacement of the hive files: the name of the staging folder, inside the
// hives' own, whose files are to stand in their place, and a line break.
constexpr const char* kReplacementJournal = ".settings-replace";
// Where a journal that names no staging folder of ours is put aside: nothing it names is touched.
constexpr const char* kRejectedJournal = ".settings-replace.rejected";
// A staging folder's name: this prefix and mkdtemp's six letters or digits.
constexpr std::string_view kStagingPrefix = ".settings-staged-";

void syncFolder(const fs::path& folder) {
    // A failed open or fsync is ignored; this only makes earlier renames durable where it can.
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) ::fsync(directory.get());
}

bool isStagingName(const std::string& name) {
    // The name must be the prefix followed by exactly six ASCII letters or digits.
    if (name.size() != kStagingPrefix.size() + 6 || !name.starts_with(kStagingPrefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kStagingPrefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool isHiveName(const std::string& name) {
    // An exact, case-sensitive match against the three root names with .reg added.
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot})
        if (name == std::string(registryRootName(root)) + ".reg") return true;
    return false;
}

// The hive files a staging folder of the folder holds, in the order they are put in place; nullopt
// when `name` is no staging folder of ours: not of its form, not a folder itself (a link), or
// holding a hive name that is no plain file.
std::optional<std::vector<std::string>> stagedHives(const fs::path& folder, const std::string& name) {
    struct stat info {};
    // lstat is used so that a link in the staging folder's place is not followed.
    if (!isStagingName(name) || ::lstat((folder / name).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    std::vector<std::string> hives;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder / name, error)) {
        const std::string file = entry.path().filename().string();
        if (!isHiveName(file)) continue;
        // A link or other non-file bearing a hive's name rejects the whole folder; files with
        // other names are ignored.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
        hives.push_back(file);
    }
    if (error) return std::nullopt;
    // Sorted by name, so every process that finishes the replacement renames in the same order.
    std::sort(hives.begin(), hives.end());
    return hives;
}

// Something stands at the path (a link is there itself, whatever it points to).
bool standsThere(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A journal of ours is a staging folder's name and a line break; nothing longer is read.
constexpr std::size_t kJournalBytes = 256;

// The staging folder the journal names; "" when it names none of ours (torn, planted, or naming
// anything but a staging folder directly inside the folder). The journal is opened without
// following a link and without waiting for a writer, and read only when it is a small plain
// file: a FIFO, a link (to /dev/zero or anything else), a folder or a large file is no journal of
// ours, and none of them can hold up or fill the program that reads the settings.
std::string journalStaging(const fs::path& folder) {
    const FileDescriptor journal(
        ::open((folder / kReplacementJournal).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!journal || ::fstat(journal.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > static_cast<off_t>(kJournalBytes))
        return {};
    // The buffer is one byte more than a journal may hold, so a file that grew after fstat reads
    // more than kJournalBytes and is rejected.
    char buffer[kJournalBytes + 1];
    std::size_t held = 0;
    while (held < sizeof buffer) {
        const ssize_t got = ::read(journal.get(), buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) break;
        held += static_cast<std::size_t>(got);
    }
    if (held > kJournalBytes) return {};  // grew since it was measured
    std::string text(buffer, held);
    // A journal without its closing line break is torn and names nothing.
    if (text.empty() || text.back() != '\n') return {};
    text.pop_back();
    return isStagingName(text) ? text : std::string();
}

// Puts a journal that is no journal of ours aside under the first free name of the rejected
// journal's (".settings-replace.rejected", then ".1", ".2", ...), never over what stands there
// (a folder, an earlier rejected journal), so that whatever it is, the next reader goes on.
void setJournalAside(const fs::path& folder) {
    const fs::path journal = folder / kReplacementJournal;
    for (int number = 0; number < 1000; ++number) {
        const fs::path aside = folder / (std::string(kRejectedJournal) + (number == 0 ? "" : "." + std::to_string(number)));
        // RENAME_NOREPLACE fails with EEXIST instead of overwriting, and the loop moves on to .1,
        // .2 and so on up to .999.
        if (::renameat2(AT_FDCWD, journal.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(folder);
            return;
        }
        if (errno == EEXIST) continue;
        // A file system without the no-replace rename: the name is taken only when nothing is there.
        if ((errno == EINVAL || errno == ENOSYS) && !standsThere(aside)) {
            if (::rename(journal.c_str(), aside.c_str()) != 0) fileError("Cannot set aside the journal of the", journal, errno);
            syncFolder(folder);
            return;
        }
        // Any other error ends the attempt; once all 1000 names are taken, it fails as EEXIST.
        if (errno != EINVAL && errno != ENOSYS) fileError("Cannot set aside the journal of the", journal, errno);
    }
    fileError("Cannot set aside the journal of the", journal, EEXIST);
}

// The renames a journal names, each of which may have been done already; then the journal goes,
// then the staging folder. A rename that fails keeps both (the next opener tries again) and
// throws. A journal that names no staging folder of ours is put aside, and nothing else touched.
void finishReplacement(const fs::path& folder, const std::function<void()>& between) {
    const std::string staging = journalStaging(folder);
    // A hive renamed by an earlier, interrupted run is no longer in the staging folder, so
    // stagedHives leaves it out and only the remaining renames are done.
    const std::optional<std::vector<std::string>> hives = staging.empty() ? std::nullopt : stagedHives(folder, staging);
    if (!hives) {
        setJournalAside(folder);
        return;
    }
    for (std::size_t i = 0; i < hives->size(); ++i) {
        // between runs between two renames, never before the first or after the last.
        if (i > 0 && between) between();
        if (::rename((folder / staging / (*hives)[i]).c_str(), (folder / (*hives)[i]).c_str()) != 0)
            fileError("Cannot put in place the", folder / (*hives)[i], errno);
    }
    // The folder is synced before the journal goes, so the renames are durable before the journal
    // stops calling for them. The journal's removal is synced before the staging folder is
    // removed, and errors removing that folder are ignored.
    syncFolder(folder);
    if (::unlink((folder / kReplacementJournal).c_str()) != 0) fileError("Cannot remove the journal of the", folder / kReplacementJournal, errno);
    syncFolder(folder);
    std::error_code error;
    fs::remove_all(folder / staging, error);
}

// Before an accessor reads: a replacement a stopped process left half done is finished, so
// nobody reads one hive new and another old.
void finishInterruptedReplacement(const fs::path& folder) {
    if (!standsThere(folder / kReplacementJournal)) return;
    std::optional<RegistryFolderLock> lock;
    try {
        // The folder lock takes every hive's lock, so no update runs between the hive renames.
        lock.emplace(folder);
    } catch (const RegistryError&) {
        // A folder this process may not lock is one it may not write either; its readers see
        // the files as they stand.
        return;
    }
    // The journal is checked again under the lock, since another process may have finished it
    // while this one waited.
    if (standsThere(folder / kReplacementJournal)) finishReplacement(folder, {});
}

}  // namespace

// A journal, or anything else standing under its name, counts as pending.
bool registryReplacementPending(const fs::path& folder) { return standsThere(folder / kReplacementJournal); }

fs::path makeRegistryStaging(const fs::path& folder) {
    // The folder is created if needed. mkdtemp makes a new folder, readable only by its owner,
    // whose name has the form isStagingName expects, and its full path is returned.
    createPrivateDirectories(folder);
    std::string name = (folder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) fileError("Cannot make a staging folder for the", folder / "*.reg", errno);
    return name;
}

// Opens and locks the three hive lock files in one fixed order; if one cannot be opened, those
// already held are closed and it throws. flock locks belong to the open file, so while this lock
// is held, hive updates wait in this process as well as in others.
RegistryFolderLock::RegistryFolderLock(const fs::path& folder) {
    createPrivateDirectories(folder);
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot}) {
        const fs::path file = folder / (std::string(registryRootName(root)) + ".reg.lock");
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            for (int held : locks_) ::close(held);
            fileError("Cannot lock the", folder / (std::string(registryRootName(root)) + ".reg"), error);
        }
        locks_.push_back(fd);
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
}

RegistryFolderLock::~RegistryFolderLock() {
    // Closing each descriptor releases its lock.
    for (int fd : locks_) ::close(fd);
}

void replaceRegistryFiles(const fs::path& folder, const fs::path& staged, const std::function<void()>& between) {
    const fs::path journal = folder / kReplacementJournal;
    const std::string name = staged.filename().string();
    // staged must lie directly in folder and pass stagedHives.
    if (staged.parent_path().lexically_normal() != folder.lexically_normal() || !stagedHives(folder, name))
        throw RegistryError("'" + staged.string() + "' is no staging folder of the registry folder '" + folder.string() + "'");
    // The journal is written under a temporary name, synced and renamed into place, so a reader
    // finds either no journal or a complete one. From then on the replacement has begun and
    // finishReplacement carries it out.
    const std::string temp = (folder / (std::string(kReplacementJournal) + ".new")).string();
    {
        const FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd) fileError("Cannot write the", journal, errno);
        const std::string text = name + "\n";
        if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd.get()) != 0) {
            // A short write may leave errno at 0, in which case the error is reported as ENOSPC.
            const int error = errno == 0 ? ENOSPC : errno;
            ::unlink(temp.c_str());
            fileError("Cannot write the", journal, error);
        }
    }
    if (::rename(temp.c_str(), journal.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fileError("Cannot write the", journal, error);
    }
    syncFolder(folder);
    finishReplacement(folder, between);
}

// Uses the folder that registryDirectory() names.
Registry::Registry(RegistryRoot root) : Registry(root, registryDirectory()) {}

Registry::Registry(RegistryRoot root, const fs::path& folder)
    : root_(root), hive_((finishInterruptedReplacement(folder),
                          RegistryHive::forFile(folder / (std::string(registryRootName(root)) + ".reg"), root))) {}

fs::path Registry::filePath() const { return hive_->file(); }

const std::vector<std::string>& Registry::openParts() const {
    // The path of the open key; RegistryError when none is open.
    if (!current_) throw RegistryError("No registry key is open");
    return *current_;
}

bool Registry::openKey(std::string_view path, bool canCreate) {
    KeyPath parts = splitPath(path);
    // Existence is checked with a read first, so opening an existing key never locks or writes the
    // file. Names are checked only when the key must be created.
    if (!keyExists(path)) {
        if (!canCreate) return false;
        for (const std::string& part : parts)
            if (hasControlCharacter(part, false) || !codepage::isValidUtf8(part))
                throw RegistryError("Invalid key name " + inQuotes(part));
        hive_->update([&](Key& root) {
            // The key is looked for again under the file lock; if another process made it
            // meanwhile, nothing is written.
            if (findKey(root, parts)) return false;
            makeKey(root, parts);
            return true;
        });
    }
    // The path is kept as split, in the spelling given; lookups ignore case.
    current_ = std::move(parts);
    return true;
}

bool Registry::keyExists(std::string_view path) const {
    // An empty path names the root, which always exists.
    const KeyPath parts = splitPath(path);
    return hive_->read([&](const Key& root) { return findKey(root, parts) != nullptr; });
}

void Registry::closeKey() { current_.reset(); }

std::string Registry::currentPath() const {
    // The parts as given to openKey, joined by backslashes; empty when no key is open.
    std::string path;
    if (current_)
        for (const std::string& part : *current_) path += (path.empty() ? "" : "\\") + part;
    return path;
}

bool Registry::valueExists(std::string_view name) const { return valueType(name).has_value(); }

std::optional<RegistryValueType> Registry::valueType(std::string_view name) const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) -> std::optional<RegistryValueType> {
        // An open key that has since been deleted reads as having no values.
        const Key* key = findKey(root, path);
        const Value* value = key ? key->findValue(name) : nullptr;
        if (!value) return std::nullopt;
        return value->type;
    });
}

std::string Registry::readString(std::string_view name) const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) -> std::string {
        const Key* key = findKey(root, path);
        const Value* value = key ? key->findValue(name) : nullptr;
        // A missing value reads as an empty text, but a value of another type throws; readInteger
        // and readBinary throw for a missing value as well.
        if (!value) return {};
        if (value->type != RegistryValueType::String && value->type != RegistryValueType::ExpandString)
            invalidDataType(name);
        return value->text;
    });
}

std::uint32_t Registry::readInteger(std::string_view name) const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) {
        const Key* key = findKey(root, path);
        const Value* value = key ? key->findValue(name) : nullptr;
        if (!value || value->type != RegistryValueType::DWord) invalidDataType(name);
        return value->number;
    });
}

std::vector<std::uint8_t> Registry::readBinary(std::string_view name) const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) {
        const Key* key = findKey(root, path);
        const Value* value = key ? key->findValue(name) : nullptr;
        if (!value || value->type != RegistryValueType::Binary) invalidDataType(name);
        return value->bytes;
    });
}

void Registry::writeString(std::string_view name, std::string_view value) {
    // The text must be valid UTF-8; writeValue checks the name.
    checkText(name, value);
    writeValue(*hive_, openParts(), {std::string(name), RegistryValueType::String, std::string(value), {}, 0});
}

void Registry::writeExpandString(std::string_view name, std::string_view value) {
    checkText(name, value);
    writeValue(*hive_, openParts(), {std::string(name), RegistryValueType::ExpandString, std::string(value), {}, 0});
}

void Registry::writeInteger(std::string_view name, std::uint32_t value) {
    writeValue(*hive_, openParts(), {std::string(name), RegistryValueType::DWord, {}, {}, value});
}

void Registry::writeBinary(std::string_view name, const std::vector<std::uint8_t>& value) {
    writeValue(*hive_, openParts(), {std::string(name), RegistryValueType::Binary, {}, value, 0});
}

bool Registry::deleteValue(std::string_view name) {
    const KeyPath& path = openParts();
    // The read first avoids locking and rewriting the file when the value is absent. The update
    // looks again and reports whether it erased anything.
    if (!valueExists(name)) return false;
    return hive_->update([&](Key& root) {
        Key* key = findKey(root, path);
        return key && key->eraseValue(name);
    });
}

bool Registry::deleteKey(std::string_view path) {
    KeyPath parts = splitPath(path);
    if (parts.empty()) throw RegistryError("The root key cannot be deleted");
    if (!keyExists(path)) return false;
    // Erasing the map entry under the last part's lowercase name drops the whole subtree: for
    // "A\B", B and everything below it leave A's subkeys.
    const std::string last = asciiLower(parts.back());
    parts.pop_back();
    return hive_->update([&](Key& root) {
        Key* parent = findKey(root, parts);
        return parent && parent->subkeys.erase(last) > 0;
    });
}

std::vector<std::string> Registry::subKeyNames() const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) {
        std::vector<std::string> names;
        // Names come in the order of their lowercase forms, each in its stored spelling.
        if (const Key* key = findKey(root, path))
            for (const auto& [lower, subkey] : key->subkeys) names.push_back(subkey->name);
        return names;
    });
}

std::vector<std::string> Registry::valueNames() const {
    const KeyPath& path = openParts();
    return hive_->read([&](const Key& root) {
        std::vector<std::string> names;
        if (const Key* key = findKey(root, path))
            for (const Value& value : key->values) names.push_back(value.name);
        return names;
    });
}

}  // namespace orvex
