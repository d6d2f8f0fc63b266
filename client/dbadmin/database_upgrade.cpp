#include "client/dbadmin/database_upgrade.h"

#include <libpq-fe.h>

#include <memory>
#include <string_view>
#include <vector>

#include "client/dbadmin/upgrade_table_map.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"

namespace orvex::client {
namespace {

bool answers(const std::string& host) {
    const char* keys[] = {"host", "connect_timeout", nullptr};
    const char* values[] = {host.c_str(), "5", nullptr};
    // A server that refuses new sessions for now is still a server on this machine.
    const PGPing answer = PQpingParams(keys, values, 0);
    return answer == PQPING_OK || answer == PQPING_REJECT;
}

template <typename Step>
auto databaseStep(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const ado::AdoError& e) {
        throw DatabaseAdminError(e.what());
    } catch (const schema::SchemaError& e) {
        throw DatabaseAdminError(e.what());
    } catch (const RecordsetError& e) {
        // A value the reader cannot hold ends the step with its words, never past the dialog.
        throw DatabaseAdminError(e.what());
    }
}

// The rows of the table that are the users': all of them, but for the dictionaries' tables, which
// an earlier attempt's preparation (schema::upgradeDatabase) gave the product's own lists.
long long usersRows(ado::Connection& target, const std::string& table) {
    const char* listColumn = table == "sm_datadic" ? "name" : table == "sm_datadic_desc" ? "datadictype" : nullptr;
    if (!listColumn) return target.queryRaw("select count(*) from " + quotedName(table))->value(std::size_t{0}).toInt64();
    std::string listed;
    ado::Parameters names;
    for (const schema::FixedList& list : schema::fixedLists()) {
        const std::string name = "H_list" + std::to_string(names.size());
        listed += (listed.empty() ? ":" : ",:") + name;
        names.emplace_back(name, Variant(list.dictionary));
    }
    return target.query("select count(*) from " + quotedName(table) + " where " + listColumn + " not in (" + listed + ")", names)
        ->value(std::size_t{0})
        .toInt64();
}

// True when the database holds the operators' table and no table of the system it holds has a
// row of the users': left by an earlier upgrade that failed, perhaps by an older version lacking
// later tables, however many attempts failed before.
bool holdsEmptySystemTables(ado::Connection& target) {
    bool operators = false;
    for (const std::string& table : schema::systemTableNames()) {
        const auto found = target.query(
            "select count(*) from information_schema.tables where table_schema = current_schema() and table_name = :H_table",
            {{"H_table", Variant(table)}});
        if (found->value(std::size_t{0}).toInt64() != 1) continue;
        operators = operators || table == kOperatorsTable;
        if (usersRows(target, table) != 0) return false;
    }
    return operators;
}

// True when this version's tables name the table as one whose rows the target makes for itself
// (its record of the schema's version, which the source may not be at yet).
bool leftToTheTarget(const std::string& table) {
    for (const schema::VersionTable& declared : schema::tablesOfThisVersion())
        if (!declared.carried && codepage::equalsIgnoreCase(table, declared.name)) return true;
    return false;
}

// The source's tables in the order they were made, but those the target makes for itself. A table
// this version does not declare stays in the list: the target, made with exactly this version's
// tables, has no place for it, and the copy refuses it by name before anything is copied.
std::vector<std::string> copiedTables(ado::Connection& source) {
    const auto listed =
        source.queryRaw("select name from sqlite_master where type='table' and name not like 'sqlite_%' order by rowid");
    std::vector<std::string> names;
    for (listed->first(); !listed->eof(); listed->next())
        if (const std::string name = listed->value(std::size_t{0}).toText(); !leftToTheTarget(name))
            names.push_back(name);
    return names;
}

std::vector<std::string> sourceColumns(ado::Connection& source, const std::string& table) {
    const auto listed = source.query("select name from pragma_table_info(:H_table) order by cid", {{"H_table", Variant(table)}});
    std::vector<std::string> names;
    for (listed->first(); !listed->eof(); listed->next()) names.push_back(listed->value(std::size_t{0}).toText());
    return names;
}

// Empties the target's table and gives it every row of the source's, with the same rids; then its
// identity draws past the largest of them.
void copyTable(ado::Connection& source, ado::Connection& target, const UpgradeTableMap& map, const CopyProgress& records) {
    std::shared_ptr<Recordset> rows;
    try {
        rows = source.queryRaw("select * from " + quotedName(map.sourceTable()));
    } catch (const RecordsetError& e) {
        map.refuseUnreadable(source, e.what());
    }
    const std::string quotedTable = quotedName(map.targetTable());
    std::string fieldList, parameterList;
    std::vector<std::size_t> fieldOf;
    ado::Parameters parameters;
    int rid = -1;
    for (std::size_t i = 0; i < map.columns().size(); ++i) {
        const UpgradeColumn& column = map.columns()[i];
        if (column.target == "rid") rid = static_cast<int>(i);
        fieldOf.push_back(rows->fieldIndex(column.source));
        fieldList += (i ? "," : "") + quotedName(column.target);
        // Parameters are named by position: a source's names may differ only in letter case.
        parameterList += (i ? ",:H_" : ":H_") + std::to_string(i);
        parameters.emplace_back("H_" + std::to_string(i), Variant());
    }
    const long long count = static_cast<long long>(rows->recordCount());
    if (records) records(0, count);
    target.executeRaw("delete from " + quotedTable);
    const std::string insert = "insert into " + quotedTable + " (" + fieldList + " ) values(" + parameterList + " ) ";
    long long done = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        const Variant ridValue = rid >= 0 ? rows->value(fieldOf[static_cast<std::size_t>(rid)]) : Variant();
        for (std::size_t i = 0; i < parameters.size(); ++i)
            parameters[i].second = map.targetValue(i, rows->value(fieldOf[i]), ridValue);
        try {
            target.execute(insert, parameters);
        } catch (const ado::AdoError& e) {
            std::vector<Variant> values;
            for (const auto& parameter : parameters) values.push_back(parameter.second);
            throw DatabaseAdminError(map.refusedRowText(values, ridValue, e.what()));
        }
        if (records) records(++done, count);
    }
    // Identity columns take the copied rids as given; the next insert must draw past them.
    if (rid >= 0)
        target.query("select setval(pg_get_serial_sequence(:H_table, 'rid'), coalesce((select max(rid) from " + quotedTable +
                         "), 0) + 1, false)",
                     {{"H_table", Variant(quotedTable)}});
}

// What the refusals of the upgrade end with: nothing has changed.
const char* const kNothingChanged = "没有建立数据库, 也没有复制任何数据, 数据库仍是原来的SQLite数据库。";

// Refuses, before anything is made, a login that lacks a right the upgrade needs: to make roles
// (the reader's and the administrator's of the new database), and to make the database when the
// server has none of that name. Each refusal names the right, the login and what to do.
void requireUpgradeRights(const std::string& connectionString) {
    ado::ConnectionString maintenance = ado::ConnectionString::parse(connectionString);
    const std::string database = ado::postgresLogin(maintenance).database;
    maintenance.setValue("Initial Catalog", "postgres");
    ado::Connection server(maintenance.toString());
    server.open();
    const auto rights = server.query(
        "select current_user as login, case when rolsuper or rolcreaterole then 1 else 0 end as roles, case when "
        "rolsuper or rolcreatedb then 1 else 0 end as databases, (select count(*) from pg_database where datname = "
        ":H_database) as present from pg_roles where rolname = current_user",
        {{"H_database", Variant(database)}});
    const std::string login = rights->value("login").toText();
    if (rights->value("roles").toInt32() == 0)
        throw DatabaseAdminError("PostgreSQL的登录用户" + login + "没有建立角色的权限(CREATEROLE): 升级要为新数据库建立客户查询和"
                                 "管理命令使用的角色" + ado::clientReaderName(login) + "和" + ado::clientAdminName(login) +
                                 "。请由PostgreSQL的超级用户执行 ALTER ROLE " + quotedName(login) +
                                 " CREATEROLE, 或者换用有这个权限的登录用户, 然后再升级数据库。" + kNothingChanged);
    if (rights->value("present").toInt64() == 0 && rights->value("databases").toInt32() == 0)
        throw DatabaseAdminError("PostgreSQL的登录用户" + login + "没有建立数据库的权限(CREATEDB): 升级要在PostgreSQL中建立新的数据库" +
                                 database + "。请由PostgreSQL的超级用户执行 ALTER ROLE " + quotedName(login) +
                                 " CREATEDB(或者建立一个属于" + login + "的空数据库" + database +
                                 "), 然后再升级数据库。" + kNothingChanged);
}

}  // namespace

bool LocalPostgresAnswers() { return answers(ado::localPostgresSocketFolder()) || answers("localhost"); }

std::string TestPostgresLogin(const std::string& connectionString) {
    return databaseStep([&] {
        ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
        const ado::PostgresLogin login = ado::postgresLogin(parsed);
        // Its own libpq session, for the server libpq chose: PGHOST and PGPORT may have led it
        // to one that a later start without them would not find.
        std::vector<const char*> keys{"host", "dbname", "connect_timeout", "application_name"};
        std::vector<const char*> values{login.host.c_str(), "postgres", "10", "orvex"};
        if (!login.port.empty()) keys.push_back("port"), values.push_back(login.port.c_str());
        if (!login.user.empty()) keys.push_back("user"), values.push_back(login.user.c_str());
        if (!login.password.empty()) keys.push_back("password"), values.push_back(login.password.c_str());
        keys.push_back(nullptr);
        values.push_back(nullptr);
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keys.data(), values.data(), 0),
                                                               &PQfinish);
        if (!connection) throw DatabaseAdminError("out of memory while connecting to the database server");
        if (PQstatus(connection.get()) != CONNECTION_OK) throw DatabaseAdminError(PQerrorMessage(connection.get()));
        const std::string host = PQhost(connection.get());
        const std::string port = PQport(connection.get());
        // An IPv6 address keeps its colons inside brackets, as "Data Source" reads them.
        const std::string server = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        return port.empty() ? server : server + ":" + port;
    });
}

void PrepareUpgradeDatabase(const std::string& connectionString) {
    databaseStep([&] {
        requireUpgradeRights(connectionString);
        bool made = true;
        try {
            schema::createDatabase(connectionString);
        } catch (const schema::SchemaError&) {
            made = false;  // a database that holds tables already
        }
        ado::Connection target(connectionString);
        target.open();
        if (!made) {
            if (!holdsEmptySystemTables(target))
                throw DatabaseAdminError("PostgreSQL中已有数据库" +
                                         ado::postgresLogin(ado::ConnectionString::parse(connectionString)).database +
                                         "，其中已有数据，不能用于升级");
            // Left by an earlier attempt, perhaps of an older version: it gets the tables and
            // columns added since, and its reader the rights decided now, not those it had.
            schema::upgradeDatabase(connectionString);
        }
        // Every table of this version whose rows the copy carries stands in the target, the
        // scripts' tables and those made by code beside them.
        schema::createProductVersionTable(target);
    });
}

void CopyDatabaseTables(const std::string& sourceConnection, const std::string& targetConnection,
                        const CopyProgress& tables, const CopyProgress& records) {
    databaseStep([&] {
        ado::Connection source(sourceConnection);
        ado::Connection target(targetConnection);
        source.open();
        target.open();
        const std::vector<std::string> names = copiedTables(source);
        if (tables) tables(0, static_cast<long long>(names.size()));
        // The target's key takes a dossier type's spellings in two letter cases as one name: such
        // twins are named before anything is copied, with what to do.
        if (const std::string twins = schema::dossierTypeTwins(source); !twins.empty()) throw DatabaseAdminError(twins);
        // Every table and column is given its place in the target before anything is copied, so a
        // source the target cannot take is named before the long copy, not after it.
        std::vector<UpgradeTableMap> maps;
        const std::vector<std::string> targetTables = UpgradeTableMap::TargetTables(target);
        for (const std::string& table : names) maps.emplace_back(target, targetTables, table, sourceColumns(source, table));

        target.beginTrans();
        try {
            long long copied = 0;
            for (const UpgradeTableMap& map : maps) {
                copyTable(source, target, map, records);
                if (tables) tables(++copied, static_cast<long long>(names.size()));
            }
            // A database made before the product declared its lists as they are gets them here.
            schema::installFixedLists(target);
            target.commitTrans();
        } catch (...) {
            target.rollbackTrans();
            throw;
        }
    });
}

}  // namespace orvex::client
