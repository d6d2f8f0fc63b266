#include "schema/database_contents.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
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

// The tables the schema and the installer write themselves beside the scripts' tables (the
// schema's fingerprint, the count of session endings, the product's version): their rows say
// nothing of whether anybody used the database.
constexpr const char* kBookkeepingTables[] = {kSchemaVersionTable, "sm_session_epoch", "sm_product_version"};

// The functions the schema makes on PostgreSQL (the session check, its refusal, the count of
// session endings, the integer LIKE of the notices' queries), all in the schema public, and the
// operator over the last.
constexpr const char* kOwnFunctions[] = {"sm_session_refused", "sm_session_check", "sm_session_ending",
                                         "orvex_integer_like"};
constexpr const char* kOwnOperator = "public.~~(integer,pg_catalog.text)";

bool isBookkeeping(const std::string& table) {
    for (const char* own : kBookkeepingTables)
        if (codepage::equalsIgnoreCase(table, own)) return true;
    return false;
}

bool isOwnTable(const std::string& table) {
    if (isBookkeeping(table)) return true;
    const std::string lower = codepage::asciiLower(table);
    const auto& names = systemTableNames();
    return std::find(names.begin(), names.end(), lower) != names.end();
}

// A function's full name ("public.sm_session_check(character,bigint)") is one of the system's.
bool isOwnFunction(const std::string& identity) {
    return std::any_of(std::begin(kOwnFunctions), std::end(kOwnFunctions),
                       [&](const char* own) { return identity.starts_with(std::string("public.") + own + "("); });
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

// One object the database holds on its own (not a part of another, as an index, a trigger, a
// column's sequence or a table's row type are): its kind as the catalog names it, its schema
// ("" for none) and name, and its full name as a statement names it.
struct HeldObject {
    std::string kind, schema, name, identity;
};

// Every object made in the PostgreSQL database after the cluster was made (object ids from
// 16384 on, the first a user's object gets), in every catalog that holds a database's objects,
// but those that belong to another (an auto, internal or extension dependency) and the temporary
// objects of sessions. Read from the catalogs themselves, so no kind of object can pass unseen.
std::vector<HeldObject> postgresObjects(ado::Connection& connection) {
    static const char* const catalogs[] = {
        "pg_namespace", "pg_class", "pg_proc", "pg_type", "pg_operator", "pg_collation", "pg_conversion",
        "pg_ts_config", "pg_ts_dict", "pg_ts_parser", "pg_ts_template", "pg_extension", "pg_event_trigger",
        "pg_foreign_data_wrapper", "pg_foreign_server", "pg_language", "pg_cast", "pg_opclass", "pg_opfamily",
        "pg_am", "pg_publication", "pg_statistic_ext", "pg_transform", "pg_trigger", "pg_rewrite", "pg_policy"};
    std::string made;
    for (const char* catalog : catalogs)
        made += std::string(made.empty() ? "" : " union all ") + "select '" + catalog + "'::regclass, oid from " +
                catalog + " where oid >= 16384";
    made += " union all select 'pg_largeobject'::regclass, oid from pg_largeobject_metadata where oid >= 16384";
    const auto rows = connection.queryRaw(
        "select i.type, coalesce(i.schema, ''), coalesce(i.name, ''), i.identity from (" + made +
        ") m(classid, objid) cross join lateral pg_identify_object(m.classid, m.objid, 0) i where not exists "
        "(select 1 from pg_depend d where d.classid = m.classid and d.objid = m.objid and d.deptype in ('a', 'i', "
        "'e')) and not (m.classid = 'pg_class'::regclass and exists (select 1 from pg_class c where c.oid = m.objid "
        "and c.relpersistence = 't')) and coalesce(i.schema, '') !~ '^pg_(toast_)?temp' and not (i.type = 'schema' "
        "and i.identity ~ '^pg_(toast_)?temp') order by 1, 4");
    std::vector<HeldObject> objects;
    for (rows->first(); !rows->eof(); rows->next())
        objects.push_back({rows->value(std::size_t{0}).toText(), rows->value(std::size_t{1}).toText(),
                           rows->value(std::size_t{2}).toText(), rows->value(std::size_t{3}).toText()});
    return objects;
}

// Every object of the SQLite file but SQLite's own and the indexes of its tables.
std::vector<HeldObject> sqliteObjects(ado::Connection& connection) {
    const auto rows = connection.queryRaw(
        "select type, name from sqlite_master where name not like 'sqlite_%' and type <> 'index' order by 1, 2");
    std::vector<HeldObject> objects;
    for (rows->first(); !rows->eof(); rows->next()) {
        const std::string name = rows->value(std::size_t{1}).toText();
        objects.push_back({rows->value(std::size_t{0}).toText(), "", name, name});
    }
    return objects;
}

bool isOwn(const HeldObject& object, bool sqlite) {
    if (sqlite) return object.kind == "table" && isOwnTable(object.name);
    if (object.kind == "table") return object.schema == "public" && isOwnTable(object.name);
    if (object.kind == "function") return isOwnFunction(object.identity);
    return object.kind == "operator" && object.identity == kOwnOperator;
}

// The kind of an object in the words of the installer's messages.
std::string kindInWords(const std::string& kind) {
    static const std::pair<const char*, const char*> words[] = {
        {"table", "数据表"}, {"view", "视图"}, {"materialized view", "物化视图"}, {"function", "函数"},
        {"procedure", "过程"}, {"aggregate", "聚合函数"}, {"schema", "模式"}, {"sequence", "序列"},
        {"type", "类型"}, {"composite type", "类型"}, {"foreign table", "外部表"}, {"extension", "扩展"},
        {"operator", "运算符"}, {"trigger", "触发器"}, {"large object", "大对象"}, {"event trigger", "事件触发器"}};
    for (const auto& [english, chinese] : words)
        if (kind == english) return chinese;
    return kind;
}

struct Judged {
    std::vector<HeldObject> own, foreign;
};

Judged judgeObjects(ado::Connection& connection) {
    const bool sqlite = connection.dialect() == ado::Dialect::SQLite;
    Judged judged;
    for (HeldObject& object : sqlite ? sqliteObjects(connection) : postgresObjects(connection))
        (isOwn(object, sqlite) ? judged.own : judged.foreign).push_back(std::move(object));
    return judged;
}

void nameForeign(const std::vector<HeldObject>& foreign, DatabaseContents& found) {
    found.foreignObjects.clear();
    for (const HeldObject& object : foreign) {
        if (found.foreignObjects.size() == kForeignObjectsNamed) {
            found.moreForeignObjects = true;
            break;
        }
        found.foreignObjects.push_back(kindInWords(object.kind) + " " + object.identity);
    }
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

// Drops the system's own objects the judgement found, by name: its tables (with their indexes,
// triggers and sequences), then the operator, then the functions the tables' triggers and the
// operator used. Nothing is dropped with them (no cascade): what depends on them fails the drop.
void dropOwn(ado::Connection& connection, const std::vector<HeldObject>& own) {
    const bool sqlite = connection.dialect() == ado::Dialect::SQLite;
    // PostgreSQL drops the tables in one statement, so that their references to each other do
    // not stand in the way; SQLite, whose tables are empty here, one by one.
    std::string tables;
    for (const HeldObject& object : own) {
        if (object.kind != "table") continue;
        if (sqlite) connection.executeRaw("drop table \"" + object.name + "\"");  // the system's names hold no quote
        else tables += (tables.empty() ? "" : ", ") + object.identity;
    }
    if (!tables.empty()) connection.executeRaw("drop table " + tables);
    for (const char* kind : {"operator", "function"})
        for (const HeldObject& object : own)
            if (object.kind == kind) connection.executeRaw(std::string("drop ") + kind + " " + object.identity);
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
            nameForeign(judgeObjects(connection).foreign, found);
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
        try {
            const std::vector<Table> tables = tablesOf(connection);
            // Locked before they are counted: no row can be written between the count and the
            // drop. (An SQLite transaction that read cannot write once another has written since.)
            if (!sqlite)
                for (const Table& table : tables)
                    if (isOwnTable(table.name))
                        connection.executeRaw("lock table " + table.quotedName + " in access exclusive mode");
            const Judged judged = judgeObjects(connection);
            if (!judged.foreign.empty()) {
                DatabaseContents found;
                nameForeign(judged.foreign, found);
                std::string named;
                for (const std::string& object : found.foreignObjects) named += (named.empty() ? "" : "、") + object;
                throw SchemaError("数据库中有不是本系统的对象(" + named + (found.moreForeignObjects ? "等" : "") + ")");
            }
            if (!anyRow(connection, tables)) {
                dropOwn(connection, judged.own);
                emptied = true;
            }
        } catch (...) {
            connection.rollbackTrans();
            throw;
        }
        if (emptied) connection.commitTrans();
        else connection.rollbackTrans();
        connection.close();
    }
    ado::ConnectionPool::instance().clear();
    return emptied;
}

std::string readProductVersion(const std::string& connectionString) {
    const auto parsed = ado::ConnectionString::parse(connectionString);
    std::string version;
    if (codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite")) {
        // Read only: judging a file never changes it (no log made beside it, no schema written).
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(parsed.value("Data Source").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "select count(*) from sqlite_master where type='table' and name='sm_product_version'", -1, &statement, nullptr);
        bool hasTable = false;
        if (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) hasTable = sqlite3_column_int(statement, 0) > 0;
        sqlite3_finalize(statement);
        statement = nullptr;
        if (rc == SQLITE_OK && hasTable) {
            rc = sqlite3_prepare_v2(db, "select version from sm_product_version where id=1", -1, &statement, nullptr);
            if (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                version = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        const std::string message = rc == SQLITE_OK ? "" : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        if (rc != SQLITE_OK) throw ado::AdoError(message);
        return version;
    }
    {
        ado::Connection connection(connectionString);
        connection.open();
        if (connection.queryRaw("select count(*) from information_schema.tables where table_schema=current_schema() "
                                "and table_name='sm_product_version'")
                ->value(std::size_t{0})
                .toInt64() > 0) {
            const auto rows = connection.queryRaw("select version from sm_product_version where id=1");
            rows->first();
            if (!rows->eof()) version = rows->value(std::size_t{0}).toText();
        }
    }
    ado::ConnectionPool::instance().clear();
    return version;
}

bool versionIsNewer(const std::string& a, const std::string& b) {
    const auto numbers = [](const std::string& version) {
        std::vector<unsigned long> list;
        std::size_t at = 0;
        while (at <= version.size()) {
            const std::size_t dot = std::min(version.find('.', at), version.size());
            list.push_back(std::strtoul(version.substr(at, dot - at).c_str(), nullptr, 10));
            at = dot + 1;
        }
        while (!list.empty() && list.back() == 0) list.pop_back();
        return list;
    };
    return numbers(a) > numbers(b);
}

}  // namespace orvex::schema
