#pragma once

#include <functional>
#include <stdexcept>

// What the database dialogs' steps share: the failure they report and how they tell progress.
namespace orvex::client {

// A backup, restore or upgrade step that failed; the message is shown to the administrator as
// it is (the database's or the tool's own text where there is one).
class DatabaseAdminError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A backup file a restore cannot take: not readable as a backup, or not one of this system.
class BackupFileError : public DatabaseAdminError {
public:
    using DatabaseAdminError::DatabaseAdminError;
};

// A folder that cannot take the files of a step (missing, not writable, its disk full); the
// message says why and what to do.
class FolderError : public DatabaseAdminError {
public:
    using DatabaseAdminError::DatabaseAdminError;
};

// A restore refused because another restore of the same database is under way, which it leaves
// alone; the database is not touched.
class RestoreUnderWayError : public DatabaseAdminError {
public:
    using DatabaseAdminError::DatabaseAdminError;
};

// The operators' table, without which nobody signs in: a file that lacks it is no backup of this
// system. Any other table a backup of an older version lacks is added by the restore's upgrade.
inline constexpr const char* kOperatorsTable = "sm_opr";

// Called between the steps of a long copy with what is done of the total (pages, records); the
// dialogs move their progress bars and let the message loop run in it.
using CopyProgress = std::function<void(long long done, long long total)>;

}  // namespace orvex::client
