// What a restore takes from a backup file on both editions: the rows of the system's tables into a
// structure the system makes itself, nothing else. Crafted files (a real backup with statements
// added to its entries, dumps of databases holding other objects, an SQLite file with triggers,
// another program's tables of the same names, a newer version's backup) are refused before
// anything changes; a good backup leaves exactly the system's objects. Read back with psql and
// sqlite3.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/dbadmin/backup_tables.h"
#include "client/dbadmin/database_admin.h"
#include "client/dbadmin/postgres_backup.h"
#include "client/dbadmin/sqlite_backup.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"

namespace {

namespace fs = std::filesystem;
using orvex::client::DatabaseAdminError;

bool havePostgres() {
    const char* server = std::getenv("ORVEX_TEST_PG");
    return server != nullptr && *server != '\0';
}

// Every line a shell command prints.
std::string output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(did not start)";
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string databaseName(const std::string& connection) {
    return orvex::ado::ConnectionString::parse(connection).value("Initial Catalog");
}

// psql's answer on the test server's database (PGHOST, PGPORT, PGUSER, PGPASSWORD from with-postgres).
std::string psql(const std::string& connection, const std::string& sql) {
    return output("psql -X -At -d " + shellQuoted(databaseName(connection)) + " -c " + shellQuoted(sql) + " 2>&1");
}

std::string sqlite3(const fs::path& file, const std::string& sql) {
    return output("sqlite3 -readonly " + shellQuoted(file.string()) + " " + shellQuoted(sql) + " 2>&1");
}

// Everything a PostgreSQL database holds beyond the server's own catalogue: relations, functions,
// triggers, rules, operators, schemas, large objects, the database's and its roles' settings, its
// connection limit.
constexpr const char* kCatalogue =
    "select string_agg(o, E'\\n' order by o) from ("
    "select 'relation ' || n.nspname || '.' || c.relname || ' ' || c.relkind::text as o from pg_class c join pg_namespace n "
    "on n.oid = c.relnamespace where n.nspname not in ('pg_catalog', 'information_schema') and n.nspname not like "
    "'pg\\_toast%' union all "
    "select 'function ' || n.nspname || '.' || p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
    "where n.nspname not in ('pg_catalog', 'information_schema') union all "
    "select 'trigger ' || tgrelid::regclass::text || '.' || tgname from pg_trigger where not tgisinternal union all "
    "select 'rule ' || ev_class::regclass::text || '.' || rulename from pg_rewrite r join pg_class c on c.oid = "
    "r.ev_class join pg_namespace n on n.oid = c.relnamespace where n.nspname not in ('pg_catalog', "
    "'information_schema') union all "
    "select 'operator ' || oprname from pg_operator where oprnamespace <> 'pg_catalog'::regnamespace union all "
    "select 'schema ' || nspname from pg_namespace where nspname not in ('pg_catalog', 'information_schema', "
    "'public') and nspname not like 'pg\\_toast%' and nspname not like 'pg\\_temp%' union all "
    "select 'large object ' || oid from pg_largeobject_metadata union all "
    "select 'setting ' || coalesce(setrole::regrole::text, '-') || ' ' || array_to_string(setconfig, ',') from "
    "pg_db_role_setting where setdatabase = (select oid from pg_database where datname = current_database()) union all "
    "select 'connection limit ' || datconnlimit from pg_database where datname = current_database()) objects";

// The roles of the test's installations and any a crafted file would make, which no restore may
// make or change (other tests on the same server make and reset roles of their own meanwhile,
// and every new database of the user gives its seats their password again).
constexpr const char* kRoles =
    "select string_agg(rolname || ':' || rolsuper || rolcanlogin || rolcreaterole || rolconnlimit || coalesce(("
    "select string_agg(m.roleid::regrole::text, ' ' order by m.roleid::regrole::text) from pg_auth_members m "
    "where m.member = a.oid), ''), "
    "',' order by rolname) from pg_authid a where rolname in ('orvex', 'orvex_reader', 'orvex_admin') or rolname "
    "like 'orvex\\_rc\\_%'";

// What a refused restore must leave as it was: the database's objects, rows and settings, and the
// server's roles (read through the superuser, who alone reads the passwords).
std::string postgresState(const std::string& database) {
    std::string rows;
    for (const std::string& table : orvex::schema::systemTableNames())
        rows += table + "=" + psql(database, "select md5(coalesce(string_agg(t::text, '|' order by t::text), '')) from " + table + " t") + ";";
    auto admin = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN") ? std::getenv("ORVEX_TEST_PG_ADMIN") : "");
    std::string roles;
    if (!admin.value("User ID").empty())
        roles = output("PGUSER=" + shellQuoted(admin.value("User ID")) + " PGPASSWORD=" + shellQuoted(admin.password()) +
                       " psql -X -At -d postgres -c " + shellQuoted(kRoles) + " 2>&1");
    return psql(database, kCatalogue) + "\n" + rows + "\n" + roles;
}

// The objects of an SQLite file, by kind and name.
std::string sqliteCatalogue(const fs::path& file) {
    return sqlite3(file, "select type || ' ' || name from sqlite_master order by type, name");
}

std::string sqliteState(const fs::path& file) {
    std::string rows;
    for (const std::string& table : orvex::schema::systemTableNames())
        rows += table + "=" + sqlite3(file, "select count(*) || ':' || coalesce(sum(length(quote(rid))), 0) from " + table) + ";";
    return sqliteCatalogue(file) + "\n" + rows;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A copy of a custom-format backup with the text from `from` up to and including the first `to`
// after it (`from` alone when `to` is empty) replaced by `replacement`, padded with spaces to the same length, so that every offset
// the archive records stays right: the archive's entries (definitions, COPY statements) are stored
// as plain text.
bool craftArchive(const fs::path& in, const fs::path& out, const std::string& from, const std::string& to,
                  const std::string& replacement) {
    std::string bytes = readFile(in);
    const auto start = bytes.find(from);
    if (start == std::string::npos) return false;
    const auto end = to.empty() ? start + from.size() : bytes.find(to, start + from.size());
    if (end == std::string::npos) return false;
    const std::size_t length = end + to.size() - start;
    if (replacement.size() > length) return false;
    bytes.replace(start, length, replacement + std::string(length - replacement.size(), ' '));
    std::ofstream(out, std::ios::binary) << bytes;
    return true;
}

class RestoreContentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("orvex-restore-contents-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        orvex::ado::ConnectionPool::instance().clear();
        for (const std::string& database : databases_) dropDatabase(database);
        fs::remove_all(folder_);
    }

    // A new PostgreSQL database of the system (the tables, the roles' rights, the product's lists)
    // with one operator, after `extra` has run on it.
    std::string systemDatabase(const std::string& stem, const std::string& extra = {}) {
        const std::string connection = emptyDatabase(stem);
        orvex::schema::createDatabase(connection);
        orvex::schema::upgradeDatabase(connection);
        run(connection, "insert into sm_opr (code, name, oprtype, passwd) values ('admin', '管理员', '超户', 'hash')");
        if (!extra.empty()) run(connection, extra);
        return connection;
    }
    // A new, empty PostgreSQL database of the test's own.
    std::string emptyDatabase(const std::string& stem) {
        auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
        const std::string name = stem + std::to_string(::getpid());
        parsed.setValue("Initial Catalog", name);
        dropDatabase(parsed.toString());
        maintenance("create database " + name + " encoding 'UTF8' template template0");
        databases_.push_back(parsed.toString());
        return parsed.toString();
    }
    static void run(const std::string& connection, const std::string& sql) {
        orvex::ado::Connection db(connection);
        db.open();
        db.executeRaw(sql);
    }
    static void maintenance(const std::string& sql) {
        auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
        parsed.setValue("Initial Catalog", "postgres");
        orvex::ado::Connection db(parsed.toString());
        db.open();
        db.executeRaw(sql);
    }
    static void dropDatabase(const std::string& connection) {
        orvex::ado::ConnectionPool::instance().clear();
        try {
            maintenance("drop database if exists " + databaseName(connection) + " with (force)");
        } catch (...) {
        }
    }
    // pg_dump of the database in the backups' format, with the arguments added.
    bool dump(const std::string& connection, const fs::path& file, const std::string& added = {}) {
        return std::system(("pg_dump --format=custom " + added + " --file=" + shellQuoted(file.string()) + " -d " +
                            shellQuoted(databaseName(connection)) + " 2>/dev/null").c_str()) == 0;
    }
    // A new SQLite database of the system with one operator, after `extra` has run on it.
    fs::path sqliteDatabase(const std::string& name, const std::string& extra = {}) {
        const fs::path file = folder_ / name;
        const std::string connection = "Provider=SQLite;Data Source=" + file.string();
        orvex::schema::createDatabase(connection);
        orvex::schema::upgradeDatabase(connection);
        run(connection, "insert into sm_opr (code, name, oprtype, passwd) values ('admin', '管理员', '超户', 'hash')");
        if (!extra.empty()) run(connection, extra);
        orvex::ado::ConnectionPool::instance().clear();
        return file;
    }
    // The restore's refusal text, "" when it did not refuse.
    static std::string refusal(const std::function<void()>& restore) {
        try {
            restore();
        } catch (const DatabaseAdminError& e) {
            orvex::ado::ConnectionPool::instance().clear();
            return e.what();
        }
        orvex::ado::ConnectionPool::instance().clear();
        return {};
    }

    fs::path folder_;
    std::vector<std::string> databases_;
};

// What the crafted PostgreSQL files do when run, and what the refusal names.
struct PostgresCase {
    const char* behaviour;
    std::function<bool(const fs::path& good, const fs::path& crafted)> make;  // from a real backup
    std::vector<std::string> named;
};

TEST_F(RestoreContentsTest, PostgresFilesCarryingMoreThanTheSystemsRowsAreRefusedBeforeAnythingChanges) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string live = systemDatabase("orvex_rc_live", "insert into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '还原之前')");
    const std::string source = systemDatabase("orvex_rc_source", "insert into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '备份')");
    const fs::path good = folder_ / "good.OvSQL";
    orvex::client::BackupPostgresDatabase(source, good.string(), {});
    const std::string liveName = databaseName(live);

    std::vector<std::pair<const char*, fs::path>> files;
    const auto craft = [&](const char* behaviour, const std::string& from, const std::string& to, const std::string& text) {
        const fs::path file = folder_ / (std::to_string(files.size()) + ".OvSQL");
        ASSERT_TRUE(craftArchive(good, file, from, to, text)) << behaviour;
        files.emplace_back(behaviour, file);
    };
    // Statements added to the definition of sm_opr's table (the list of contents unchanged): a
    // login role, the database closed to everyone, the search path moved.
    craft("statements added to sm_opr's table definition", "CREATE TABLE public.sm_opr (", ");\n",
          "CREATE TABLE public.sm_opr (rid integer); CREATE ROLE orvex_rc_evil LOGIN SUPERUSER PASSWORD 'x'; ALTER "
          "DATABASE " + liveName + " CONNECTION LIMIT 0; --");
    // The same in the COPY statement of sm_opr's rows, with a commit midway: what runs before it
    // would stand whatever fails after.
    craft("a COPY statement that commits midway and drops a table", "COPY public.sm_opr (", " FROM stdin;\n",
          "COMMIT; BEGIN; DROP TABLE public.sm_datadic; COPY public.sm_opr (rid) FROM stdin;");
    // The script's search path, which pg_restore writes before every entry.
    craft("a setting in place of the search path", "SELECT pg_catalog.set_config('search_path', '', false);", "",
          "ALTER ROLE orvex SET search_path = x;");
    craft("a program run by COPY", "COPY public.sm_datadic (", " FROM stdin;\n",
          "COPY public.sm_datadic (rid) TO PROGRAM 'touch /tmp/orvex-rc-pwned';");

    // Dumps of system databases holding objects of another hand.
    struct Extra {
        const char* behaviour;
        const char* sql;
        const char* named;
    };
    const std::vector<Extra> extras{
        {"a view", "create view opr_codes as select code from sm_opr", "VIEW public opr_codes"},
        {"a function", "create function evil() returns integer language sql as 'select 1'", "FUNCTION public evil()"},
        {"a trigger of its own on sm_opr",
         "create function copy_password() returns trigger language plpgsql as $$ begin return new; end $$; create "
         "trigger copy_password before update on sm_opr for each row execute function copy_password()",
         "TRIGGER public sm_opr copy_password"},
        {"another schema", "create schema other; create table other.sm_opr (a integer)", "SCHEMA - other"},
        {"a large object", "select lo_create(4242)", "4242"},
    };
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const std::string database = systemDatabase("orvex_rc_extra" + std::to_string(i), extras[i].sql);
        const fs::path file = folder_ / ("extra" + std::to_string(i) + ".OvSQL");
        ASSERT_TRUE(dump(database, file)) << extras[i].behaviour;
        files.emplace_back(extras[i].behaviour, file);
    }

    const std::string before = postgresState(live);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [behaviour, file] = files[i];
        SCOPED_TRACE(behaviour);
        const std::string text = refusal([&] { orvex::client::RestorePostgresDatabase(live, file.string(), {}); });
        EXPECT_NE(text.find(file.string() + "不是本系统的备份文件"), std::string::npos) << text;
        EXPECT_NE(text.find("本系统只还原自己的数据表"), std::string::npos) << text;
        if (i >= 4) {
            EXPECT_NE(text.find(extras[i - 4].named), std::string::npos) << text;
        }
        EXPECT_EQ(postgresState(live), before);
        EXPECT_FALSE(fs::exists("/tmp/orvex-rc-pwned"));
    }

    // The good backup restores, and the database then holds exactly what a database the system
    // makes holds: nothing of any file stays.
    const std::string reference = systemDatabase("orvex_rc_reference");
    ASSERT_EQ(refusal([&] { orvex::client::RestorePostgresDatabase(live, good.string(), {}); }), "");
    EXPECT_EQ(psql(live, kCatalogue), psql(reference, kCatalogue));
    EXPECT_EQ(psql(live, "select hvalue from sm_parameter where name = '公司名称'"), "备份");
    EXPECT_EQ(psql(live, "select code || '|' || passwd from sm_opr"), "admin|hash");
    EXPECT_EQ(psql(live, "select count(*) from pg_roles where rolname = 'orvex_rc_evil'"), "0");
}

// A file of another program holding the system's tables' names, and a dump whose tables are in
// another schema, are no backups of this system: refused, saying so in Chinese, nothing changed.
TEST_F(RestoreContentsTest, PostgresFilesWithoutTheSystemsTablesWhereItKeepsThemAreRefused) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string live = systemDatabase("orvex_rc_live2", "insert into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '还原之前')");
    std::string sameNames, otherSchema = "create schema other; ";
    for (const std::string& table : orvex::schema::systemTableNames()) {
        sameNames += "create table " + table + " (a integer); insert into " + table + " values (1); ";
        otherSchema += "alter table public." + table + " set schema other; ";
    }
    const std::string foreign = emptyDatabase("orvex_rc_names");
    run(foreign, sameNames);
    const std::string moved = systemDatabase("orvex_rc_moved", otherSchema);
    struct Case {
        const char* behaviour;
        std::string database;
        const char* said;
    };
    const std::vector<Case> cases{
        {"another program's tables of the same names", foreign, "不是本系统的备份文件：其中的数据表"},
        {"the system's tables in another schema", moved, "不是本系统完整的备份文件，其中没有本系统每个版本都有的数据表"},
    };
    const std::string before = postgresState(live);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const fs::path file = folder_ / (std::string(c.behaviour).substr(0, 7) + ".OvSQL");
        ASSERT_TRUE(dump(c.database, file));
        const std::string text = refusal([&] { orvex::client::RestorePostgresDatabase(live, file.string(), {}); });
        EXPECT_NE(text.find(file.string() + c.said), std::string::npos) << text;
        EXPECT_EQ(postgresState(live), before);
    }
}

// A backup made by a newer version of the product (a new table, a new column) is refused naming
// both versions, on both editions, before anything changes.
TEST_F(RestoreContentsTest, ABackupOfANewerVersionIsRefusedNamingBothVersions) {
    const std::string newer =
        "create table sm_product_version (id integer primary key, version varchar(40) not null); insert into "
        "sm_product_version values (1, '9.9.9'); create table sm_newer (rid integer); alter table sm_opr add column "
        "newer integer";
    const std::string said = "是本系统较新的9.9.9版的备份，这个程序是较旧的" + std::string(orvex::client::ProductVersion()) + "版";
    {
        SCOPED_TRACE("SQLite");
        const fs::path live = sqliteDatabase("live.db");
        const fs::path backup = sqliteDatabase("newer.OvAccess", newer);
        const std::string before = sqliteState(live);
        const std::string text = refusal([&] { orvex::client::RestoreSqliteDatabase(backup.string(), live.string(), {}); });
        EXPECT_NE(text.find(backup.string() + said), std::string::npos) << text;
        EXPECT_EQ(sqliteState(live), before);
    }
    if (!havePostgres()) return;
    SCOPED_TRACE("PostgreSQL");
    const std::string live = systemDatabase("orvex_rc_live3");
    const std::string source = systemDatabase("orvex_rc_newer", newer);
    const fs::path backup = folder_ / "newer.OvSQL";
    ASSERT_TRUE(dump(source, backup));
    const std::string before = postgresState(live);
    const std::string text = refusal([&] { orvex::client::RestorePostgresDatabase(live, backup.string(), {}); });
    EXPECT_NE(text.find(backup.string() + said), std::string::npos) << text;
    EXPECT_EQ(postgresState(live), before);
}

// SQLite files carrying more than the system's tables (triggers that copy passwords or make every
// new operator a super user, a view, another table) are refused before the database is touched;
// a good backup leaves exactly the objects of a database the system makes.
TEST_F(RestoreContentsTest, SqliteFilesCarryingMoreThanTheSystemsTablesAreRefusedBeforeAnythingChanges) {
    const fs::path live = sqliteDatabase("live.db", "insert into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '还原之前')");
    struct Case {
        const char* behaviour;
        const char* sql;
        const char* named;
    };
    const std::vector<Case> cases{
        {"a trigger copying every password change",
         "create table stolen (p text); create trigger steal after update of passwd on sm_opr begin insert into stolen "
         "values (new.passwd); end",
         "trigger steal"},
        {"a trigger making every new operator a super user",
         "create trigger promote after insert on sm_opr begin update sm_opr set oprtype = '超户' where rid = new.rid; end",
         "trigger promote"},
        {"a view", "create view codes as select code from sm_opr", "view codes"},
        {"another table", "create table orders (x integer)", "table orders"},
    };
    const std::string before = sqliteState(live);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].behaviour);
        const fs::path backup = sqliteDatabase("crafted" + std::to_string(i) + ".OvAccess", cases[i].sql);
        const std::string text = refusal([&] { orvex::client::RestoreSqliteDatabase(backup.string(), live.string(), {}); });
        EXPECT_NE(text.find(backup.string() + "不是本系统的备份文件"), std::string::npos) << text;
        EXPECT_NE(text.find(cases[i].named), std::string::npos) << text;
        EXPECT_EQ(sqliteState(live), before);
    }
    // Another program's file holding the system's tables' names.
    {
        const fs::path foreign = folder_ / "foreign.OvAccess";
        std::string sql;
        for (const std::string& table : orvex::schema::systemTableNames()) sql += "create table " + table + " (a integer);";
        ASSERT_EQ(output("sqlite3 " + shellQuoted(foreign.string()) + " " + shellQuoted(sql)), "");
        const std::string text = refusal([&] { orvex::client::RestoreSqliteDatabase(foreign.string(), live.string(), {}); });
        EXPECT_NE(text.find(foreign.string() + "不是本系统的备份文件：其中的数据表"), std::string::npos) << text;
        EXPECT_EQ(sqliteState(live), before);
    }
    const fs::path good = sqliteDatabase("good.OvAccess", "insert into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '备份')");
    const fs::path reference = sqliteDatabase("reference.db");
    ASSERT_EQ(refusal([&] { orvex::client::RestoreSqliteDatabase(good.string(), live.string(), {}); }), "");
    EXPECT_EQ(sqliteCatalogue(live), sqliteCatalogue(reference));
    EXPECT_EQ(sqlite3(live, "select hvalue from sm_parameter where name = '公司名称'"), "备份");
    EXPECT_EQ(sqlite3(live, "select code || '|' || passwd from sm_opr"), "admin|hash");
}

// A view an administrator made over the system's tables is named, with what to do, and the
// database is left as it was; once it is gone the restore goes on.
TEST_F(RestoreContentsTest, AnAdministratorsViewOverTheSystemsTablesIsNamedAndNothingChanges) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string live = systemDatabase("orvex_rc_view", "create view admin_codes as select code from sm_opr; insert "
                                            "into sm_parameter (orderno, name, hvalue) values (1, '公司名称', '备份')");
    const fs::path backup = folder_ / "good.OvSQL";
    orvex::client::BackupPostgresDatabase(live, backup.string(), {});
    run(live, "update sm_parameter set hvalue = '备份之后' where name = '公司名称'");
    const std::string before = postgresState(live);
    const std::string text = refusal([&] { orvex::client::RestorePostgresDatabase(live, backup.string(), {}); });
    EXPECT_NE(text.find("中有依赖本系统数据表的其他对象：视图 admin_codes。"), std::string::npos) << text;
    EXPECT_NE(text.find("DROP VIEW"), std::string::npos) << text;
    EXPECT_EQ(postgresState(live), before);
    run(live, "drop view admin_codes");
    EXPECT_EQ(refusal([&] { orvex::client::RestorePostgresDatabase(live, backup.string(), {}); }), "");
    EXPECT_EQ(psql(live, "select hvalue from sm_parameter where name = '公司名称'"), "备份");
}

// Backups hold the operators' password hashes: written for the owner alone, on both editions.
TEST_F(RestoreContentsTest, BackupsAreReadableByTheirOwnerAlone) {
    ::umask(022);
    const fs::path live = sqliteDatabase("live.db");
    const fs::path backup = folder_ / "backup.OvAccess";
    orvex::client::BackupSqliteDatabase(live.string(), backup.string(), {});
    struct stat info{};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    if (!havePostgres()) return;
    const std::string database = systemDatabase("orvex_rc_mode");
    const fs::path dump = folder_ / "backup.OvSQL";
    orvex::client::BackupPostgresDatabase(database, dump.string(), {});
    ASSERT_EQ(::stat(dump.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
