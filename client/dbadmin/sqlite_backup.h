#pragma once

#include <string>

#include "client/dbadmin/database_admin.h"

// Backup and restore of the single-user database, an SQLite file: the backup with SQLite's online
// backup (pages are copied from a consistent snapshot even while the in-process server uses the
// file; a plain copy of a live WAL database may miss what is still in its log), the restore by
// copying the backup's rows into a database the schema makes. Main thread only.
namespace orvex::client {

// Copies the database into backupFile (replacing it) through a temporary file beside it, made
// for the owner alone (it holds the operators' password hashes), which is checked (integrity) and
// only then renamed to the name; the folder is held for the backup (BackupFolder). Progress
// counts pages. Throws DatabaseAdminError with the text of the failure box and leaves no file
// under the name on any failure; an earlier file of that name stays then.
void BackupSqliteDatabase(const std::string& databaseFile, const std::string& backupFile, const CopyProgress& progress);

// Throws DatabaseAdminError (BackupFileError for what the file holds) unless the file, opened
// read-only, is an intact SQLite database holding every table each version of the system has
// held (RequireSystemTables), nothing but the system's tables and their indexes (no trigger, view
// or other table: RefuseForeignObjects names them), no column the system's tables lack, and was
// made by no newer version of the product (RequireNotNewerVersion).
void CheckSqliteBackup(const std::string& backupFile);

// Replaces the content of the database with the backup's rows: the backup is checked
// (CheckSqliteBackup) before anything is written; a new database is made by the schema's own
// scripts in a temporary file beside the database, the rows of the system's tables are copied into
// it value for value (the backup's definitions are never used, nothing of it runs; a backup of an
// older version lacks columns added since, which take their defaults) with the installation's
// record of the product's version, the product's lists are installed (schema::upgradeDatabase),
// and then its pages replace the database's in one transaction, so the database is either wholly
// the restored backup or untouched. Progress counts tables, then pages. One restore at a time per
// database (RunLock beside it: a second throws RestoreUnderWayError); a dead restore's copies
// beside it are removed first. Throws FolderError when the database's folder cannot take the copy,
// otherwise DatabaseAdminError.
void RestoreSqliteDatabase(const std::string& backupFile, const std::string& databaseFile, const CopyProgress& progress);

}  // namespace orvex::client
