#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

// The registry, kept in files. Each root is one hive file in the Windows ".reg" export format
// (UTF-8): HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg and HKEY_CLASSES_ROOT.reg in
// registryDirectory(). Several processes may share the files: every read sees the file's current
// content, and every write re-reads the file under an exclusive lock and replaces it atomically,
// so concurrent writers of different values all keep their writes.
namespace orvex {

class RegistryHive;

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

enum class RegistryValueType { String, ExpandString, DWord, Binary };

// Raised for a wrong value type, an operation without an open key, an invalid name or text, and a
// hive file that cannot be read, written or parsed (the message names the file, and the line when
// the file is corrupt).
class ORVEX_EXPORT RegistryError : public std::runtime_error {
public:
    // `error` is the system's error number of a file that could not be used, 0 for any other fault.
    explicit RegistryError(const std::string& message, int error = 0) : std::runtime_error(message), error_(error) {}
    // The system's error number (EROFS, ENOSPC, EACCES, ...) when a file could not be used; else 0.
    int error() const { return error_; }

private:
    int error_;
};

// The folder of the hive files: $ORVEX_REGISTRY when set and non-empty, else
// $HOME/.config/orvex/registry. Created with mode 0700 by the first write that needs it.
ORVEX_EXPORT std::filesystem::path registryDirectory();

// The platform's name of a root, as written in the hive file ("HKEY_CURRENT_USER").
ORVEX_EXPORT const char* registryRootName(RegistryRoot root);

// Holds the write lock of every hive file of the folder (the locks each write takes) for its
// lifetime, so that no write lands between reading the hives and replacing them. The folder is
// created when missing. A process holding it must not write that folder's hives through Registry.
class ORVEX_EXPORT RegistryFolderLock {
public:
    explicit RegistryFolderLock(const std::filesystem::path& folder);
    ~RegistryFolderLock();
    RegistryFolderLock(const RegistryFolderLock&) = delete;
    RegistryFolderLock& operator=(const RegistryFolderLock&) = delete;

private:
    std::vector<int> locks_;
};

// Makes a new staging folder inside the registry folder (created when missing), of the one form
// replaceRegistryFiles takes: ".settings-staged-" and six letters or digits, mode 0700. Throws
// RegistryError when it cannot be made.
ORVEX_EXPORT std::filesystem::path makeRegistryStaging(const std::filesystem::path& folder);

// With the folder's RegistryFolderLock held: puts the hive files that `staged` (a folder
// makeRegistryStaging made in `folder`) holds in place of the folder's, all of them or, after a
// stop, none until they all are: a journal in the folder names `staged` first, and the first
// Registry of that folder in the next process finishes the renames the journal names. `between`
// runs between two renames. `staged` is gone afterwards. Throws RegistryError, having replaced
// nothing, when `staged` is no such folder (the folder itself, a folder elsewhere, a link) or the
// journal cannot be written; and when a rename fails, keeping the journal and the files not yet
// in place, so that the next Registry of the folder finishes the replacement
// (registryReplacementPending then says so).
// The next Registry acts only on a journal that names a staging folder of that form directly
// inside the folder holding only plain hive files, and reads it only when it is a small plain
// file (opened without following a link or waiting for a writer); any other journal, a FIFO, a
// link or a folder too, is set aside under the first free name of ".settings-replace.rejected"
// (then ".1", ".2", ...) and nothing it names is touched.
ORVEX_EXPORT void replaceRegistryFiles(const std::filesystem::path& folder, const std::filesystem::path& staged,
                                       const std::function<void()>& between = {});

// True while a replacement of the folder's hive files stands begun and not finished: the next
// Registry of the folder finishes it.
ORVEX_EXPORT bool registryReplacementPending(const std::filesystem::path& folder);

// An accessor to one root, shaped like the platform's registry object: open one key, read and
// write its values, close it. The hive file is chosen at construction from registryDirectory().
// One thread uses an accessor at a time; any number of accessors, in any threads and processes,
// may work on the same hive at once.
//
// Key paths are relative to the root, parts separated by "\" (a leading or trailing "\" and empty
// parts are ignored). Key and value names are compared without regard to ASCII case and kept with
// the case first written. Names and texts are UTF-8; a name may hold no control character.
// Every hive operation throws RegistryError when the hive file is corrupt or unreadable; a write
// never replaces such a file.
class ORVEX_EXPORT Registry {
public:
    explicit Registry(RegistryRoot root);
    // The root's hive in that folder instead of registryDirectory().
    Registry(RegistryRoot root, const std::filesystem::path& folder);

    RegistryRoot root() const { return root_; }
    std::filesystem::path filePath() const;  // the hive file

    // Makes the key the open one. Returns false, leaving the open key as it was, when the key is
    // absent and canCreate is false; creating the key (with its parents) writes the hive.
    // The empty path is the root itself.
    bool openKey(std::string_view path, bool canCreate);
    bool keyExists(std::string_view path) const;
    void closeKey();
    bool hasCurrentKey() const { return current_.has_value(); }
    // The open key's path as given to openKey, parts joined by "\"; "" when none is open.
    std::string currentPath() const;

    // Values of the open key; the name "" is the key's default value. Each throws RegistryError
    // when no key is open. Reading a key that another accessor deleted sees no values; writing to
    // it creates it again.
    bool valueExists(std::string_view name) const;
    std::optional<RegistryValueType> valueType(std::string_view name) const;  // nullopt when absent
    // Absent: ""; String or ExpandString: the text (unexpanded); any other type throws
    // RegistryError("Invalid data type for '<name>'").
    std::string readString(std::string_view name) const;
    // A DWord; absent or another type throws RegistryError("Invalid data type for '<name>'").
    std::uint32_t readInteger(std::string_view name) const;
    // A Binary value; absent or another type throws as readInteger.
    std::vector<std::uint8_t> readBinary(std::string_view name) const;

    // Each replaces the value of that name, whatever its type was, and writes the hive. Throws
    // RegistryError when the name holds a control character or the text is not valid UTF-8.
    // A string holding a line break is stored in the file as hex(1): UTF-16 bytes.
    void writeString(std::string_view name, std::string_view value);
    void writeExpandString(std::string_view name, std::string_view value);
    void writeInteger(std::string_view name, std::uint32_t value);
    void writeBinary(std::string_view name, const std::vector<std::uint8_t>& value);
    bool deleteValue(std::string_view name);  // false when absent (nothing is written)

    // Deletes the key, relative to the root, with every subkey; false when absent. The open key
    // stays open even when it was inside. The root itself cannot be deleted (throws).
    bool deleteKey(std::string_view path);

    // Names of the open key's subkeys (sorted without regard to case) and values (in the order
    // first written).
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    const std::vector<std::string>& openParts() const;  // throws when no key is open

    RegistryRoot root_;
    std::shared_ptr<RegistryHive> hive_;  // shared by every accessor of the same file
    std::optional<std::vector<std::string>> current_;
};

}  // namespace orvex
