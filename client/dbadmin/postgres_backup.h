#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/dbadmin/database_admin.h"
#include "client/dbadmin/tool_process.h"

// Backup and restore of the network edition's database, a PostgreSQL database, with the
// server's own tools: pg_dump in its custom format, pg_restore. They run as programs with
// argument lists; the password goes to them in their environment (PGPASSWORD), never on a
// command line. Main thread only.
namespace orvex::client {

// The arguments that point a PostgreSQL tool at the database of the connection string (host,
// port, user, the database as a connection text so no name is read as an option), and the
// password for its environment ("" for none).
struct PostgresToolTarget {
    std::vector<std::string> arguments;
    std::string password;
};
PostgresToolTarget postgresToolTarget(const std::string& connectionString);

// Dumps the database into backupFile through a temporary file beside it, which pg_restore must
// be able to list before it takes the name; the folder is held for the backup (BackupFolder).
// Throws DatabaseAdminError with the text of the failure box (the tool's error output as its
// detail); no file is left under the name then (an earlier file of that name stays).
void BackupPostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait);

// Throws BackupFileError unless pg_restore reads the file as a backup holding every table each
// version of the system has held (RequireSystemTables).
void CheckPostgresBackup(const std::string& backupFile, const WaitHook& wait);

// Checks the file, then in ONE transaction on a session of its own: ends every other session of
// the database (the client's own idle ones first, a host's idle reader sessions too), runs the
// script pg_restore writes for the backup (pg_restore --clean --if-exists --no-owner
// --no-privileges --file=-: its objects become the user's, whoever owned them), brings the
// schema to this version (schema::upgradeInTransaction: a backup of an older version gets the
// tables, columns and indexes added since, its rows kept, and the roles' rights), empties the
// system's tables the backup did not hold, and commits. The database is either wholly the
// upgraded backup or as it was, whenever this program or pg_restore stops. Progress: after each
// table's rows (of the backup's tables and one step more), and the whole before the commit.
// One restore at a time per database: while another holds the database's restore lock this one
// throws RestoreUnderWayError, before it touches anything. Throws BackupFileError for a file it
// cannot take, otherwise DatabaseAdminError whose message says first, in Chinese, which step
// failed and what it means for the database.
void RestorePostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait,
                             const CopyProgress& progress = {});

}  // namespace orvex::client
