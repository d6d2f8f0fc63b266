#pragma once

#include <string>
#include <vector>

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
    // Everything the database holds that this system does not make (another program's schema,
    // table, view, function, type, extension, large object, ...), each named as "kind name"
    // ("视图 ledger.v_open"), at most kForeignObjectsNamed of them; empty when it holds only the
    // system's own objects (and what belongs to them: indexes, triggers, sequences of its tables).
    std::vector<std::string> foreignObjects;
    bool moreForeignObjects = false;  // more than those named
};

inline constexpr std::size_t kForeignObjectsNamed = 12;

// Reads what the database holds, every object of every schema judged (another program's too). A
// database that is absent is `exists == false`; every other failure to read it (the server down,
// a table the user may not read, a damaged file) throws ado::AdoError or SchemaError, so a caller
// that cannot judge the database never takes it for an empty one.
DatabaseContents readDatabaseContents(const std::string& connectionString);

// Makes a database that holds the system's own objects and nothing else, and no row, ready to be
// made anew: the system's tables, functions and operator are dropped, each by name, and nothing
// else. The check and the removal are one transaction, the system's tables locked first, so a row
// written meanwhile keeps the database: false, nothing changed, when a row stands. An object of
// another program found there throws SchemaError naming it, nothing changed; so does an object of
// the system that depends on something else's. Database failures throw.
bool emptyUnfinishedDatabase(const std::string& connectionString);

// The version of the product that last installed or upgraded the database (sm_product_version);
// "" when it records none. Reads only. Database failures throw.
std::string readProductVersion(const std::string& connectionString);

// True when the dotted version `a` ("1.10.2") is newer than `b`, compared number by number (a
// missing number is 0).
bool versionIsNewer(const std::string& a, const std::string& b);

}  // namespace orvex::schema
