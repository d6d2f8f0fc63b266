#pragma once

#include <string>

// What a database holds, as an installation run must know it before it may make the database
// anew: judged on the database itself, never on a file beside it. Any thread.
namespace orvex::schema {

struct DatabaseContents {
    bool exists = false;  // the SQLite file, or the PostgreSQL database, is there
    bool hasTables = false;  // it holds at least one table
    // A table holds a row the schema did not write itself (its version, its count of session
    // endings): an operator, a seed row, anything a user or a restore put there.
    bool hasRows = false;
    bool hasOperatorsTable = false;  // it holds the system's operators' table, sm_opr
    bool hasOperators = false;  // sm_opr holds a row
    bool hasAdmin = false;  // the super user admin stands in sm_opr
};

// Reads what the database holds, every table of every schema counted (a table of another program
// too). A database that is absent is `exists == false`; every other failure to read it (the server
// down, a table the user may not read, a damaged file) throws ado::AdoError or SchemaError, so a
// caller that cannot judge the database never takes it for an empty one.
DatabaseContents readDatabaseContents(const std::string& connectionString);

// Takes every table out of a database that holds tables but no row (hasTables && !hasRows: made
// and never finished), so that it can be made anew. The check and the removal are one
// transaction, every table locked first, so a row written meanwhile keeps the database: false,
// nothing changed, when a row stands. On PostgreSQL the removal is everything the connection's
// user owns in the database (its tables, the session check's functions); on SQLite every table.
// Database failures throw.
bool emptyUnfinishedDatabase(const std::string& connectionString);

}  // namespace orvex::schema
