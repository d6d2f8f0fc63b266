#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ado/connection.h"

// Creating a new, empty database of the system.
namespace orvex::schema {

class SchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SQLSTATE with which a PostgreSQL database refuses a session check that finds no live
// session (public.sm_session_refused(), which grantReaderRights makes).
inline constexpr char kSessionRefusedState[] = "OV401";

// Creates every table of the system in the database the connection string names, in one
// transaction. An SQLite file is created when absent; a PostgreSQL database is created when
// absent (the user needs the right to create databases). A database that already holds tables
// is refused with SchemaError and left alone; database failures throw ado::AdoError. On
// PostgreSQL the user also needs the right to create roles: the role "<user>_reader" (with the
// user's password), which clients' own queries use, is made when absent and may read every table
// but sm_session and sm_opr.passwd; so is the login role "<user>_admin" (see grantReaderRights).
void createDatabase(const std::string& connectionString);

// On PostgreSQL, makes the role "<user>_reader" of the connection string's user when absent and
// gives it the connection string's password (the servers log it in with that password; the user
// needs the right to create roles), then gives it exactly the rights
// clients' own queries have (SELECT on every table of the system but sm_session, on sm_opr without
// passwd) and takes every other right on the schema's tables from it, including rights granted in
// advance on tables made later; it (re)makes the session check the reader may run,
// public.sm_session_check(token hash, oldest last use), the refusal the session checks raise,
// public.sm_session_refused(), and the count of session endings the
// servers read instead of looking a session up while it stands (public.sm_session_epoch, which
// the reader may read, and the triggers on sm_session and sm_opr that move it at the commit of
// every change that could end a session), setting the count past every value it had before, as
// a restore may bring an older one back. The role logs in no more itself: its seats
// "<user>_reader_1" and on do, each a login role of one session with the role's rights (see
// ado::ReaderSeats), made here (or given the user's password again). createDatabase does this
// itself; a database made earlier gets it again here.
// It does the same for the login role "<user>_admin", through which the super user's own commands
// run (Dbaccess): made when absent, given the user's password, a member of no role, and granted
// exactly SELECT, INSERT, UPDATE and DELETE on the system's tables (on sm_opr without passwd,
// nothing on sm_session), every other right taken back; it owns nothing and may create nothing in
// the schema. A role that still holds more (it owns an object) fails with SchemaError.
// Nothing happens on SQLite. Database failures throw ado::AdoError.
void grantReaderRights(const std::string& connectionString);

// On PostgreSQL, makes the roles "<user>_reader" and "<user>_admin" when absent, gives them the
// connection string's password and makes the user a member of them, so that the user may end
// their sessions.
// The connection string may name any database of the server (roles belong to the whole server).
// Nothing happens on SQLite. Throws ado::AdoError, or SchemaError when the role cannot be set.
void prepareReaderRole(const std::string& connectionString);

// Brings a database that already holds the system's tables to this version of the schema, in one
// transaction: every table, column and index the schema's scripts declare and the database lacks
// is added, nothing is dropped or rewritten, and the schema's version is recorded in the
// database (sm_schema_version). What is missing is read from the scripts themselves, so a table
// or column added to them reaches older databases with no step of its own. Running it again adds
// nothing. The product's fixed lists (fixed_lists.h) are installed as declared in the same
// transaction. On PostgreSQL the reader's and the administrator's rights are then set as by
// grantReaderRights, in the same transaction, so new tables are covered. Returns what was added,
// in the words the installer shows ("新增数据表 sm_x", "新增字段 sm_x.y", "新增索引 sm_x_ak", and
// installFixedLists' changes), empty when the database was current. A column
// the database cannot add to a table that holds rows (or an index its rows break) fails with the
// database's text and changes nothing; only the dossier types' key (sm_datadic_desc_type_ak),
// which a type stored in two letter cases breaks, is then left out and tried by the next upgrade:
// everything else is added, the version is not recorded (the database is not at it yet), and
// leftOut, when given, gets one text for the user naming the key, its table, the names that break
// it and what to do (dossierTypeTwins).
std::vector<std::string> upgradeDatabase(const std::string& connectionString,
                                         std::vector<std::string>* leftOut = nullptr);

// upgradeDatabase's work inside the caller's open transaction on the connection, so that it
// stands or falls with what the caller does in that transaction (a restore's rows): the same
// additions, fixed lists, version record and, on PostgreSQL, the reader's and the administrator's
// rights, whose roles must be there already (prepareReaderRole). Throws as upgradeDatabase; the
// caller rolls back.
std::vector<std::string> upgradeInTransaction(ado::Connection& connection, std::vector<std::string>* leftOut = nullptr);

// The dossier types (sm_datadic_desc rows of "案卷分类") that the database holds in spellings
// differing only in the letter case of A to Z, which the types' key takes as one name: a text for
// the user naming the table and each type's spellings and saying what to do; "" when there are
// none. Database failures throw ado::AdoError.
std::string dossierTypeTwins(ado::Connection& connection);

// What keeps a database from being the one its record of the schema's version says: when it
// records this build's version (sm_schema_version) yet lacks a table, column or index the scripts
// declare, a step that changes the structure did not finish (a restore or an upgrade stopped by an
// older program, a hand's change): a text for the user naming what it lacks and what to do.
// "" when it holds all of them, or records another version or none (an upgrade then brings it to
// this one). Reads only: an SQLite file is opened read-only. Database failures throw
// ado::AdoError.
std::string structureProblem(const std::string& connectionString);

// The table that records the schema's version; made by code, so it is none of systemTableNames().
inline constexpr const char* kSchemaVersionTable = "sm_schema_version";

// The table in which the installation records the newest version of the product that installed or
// upgraded the database (one row: id 1 and the version); made by code, so it is none of
// systemTableNames().
inline constexpr const char* kProductVersionTable = "sm_product_version";

// Makes kProductVersionTable, empty, when the database lacks it; either database. Database
// failures throw ado::AdoError.
void createProductVersionTable(ado::Connection& connection);

// A table a database of this version may hold, and whether a move of the database into a new one
// (the upgrade to PostgreSQL) carries its rows.
struct VersionTable {
    std::string name;  // lower case
    bool carried;  // its rows go to the new database; false: the new database makes its own
};

// Every table a database of this version may hold, the one list a move of the database follows:
// the scripts' tables and the product's version, carried; the schema's version record and
// PostgreSQL's count of session endings, which a new database makes for itself, not carried. A
// table that is none of these is no table of this version.
const std::vector<VersionTable>& tablesOfThisVersion();

// The version of the schema this build creates: a fingerprint of its scripts, which
// upgradeDatabase and createDatabase record in sm_schema_version.
std::string schemaVersion();

// The names of the system's tables, in the order the schema creates them (lower case).
const std::vector<std::string>& systemTableNames();

// The tables the schema and the installer keep their own records in (the schema's version, the
// count of session endings, the product's version): the system's, yet none of systemTableNames().
const std::vector<std::string>& bookkeepingTableNames();

// Every object the system makes in its database, by kind (names in lower case): what a restore may
// find in a backup beside the rows, and nothing else. Tables: systemTableNames() and
// bookkeepingTableNames(), each with its columns; indexes and operators as the scripts declare
// them; functions and triggers as the scripts and the session checks (grantReaderRights) make them.
struct SystemObjects {
    std::map<std::string, std::set<std::string>> columns;  // each table and its columns
    std::set<std::string> indexes;
    std::set<std::string> functions;
    std::set<std::string> triggers;
    std::set<std::string> operators;
};
const SystemObjects& systemObjects();

// The tables every version of the system that writes backups has held (lower case): a file that
// lacks one of them is no backup of the system. A table the scripts add later is not listed
// here, so that a backup of an older version, which lacks it, is still taken (its restore adds
// the table, empty).
const std::vector<std::string>& tablesOfEveryVersion();

}  // namespace orvex::schema
