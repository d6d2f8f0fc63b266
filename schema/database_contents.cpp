#include "schema/database_contents.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "schema/database_schema.h"

namespace orvex::schema {
namespace {

// The rows the schema and the installer write themselves (the schema's fingerprint, the count
// of session endings, the product's version): they say nothing of whether anybody used the
// database.
bool isBookkeeping(const std::string& table) {
    for (const char* own : {kSchemaVersionTable, "sm_session_epoch", "sm_product_version"})
        if (codepage::equalsIgnoreCase(table, own)) return true;
    return false;
}

struct Table {
    std::string quotedName;  // as a statement names it
    std::string name;  // as the catalog holds it
};

std::vector<Table> tablesOf(ado::Connection& connection) {
    const bool sqlite = connection.dialect() == ado::Dialect::SQLite;
    const auto rows = connection.queryRaw(
        sqlite ? "select '\"'||replace(name,'\"','\"\"')||'\"', name from sqlite_master "
                 "where type='table' and name not like 'sqlite_%'"
               : "select quote_ident(schemaname)||'.'||quote_ident(tablename), tablename from pg_tables "
                 "where schemaname not in ('pg_catalog','information_schema')");
    std::vector<Table> tables;
    for (rows->first(); !rows->eof(); rows->next())
        tables.push_back({rows->value(std::size_t{0}).toText(), rows->value(std::size_t{1}).toText()});
    return tables;
}

bool holdsRow(ado::Connection& connection, const Table& table) {
    return connection.queryRaw("select count(*) from (select 1 from " + table.quotedName + " limit 1) t")
               ->value(std::size_t{0})
               .toInt64() > 0;
}

bool anyRow(ado::Connection& connection, const std::vector<Table>& tables) {
    for (const Table& table : tables)
        if (!isBookkeeping(table.name) && holdsRow(connection, table)) return true;
    return false;
}

// Opens the database; false when the server says there is no such database.
bool openExisting(ado::Connection& connection, const ado::ConnectionString& parsed) {
    if (codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite")) {
        std::error_code error;
        const auto type = std::filesystem::symlink_status(parsed.value("Data Source"), error).type();
        if (type == std::filesystem::file_type::not_found) return false;
        connection.open();
        return true;
    }
    try {
        connection.open();
    } catch (const ado::AdoError& e) {
        const std::string text = e.what();
        if (text.find("database \"") != std::string::npos && text.find("does not exist") != std::string::npos) return false;
        throw;
    }
    return true;
}

}  // namespace

DatabaseContents readDatabaseContents(const std::string& connectionString) {
    const auto parsed = ado::ConnectionString::parse(connectionString);
    DatabaseContents found;
    {
        ado::Connection connection(connectionString);
        found.exists = openExisting(connection, parsed);
        if (found.exists) {
            const std::vector<Table> tables = tablesOf(connection);
            found.hasTables = !tables.empty();
            found.hasRows = anyRow(connection, tables);
            for (const Table& table : tables) {
                if (!codepage::equalsIgnoreCase(table.name, "sm_opr")) continue;
                found.hasOperatorsTable = true;
                found.hasOperators = holdsRow(connection, table);
                found.hasAdmin = connection.queryRaw("select count(*) from " + table.quotedName + " where code='admin'")
                                     ->value(std::size_t{0})
                                     .toInt64() > 0;
            }
            connection.close();
        }
    }
    ado::ConnectionPool::instance().clear();
    return found;
}

bool emptyUnfinishedDatabase(const std::string& connectionString) {
    bool emptied = false;
    {
        ado::Connection connection(connectionString);
        connection.open();
        const bool sqlite = connection.dialect() == ado::Dialect::SQLite;
        connection.beginTrans();
        const std::vector<Table> tables = tablesOf(connection);
        // Locked before they are counted: no row can be written between the count and the drop.
        // (An SQLite transaction that read cannot write once another has written since.)
        if (!sqlite)
            for (const Table& table : tables) connection.executeRaw("lock table " + table.quotedName + " in access exclusive mode");
        if (!anyRow(connection, tables)) {
            if (sqlite) {
                for (const Table& table : tables) connection.executeRaw("drop table if exists " + table.quotedName);
            } else {
                connection.executeRaw("drop owned by current_user");
            }
            emptied = true;
        }
        if (emptied) connection.commitTrans();
        else connection.rollbackTrans();
        connection.close();
    }
    ado::ConnectionPool::instance().clear();
    return emptied;
}

}  // namespace orvex::schema
