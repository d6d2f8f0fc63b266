#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_file.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"

using namespace orvex;

namespace {

long long tableCount(const std::string& connectionString, const char* sql) {
    ado::Connection connection(connectionString);
    connection.open();
    return connection.queryRaw(sql)->value(std::size_t{0}).toInt64();
}

TEST(DatabaseSchema, CreatesAnSQLiteFileWithTheTablesAndRefusesToTouchItAgain) {
    char pattern[] = "/tmp/orvex-schema-XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    std::string cs = "Provider=SQLite;Data Source=" + (folder / "new.db").string();
    schema::createDatabase(cs);
    const char* tables = "select count(*) from sqlite_master where type='table' and name in ('sm_seqno','sm_datadic_desc','sm_parameter','sm_partaker','sm_events_publish','sm_events_notify','sm_vpd_list')";
    EXPECT_EQ(tableCount(cs, tables), 7);
    EXPECT_THROW(schema::createDatabase(cs), schema::SchemaError);
    EXPECT_THROW(schema::createDatabase("Provider=Oracle;Data Source=x"), schema::SchemaError);
    ado::ConnectionPool::instance().clear();
    std::filesystem::remove_all(folder);
}

TEST(DatabaseSchema, CreatesAMissingPostgresDatabase) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto parsed = ado::ConnectionString::parse(server);
    std::string name = "orvex_schema_" + std::to_string(::getpid());
    parsed.setValue("Initial Catalog", name);
    schema::createDatabase(parsed.toString());
    EXPECT_EQ(tableCount(parsed.toString(),
                         "select count(*) from information_schema.tables where table_name in ('sm_seqno','sm_datadic_desc','sm_parameter','sm_partaker','sm_events_publish','sm_events_notify','sm_vpd_list')"),
              7);
    EXPECT_THROW(schema::createDatabase(parsed.toString()), schema::SchemaError);
    ado::ConnectionPool::instance().clear();
    parsed.setValue("Initial Catalog", "postgres");
    ado::Connection admin(parsed.toString());
    admin.open();
    admin.executeRaw("drop database " + name + " with (force)");
}

// A new SQLite file in a folder of its own and, when a PostgreSQL server is at hand, a database
// of that name on it; both are removed when the test ends.
class BothDatabases {
public:
    explicit BothDatabases(const std::string& name) : name_(name + "_" + std::to_string(::getpid())) {
        char pattern[] = "/tmp/orvex-schema-XXXXXX";
        folder_ = mkdtemp(pattern);
        list_.push_back("Provider=SQLite;Data Source=" + sqliteFile());
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (server != nullptr && *server != '\0') {
            server_ = server;
            auto parsed = ado::ConnectionString::parse(server_);
            parsed.setValue("Initial Catalog", name_);
            list_.push_back(parsed.toString());
        }
    }
    ~BothDatabases() {
        ado::ConnectionPool::instance().clear();
        std::filesystem::remove_all(folder_);
        if (server_.empty()) return;
        auto parsed = ado::ConnectionString::parse(server_);
        parsed.setValue("Initial Catalog", "postgres");
        ado::Connection admin(parsed.toString());
        admin.open();
        admin.executeRaw("drop database " + name_ + " with (force)");
    }
    const std::vector<std::string>& list() const { return list_; }
    std::string sqliteFile() const { return (folder_ / "test.db").string(); }

private:
    std::string name_;
    std::string server_;
    std::filesystem::path folder_;
    std::vector<std::string> list_;
};

// The lists a product declares reach a database that already holds them in another state: a list a
// window made open before the product closed it is closed, its values in use keep their counts and
// the values the users added stay, a missing value and a missing list are added; a second run
// changes nothing. The product's own lists are installed closed. On SQLite, and on PostgreSQL
// when one is at hand.
TEST(DatabaseSchema, TheDeclaredListsAreInstalledOverWhatTheDatabaseHolds) {
    const BothDatabases databases("orvex_lists");
    const std::vector<schema::FixedList> declared = {{"楼栋", {"A座", "B座"}, true}, {"会议类型", {"例会"}, false}};
    for (const std::string& cs : databases.list()) {
        SCOPED_TRACE(cs.substr(0, cs.find(';')));
        schema::createDatabase(cs);
        ado::Connection connection(cs);
        connection.open();
        connection.executeRaw("insert into sm_datadic(name, canNew) values('楼栋', '是')");
        connection.executeRaw("insert into sm_datadic_desc(orderno,datadictype,name) values(5,'楼栋','A座')");
        connection.executeRaw("insert into sm_datadic_desc(orderno,datadictype,name) values(2,'楼栋','旧楼')");
        connection.beginTrans();
        EXPECT_EQ(schema::installFixedLists(connection, declared),
                  (std::vector<std::string>{"列表 楼栋 改为封闭列表", "列表 楼栋 新增值 B座", "新增开放列表 会议类型",
                                            "列表 会议类型 新增值 例会"}));
        connection.commitTrans();
        EXPECT_EQ(schema::installFixedLists(connection, declared), std::vector<std::string>{});
        const auto lists = connection.queryRaw("select name, canNew from sm_datadic order by rid");
        std::vector<std::pair<std::string, std::string>> flags;
        for (lists->first(); !lists->eof(); lists->next())
            flags.emplace_back(lists->value(std::size_t{0}).toText(), lists->value(std::size_t{1}).toText());
        EXPECT_EQ(flags, (std::vector<std::pair<std::string, std::string>>{{"楼栋", ""}, {"会议类型", "是"}}));
        const auto rows = connection.queryRaw("select datadictype, name, orderno from sm_datadic_desc order by rid");
        std::vector<std::tuple<std::string, std::string, int>> stored;
        for (rows->first(); !rows->eof(); rows->next())
            stored.emplace_back(rows->value(std::size_t{0}).toText(), rows->value(std::size_t{1}).toText(),
                                rows->value(std::size_t{2}).toInt32());
        EXPECT_EQ(stored, (std::vector<std::tuple<std::string, std::string, int>>{
                              {"楼栋", "A座", 5}, {"楼栋", "旧楼", 2}, {"楼栋", "B座", 0}, {"会议类型", "例会", 0}}));
        // The product's own lists, each closed with its values.
        schema::installFixedLists(connection);
        for (const schema::FixedList& list : schema::fixedLists()) {
            SCOPED_TRACE(list.dictionary);
            const auto row = connection.query("select canNew from sm_datadic where name=:H_n",
                                              {{"H_n", Variant(list.dictionary)}});
            ASSERT_EQ(row->recordCount(), 1u);
            EXPECT_EQ(row->value(std::size_t{0}).toText(), "");
            EXPECT_EQ(connection.query("select count(*) from sm_datadic_desc where datadictype=:H_n",
                                       {{"H_n", Variant(list.dictionary)}})
                          ->value(std::size_t{0})
                          .toInt64(),
                      static_cast<long long>(list.values.size()));
        }
    }
}

// A database made by an older schema (here: made, then one table and one column taken away)
// is brought to this schema by an upgrade: the table, its index and the column are back, every
// row is kept, the version is recorded, and a second upgrade changes nothing. On SQLite, and on
// PostgreSQL when one is at hand.
TEST(DatabaseSchema, AnUpgradeAddsWhatTheSchemaDeclaresAndKeepsEveryRow) {
    const BothDatabases databases("orvex_upgrade");
    for (const std::string& cs : databases.list()) {
        SCOPED_TRACE(cs.substr(0, cs.find(';')));
        const bool sqlite = cs.starts_with("Provider=SQLite");
        schema::createDatabase(cs);
        {
            ado::Connection old(cs);
            old.open();
            old.executeRaw("insert into sm_partaker(name, kidney, creator) values('甲', '删去的列', 1)");
            old.executeRaw("insert into sm_partaker(name, creator) values('乙', 2)");
            old.executeRaw("insert into sm_parameter(name, hvalue) values('留下', '原值')");
            old.executeRaw("drop table sm_datadic");
            old.executeRaw("alter table sm_partaker drop column kidney");
            old.executeRaw("drop table sm_schema_version");
        }
        const std::vector<std::string> added = schema::upgradeDatabase(cs);
        std::vector<std::string> expected{"新增字段 sm_partaker.kidney", "新增数据表 sm_datadic", "新增索引 sm_datadic_ak"};
        for (const schema::FixedList& list : schema::fixedLists()) {
            expected.push_back("新增封闭列表 " + list.dictionary);
            for (const std::string& value : list.values) expected.push_back("列表 " + list.dictionary + " 新增值 " + value);
        }
        EXPECT_EQ(added, expected);
        ado::Connection upgraded(cs);
        upgraded.open();
        const auto rows = upgraded.queryRaw("select name, kidney, creator from sm_partaker order by rid");
        std::vector<std::tuple<std::string, std::string, int>> stored;
        for (rows->first(); !rows->eof(); rows->next())
            stored.emplace_back(rows->value(std::size_t{0}).toText(), rows->value(std::size_t{1}).toText(),
                                rows->value(std::size_t{2}).toInt32());
        EXPECT_EQ(stored, (std::vector<std::tuple<std::string, std::string, int>>{{"甲", "", 1}, {"乙", "", 2}}));
        EXPECT_EQ(upgraded.queryRaw("select hvalue from sm_parameter where name='留下'")->value(std::size_t{0}).toText(),
                  "原值");
        upgraded.executeRaw("insert into sm_datadic(name) values('新表可写')");
        EXPECT_EQ(upgraded.queryRaw("select version from sm_schema_version")->value(std::size_t{0}).toText(),
                  schema::schemaVersion());
        const std::string shape =
            sqlite ? "select group_concat(type || name || coalesce(sql, ''), '|') from (select * from sqlite_master "
                     "order by name)"
                   : "select string_agg(table_name || '.' || column_name || data_type, '|' order by table_name, "
                     "column_name) || (select string_agg(indexdef, '|' order by indexname) from pg_indexes where "
                     "schemaname = current_schema()) from information_schema.columns where table_schema = "
                     "current_schema()";
        const std::string before = upgraded.queryRaw(shape)->value(std::size_t{0}).toText();
        EXPECT_TRUE(schema::upgradeDatabase(cs).empty());
        EXPECT_EQ(upgraded.queryRaw(shape)->value(std::size_t{0}).toText(), before);
        EXPECT_EQ(upgraded.queryRaw("select count(*) from sm_partaker")->value(std::size_t{0}).toInt64(), 2);
        if (!sqlite) {
            EXPECT_EQ(upgraded
                          .queryRaw("select has_table_privilege(current_user || '_reader', 'sm_datadic', 'select')::int")
                          ->value(std::size_t{0})
                          .toInt64(),
                      1);
        }
    }
    ado::ConnectionPool::instance().clear();
    // Checked apart from our own reading: the file as the sqlite3 shell sees it.
    const std::string shell = "sqlite3 " + databases.sqliteFile() +
                              " \"select count(*) from pragma_table_info('sm_partaker') where name='kidney'; "
                              "select count(*) from sm_datadic;\"";
    FILE* pipe = ::popen(shell.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    std::string out;
    while (std::fgets(line, sizeof line, pipe)) out += line;
    ::pclose(pipe);
    EXPECT_EQ(out, "1\n" + std::to_string(schema::fixedLists().size() + 1) + "\n");
}

// A dossier type is one type whatever the letter case of A to Z in its name: the database's key
// refuses "e" beside "E" (other dictionaries keep both, and other letters compare as they stand).
// An older database that already holds a type in two cases keeps both rows through an upgrade,
// which leaves the key out, and gets it from the first upgrade after one of them is gone. Read
// back by sqlite3 on SQLite; on PostgreSQL when one is at hand.
TEST(DatabaseSchema, TheDossierTypesKeyFoldsTheLettersAToZAndWaitsForAnOlderDatabasesTwins) {
    const BothDatabases databases("orvex_type_key");
    for (const std::string& cs : databases.list()) {
        SCOPED_TRACE(cs.substr(0, cs.find(';')));
        schema::createDatabase(cs);
        ado::Connection db(cs);
        db.open();
        auto insert = [&](const std::string& type, const std::string& name) {
            try {
                db.executeRaw("insert into sm_datadic_desc(datadictype, name) values('" + type + "', '" + name + "')");
                return true;
            } catch (const ado::AdoError&) {
                return false;
            }
        };
        const struct {
            const char* type;
            const char* name;
            bool stored;
        } cases[] = {
            {"案卷分类", "E", true},     {"案卷分类", "e", false},     {"案卷分类", "A\\x", true},
            {"案卷分类", "a\\X", false}, {"案卷分类", "Ä", true},     {"案卷分类", "ä", true},
            {"部门", "E", true},         {"部门", "e", true},
        };
        for (const auto& c : cases) EXPECT_EQ(insert(c.type, c.name), c.stored) << c.type << " " << c.name;
        // An older database: no key, a type in two cases.
        db.executeRaw("drop index sm_datadic_desc_type_ak");
        db.executeRaw("update sm_schema_version set version = 'older'");
        ASSERT_TRUE(insert("案卷分类", "e"));
        std::vector<std::string> leftOut;
        for (const std::string& change : schema::upgradeDatabase(cs, &leftOut))
            EXPECT_FALSE(change.starts_with("index")) << change;
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_TRUE(leftOut[0].starts_with("没有加上数据表sm_datadic_desc的键sm_datadic_desc_type_ak: 数据表sm_datadic_desc(数据字典说明)"
                                           "的\"案卷分类\"中有只是字母大小写不同的名字: [E]和[e]。"))
            << leftOut[0];
        EXPECT_EQ(db.queryRaw("select count(*) from sm_schema_version where version = '" + schema::schemaVersion() + "'")
                      ->value(std::size_t{0})
                      .toInt64(),
                  0)
            << "not recorded as current without its key";
        EXPECT_EQ(db.queryRaw("select count(*) from sm_datadic_desc where datadictype = '案卷分类'")
                      ->value(std::size_t{0})
                      .toInt64(),
                  5);
        EXPECT_TRUE(insert("案卷分类", "E\\Y"));
        EXPECT_TRUE(insert("案卷分类", "e\\y")) << "no key yet";
        db.executeRaw("delete from sm_datadic_desc where name in ('e', 'e\\y')");
        EXPECT_EQ(schema::upgradeDatabase(cs, &leftOut), std::vector<std::string>{"新增索引 sm_datadic_desc_type_ak"});
        EXPECT_EQ(leftOut, std::vector<std::string>{});
        EXPECT_FALSE(insert("案卷分类", "e"));
    }
    ado::ConnectionPool::instance().clear();
    // Checked apart from our own reading: the file as the sqlite3 shell sees and writes it.
    const auto shell = [&](const std::string& sql) {
        FILE* pipe = ::popen(("sqlite3 " + databases.sqliteFile() + " \"" + sql + "\" 2>&1").c_str(), "r");
        std::string out;
        if (pipe == nullptr) return out;
        char line[256] = {};
        while (std::fgets(line, sizeof line, pipe)) out += line;
        ::pclose(pipe);
        return out;
    };
    EXPECT_EQ(shell("select group_concat(name, '|') from (select name from sm_datadic_desc where datadictype = "
                    "'案卷分类' order by name)"),
              "A\\x|E|E\\Y|Ä|ä\n");
    const std::string refused = shell("insert into sm_datadic_desc(datadictype, name) values('案卷分类', 'a\\x')");
    EXPECT_NE(refused.find("UNIQUE constraint failed"), std::string::npos) << refused;
}

}  // namespace

// The marker of a database on a server is named one to one after the server and the database:
// names that differ only in letters outside ASCII, or in characters an earlier naming folded
// together, get markers of their own; a database file's marker lies beside it.
TEST(DatabaseSchema, EveryDatabaseHasAMarkerOfItsOwn) {
    const auto marker = [](const std::string& server, const std::string& database) {
        return orvex::schema::firstPasswordMarker(
            "Provider=PostgreSQL;Data Source=" + server + ";Initial Catalog=" + database + ";User ID=u;Password=p", "/inst");
    };
    const std::vector<std::string> markers{marker("db.example:5432", "数据库"), marker("db.example:5432", "资料库"),
                                           marker("db.example:5432", "a_b"),    marker("db.example:5432", "a:b"),
                                           marker("db.example_5432", "ab"),     marker("db.example", "5432_ab")};
    for (std::size_t i = 0; i < markers.size(); ++i)
        for (std::size_t j = i + 1; j < markers.size(); ++j) EXPECT_NE(markers[i], markers[j]) << i << " " << j;
    EXPECT_EQ(marker("127.0.0.1:5433", "orvex"), "/inst/127.0.0.1_3A5433+orvex.password-not-shown");
    EXPECT_EQ(orvex::schema::firstPasswordMarker("Provider=SQLite;Data Source=/data/orvex.db", "/inst"),
              "/data/orvex.db.password-not-shown");
}

// The tables a backup must hold are tables the scripts still make: a restore never asks a file for
// a table this version does not have.
TEST(DatabaseSchema, TheTablesOfEveryVersionAreTablesOfTheScripts) {
    const std::vector<std::string>& made = schema::systemTableNames();
    ASSERT_FALSE(schema::tablesOfEveryVersion().empty());
    for (const std::string& table : schema::tablesOfEveryVersion())
        EXPECT_NE(std::find(made.begin(), made.end(), table), made.end()) << table;
}

// A database recording this version while lacking what its scripts declare was left by a step
// that did not finish: the check names what it lacks and what to do, on both databases; one
// recording another version is the upgrade's to bring up, and a whole one passes.
TEST(DatabaseSchema, AStructureThatIsNotTheOneItsVersionRecordsIsNamed) {
    const BothDatabases databases("orvex_structure");
    for (const std::string& database : databases.list()) {
        SCOPED_TRACE(database.substr(0, 20));
        schema::createDatabase(database);
        EXPECT_EQ(schema::structureProblem(database), "");
        {
            ado::Connection db(database);
            db.open();
            db.executeRaw("alter table do_interior_catalog drop column ftimes");
            db.executeRaw("drop index sm_partaker_creator");
        }
        ado::ConnectionPool::instance().clear();
        const std::string problem = schema::structureProblem(database);
        EXPECT_NE(problem.find("的结构与它记录的版本不符: 它记录的是这个版本(" + schema::schemaVersion() +
                               ")的结构, 却没有索引sm_partaker_creator、字段do_interior_catalog.ftimes。"),
                  std::string::npos)
            << problem;
        EXPECT_NE(problem.find("请用最近的备份还原数据库"), std::string::npos) << problem;
        {
            ado::Connection db(database);
            db.open();
            db.executeRaw("update sm_schema_version set version = 'older'");
        }
        EXPECT_EQ(schema::structureProblem(database), "") << "an older version is the upgrade's";
        schema::upgradeDatabase(database);
        EXPECT_EQ(schema::structureProblem(database), "");
        ado::ConnectionPool::instance().clear();
    }
}

// A database this version makes (the scripts' tables, then the product's version that the
// installation records) holds no table that this version's list leaves unnamed, and every table
// the list carries: a table made by code beside the scripts must be named there, or a move of the
// database would meet a table it knows nothing of. On both databases.
TEST(DatabaseSchema, EveryTableOfANewDatabaseIsNamedByThisVersionsTables) {
    const BothDatabases databases("orvex_version_tables");
    for (const std::string& database : databases.list()) {
        SCOPED_TRACE(database.substr(0, 20));
        schema::createDatabase(database);
        ado::Connection db(database);
        db.open();
        schema::createProductVersionTable(db);
        const bool sqlite = db.dialect() == ado::Dialect::SQLite;
        const auto rows = db.queryRaw(sqlite ? "select lower(name) from sqlite_master where type='table' and name not like 'sqlite_%'"
                                             : "select tablename from pg_tables where schemaname = current_schema()");
        std::vector<std::string> held;
        for (rows->first(); !rows->eof(); rows->next()) held.push_back(rows->value(std::size_t{0}).toText());
        for (const std::string& table : held) {
            const auto& known = schema::tablesOfThisVersion();
            EXPECT_TRUE(std::any_of(known.begin(), known.end(), [&](const auto& t) { return t.name == table; }))
                << table << " is neither carried nor named as left to the new database";
        }
        for (const auto& table : schema::tablesOfThisVersion()) {
            if (table.carried) {
                EXPECT_NE(std::find(held.begin(), held.end(), table.name), held.end()) << table.name;
            }
        }
    }
    ado::ConnectionPool::instance().clear();
}
