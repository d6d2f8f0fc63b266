#pragma once

#include <string>

#include "client/dbadmin/database_admin.h"

// Backup and restore of the single-user database, an SQLite file, with SQLite's online backup:
// pages are copied from a consistent snapshot even while the in-process server uses the file
// (a plain copy of a live WAL database may miss what is still in its log). Main thread only.
namespace orvex::client {

// Copies the database into backupFile (replacing it) through a temporary file beside it, which
// is checked (integrity and the system's tables) and only then renamed to the name; the folder is
// held for the backup (BackupFolder). Progress counts pages. Throws DatabaseAdminError with the
// text of the failure box and leaves no file under the name on any failure; an earlier file of
// that name stays then.
void BackupSqliteDatabase(const std::string& databaseFile, const std::string& backupFile, const CopyProgress& progress);

// Throws DatabaseAdminError unless the file is an intact SQLite database holding every table each
// version of the system has held (RequireSystemTables).
void CheckSqliteBackup(const std::string& backupFile);

// Replaces the content of the database with the backup's: the backup is first copied to a
// temporary file beside the database, checked there and brought to this version's schema
// (schema::upgradeDatabase: a backup of an older version gets the tables, columns and indexes
// added since, its rows kept), then its pages replace the database's
// in one transaction, so the database is either wholly the upgraded backup or untouched. Progress counts
// pages of each of the two copies. One restore at a time per database (RunLock beside it: a second
// throws RestoreUnderWayError); a dead restore's copies beside it are removed first. Throws
// FolderError when the database's folder cannot take the copy, otherwise DatabaseAdminError.
void RestoreSqliteDatabase(const std::string& backupFile, const std::string& databaseFile, const CopyProgress& progress);

}  // namespace orvex::client
