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

// Dumps the system's tables of the database (with their keys, indexes and sequences, without
// rights; nothing else the database holds) into backupFile through a temporary file beside it,
// made for the owner alone (it holds the operators' password hashes), which pg_restore must be
// able to list before it takes the name; the folder is held for the backup (BackupFolder).
// Throws DatabaseAdminError with the text of the failure box (the tool's error output as its
// detail); no file is left under the name then (an earlier file of that name stays).
void BackupPostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait);

// Throws BackupFileError unless the file is a backup this program restores: pg_restore reads it;
// its table of contents holds, in schema public, every table each version of the system has held
// (RequireSystemTables) and nothing but the system's own objects (RefuseForeignObjects names the
// rest: views, functions, triggers, schemas, large objects, ...); each definition it carries is
// the one plain statement of its kind (a statement added to one is named); the text of its rows
// holds nothing but COPYs into the system's tables and columns and the values of their sequences
// (ReadRestoreScript); and no newer version of the product made it (RequireNotNewerVersion).
void CheckPostgresBackup(const std::string& backupFile, const WaitHook& wait);

// Checks the file (CheckPostgresBackup, before anything changes), then in ONE transaction on a
// session of its own: refuses, naming them with what to do, objects another hand made on the
// system's tables (a view over sm_opr), which would keep them from being dropped; ends every
// other session of the database (the client's own idle ones first, a host's idle reader sessions
// too); drops the system's tables and makes them again with the schema's own scripts
// (schema::upgradeInTransaction: this version's tables, indexes, functions, the product's lists,
// the roles' rights); copies the backup's rows into them through COPY, naming the tables and
// columns itself (a backup of an older version lacks columns added since, which take their
// defaults), and sets their sequences; installs the product's lists; and commits. Nothing the
// file holds is ever run as a statement. The database is either wholly the restored backup or as
// it was, whenever this program or pg_restore stops. Progress: after each table's rows (of the
// backup's tables and one step more), and the whole before the commit.
// One restore at a time per database: while another holds the database's restore lock this one
// throws RestoreUnderWayError, before it touches anything. Throws BackupFileError for a file it
// cannot take, otherwise DatabaseAdminError whose message says first, in Chinese, which step
// failed and what it means for the database.
void RestorePostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait,
                             const CopyProgress& progress = {});

}  // namespace orvex::client
