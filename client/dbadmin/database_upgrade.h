#pragma once

#include <functional>
#include <string>

#include "client/dbadmin/database_admin.h"

// The move of the single-user database (SQLite) into a new PostgreSQL database on this
// machine's server. Main thread only.
namespace orvex::client {

// True when a PostgreSQL server answers on this machine: on its local socket, or on localhost.
bool LocalPostgresAnswers();

// Logs in with the connection string (which names no database: the server's maintenance
// database "postgres" is used) and returns the server that session reached, as "Data Source"
// holds it: "host:port", the host being a socket folder for a local socket. Throws
// DatabaseAdminError with the server's text.
std::string TestPostgresLogin(const std::string& connectionString);

// Makes the database the connection string names ready to take the copy: a database that does
// not exist, or holds no table, gets the system's tables as orvex-initdb makes them; one that
// holds the operators' table and no row in any table of the system but the product's own lists
// (left by earlier upgrades that failed, perhaps of an older version) is brought to this version's schema
// (schema::upgradeDatabase) and used. Either way it then holds every table of this version whose
// rows the copy carries (schema::tablesOfThisVersion). Anything else is refused with
// DatabaseAdminError, and nothing is changed.
void PrepareUpgradeDatabase(const std::string& connectionString);

// Copies every table of the source (but those this version's tables leave to the target, such as
// its record of the schema's version: schema::tablesOfThisVersion) into the same table
// of the target in ONE transaction on the target, with the same rids, then moves each identity
// sequence past the largest rid and adds the values of the fixed dictionary lists the copy lacks.
// Progress: `tables` after each table, `records` after each record. Throws DatabaseAdminError
// after rolling back: the target's tables are then as they were before the copy. A source whose
// dossier types break the target's key (schema::dossierTypeTwins) is refused with that text
// before anything is copied; so is a table or column the target lacks in either letter case (the
// names are those of the target's catalogue, see UpgradeTableMap). A row the target cannot hold is
// refused in Chinese naming its table, rid and, where it can be told, column.
void CopyDatabaseTables(const std::string& sourceConnection, const std::string& targetConnection,
                        const CopyProgress& tables, const CopyProgress& records);

}  // namespace orvex::client
