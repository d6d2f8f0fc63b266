#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "client/dbadmin/run_lock.h"

// The folder a backup is written into, and what the user is told when it cannot take the file.
namespace orvex::client {

// Why a file of `needed` bytes (`what`) cannot be written into the folder now, in the user's
// words with what to do: the folder is missing or no folder, cannot be written (read-only, or
// without the right), or its disk is full (where, what is free there, what is wanted); "" when
// none of these is so.
std::string FolderWriteProblem(const std::filesystem::path& folder, std::uint64_t needed, const std::string& what);

// The folder of the chosen backup file, held for one backup (a lock file in it, RunLock): a second
// backup into the folder is refused while this one runs, and the temporary files a dead backup
// left there are removed. Every failure of the backup is told through fail(), which names the
// chosen file, the cause and what to do.
class BackupFolder {
public:
    // Throws DatabaseAdminError (the box's text) when the folder cannot be used or another backup
    // is writing into it.
    explicit BackupFolder(const std::string& backupFile);

    // The temporary file beside the chosen one that the backup writes first.
    const std::filesystem::path& temporary() const { return temporary_; }
    // Makes the temporary file anew, empty and readable by the owner alone: a backup holds the
    // operators' password hashes, and the tools that write into it keep the file's mode. Throws
    // std::filesystem::filesystem_error when it cannot be made.
    void createTemporary() const;
    // Throws DatabaseAdminError with the box's text for a backup that failed: the chosen file, the
    // folder's problem (FolderWriteProblem, the backup taking about `needed` bytes) or else the
    // advice to check the database, and the detail (the database's or the tool's own words).
    [[noreturn]] void fail(const std::string& detail, std::uint64_t needed) const;

private:
    std::string chosen_;
    std::filesystem::path folder_;
    std::filesystem::path temporary_;
    RunLock lock_;
};

}  // namespace orvex::client
