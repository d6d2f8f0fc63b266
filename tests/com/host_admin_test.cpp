// The super user's own commands through orvex-host: on PostgreSQL nothing they make or try locks
// the system out, even after the host starts again; on SQLite they reach no other file, neither
// end nor nest the server's transaction, copy no password or session out, and like every
// client's text read the system's tables, not the engine's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/reader_seats.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "shared/password_hash.h"
#include "tests/com/com_environment.h"
#include "tests/server/shell_output.h"
#include "tests/server/transaction_escapes.h"
#include "tests/shared/postgres_owner.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

struct Answer {
    std::int32_t result = -1;
    std::string rststr;
};

// A new system database with the super user admin; a live session of his.
std::string newDatabaseWithAdminSession(const std::string& connectionString) {
    schema::createDatabase(connectionString);
    ado::Connection connection(connectionString);
    connection.open();
    connection.executeRaw("insert into sm_opr(code,name,oprtype) values('admin','admin','超户')");
    return server::createSession(connection, 1, 12 * 3600);
}

// The global bag of the super user's session on a product of the installation.
Variant superUserBag(const std::string& product, const std::string& connectionString, const std::string& session) {
    auto withoutPassword = ado::ConnectionString::parse(connectionString);
    withoutPassword.remove("Password");
    TOvParameters global;
    global.SetParam("DBconnStr", Variant(withoutPassword.toString()));
    global.SetParam("Product", Variant(product));
    global.SetParam("Session", Variant(session));
    return global.GetData();
}

// The super user's command (Dbaccess) or a query of the bag's operator, through the host.
Answer sqlCall(const std::string& address, const Variant& global, const std::string& sql, bool command) {
    ComPtr<Ism_sql> server;
    EXPECT_EQ(CreateRemote(CLASS_CoTessaly, address).query(server), S_OK);
    Answer answer;
    std::int32_t rstno = 0;
    Variant rstrs;
    EXPECT_EQ(command ? server->Dbaccess(global, sql, rstno, answer.rststr, rstrs, answer.result)
                      : server->Query(global, sql, rstno, answer.rststr, rstrs, answer.result),
              S_OK);
    return answer;
}
Answer dbaccess(const std::string& address, const Variant& global, const std::string& sql) {
    return sqlCall(address, global, sql, true);
}
Answer query(const std::string& address, const Variant& global, const std::string& sql) {
    return sqlCall(address, global, sql, false);
}

// A PostgreSQL installation of the test's own: its owner's database with the super user admin, a
// product of the installation on it, his global bag, and what psql shows the owner.
struct PostgresProduct {
    PostgresProduct(const std::string& stem, const std::string& product)
        : owner(stem), connectionString(owner.connectionString()), parsed(ado::ConnectionString::parse(connectionString)) {
        registerTessalyProxies();
        ComEnvironment::instance().addProduct(product, {}, connectionString);
        global = superUserBag(product, connectionString, newDatabaseWithAdminSession(connectionString));
    }
    std::string ownerSees(const std::string& sql) const {
        return psqlAs(parsed.value("Data Source"), owner.name(), parsed.password(), owner.name(), sql);
    }
    std::string adminRole() const { return ado::clientAdminName(owner.name()); }

    PostgresOwner owner;
    const std::string connectionString;
    const ado::ConnectionString parsed;
    Variant global;
};

// A product of the installation on a new SQLite system database of its own, served by the
// installation's host: the file, and the global bags of the super user admin (password "a1") and
// of the operator clerk (password "c1").
struct SqliteProduct {
    std::string name;
    std::string file;
    Variant admin;
    Variant clerk;
    Variant signedOut;  // the bag of a client that has not logged in
};

// The rstno of a login through the host.
std::int32_t loginAnswer(const std::string& address, const SqliteProduct& product, const std::string& name,
                         const std::string& passwd) {
    ComPtr<Ism_opr> opr;
    EXPECT_EQ(CreateRemote(CLASS_CoTessaly, address).query(opr), S_OK);
    std::int32_t rstno = -1, result = 0;
    std::string rststr;
    Variant rstrs;
    EXPECT_EQ(opr->Login(product.signedOut, bag({{"loginname", Variant(name)}, {"passwd", Variant(passwd)}}), rstno,
                         rststr, rstrs, result),
              S_OK);
    EXPECT_EQ(result, 1) << rststr;
    return rstno;
}

SqliteProduct newSqliteProduct(const std::string& name) {
    ComEnvironment& environment = ComEnvironment::instance();
    SqliteProduct product{name, (environment.folder() / (name + ".db")).string(), {}, {}, {}};
    const std::string connectionString = "Provider=SQLite;Data Source=" + product.file;
    const std::string adminSession = newDatabaseWithAdminSession(connectionString);
    environment.addProduct(name, {}, connectionString);
    ado::Connection connection(connectionString);
    connection.open();
    connection.execute("update sm_opr set passwd=:H_passwd where code='admin'",
                       {{"H_passwd", Variant(orvex::hashPassword("a1"))}});
    connection.execute("insert into sm_opr(code,name,oprtype,passwd) values('clerk','clerk','普通',:H_passwd)",
                       {{"H_passwd", Variant(orvex::hashPassword("c1"))}});
    const std::int32_t clerk = connection.queryRaw("select rid from sm_opr where code='clerk'")->value(std::size_t{0}).toInt32();
    const auto global = [&](const std::string& session) {
        TOvParameters bag;
        bag.SetParam("DBconnStr", Variant(connectionString));
        bag.SetParam("Product", Variant(name));
        if (!session.empty()) bag.SetParam("Session", Variant(session));
        return bag.GetData();
    };
    product.signedOut = global("");
    product.admin = global(adminSession);
    product.clerk = global(server::createSession(connection, clerk, 12 * 3600));
    return product;
}

TEST(ComHostAdmin, AnSqliteCommandAttachesNoOtherInstallationsDatabase) {
    registerTessalyProxies();
    ComEnvironment& environment = ComEnvironment::instance();
    const std::filesystem::path other = environment.folder() / "other-installation.db";
    schema::createDatabase("Provider=SQLite;Data Source=" + other.string());
    ado::ConnectionPool::instance().clear();
    const std::string before = fileBytes(other);
    const Answer attached = dbaccess(environment.host().address(), environment.G(),
                                     "attach database '" + other.string() + "' as other; insert into other.sm_opr"
                                     "(code,name,oprtype) values('intruder','intruder','超户')");
    EXPECT_EQ(attached.result, 0);
    EXPECT_EQ(attached.rststr, ado::kClientAttachRefused);
    EXPECT_EQ(fileBytes(other), before);
}

// The texts that ended the server's transaction before the server judged what they did to the
// passwords: each is refused, and the sqlite3 tool reads the operators' rows as they were.
TEST(ComHostAdmin, AnSqliteCommandThatEndsTheServersTransactionLeavesThePasswordsAsTheyWere) {
    registerTessalyProxies();
    const SqliteProduct product = newSqliteProduct("OrvexEscapes");
    const std::string address = ComEnvironment::instance().host().address();
    const std::string before = operatorsInFile(product.file);
    const std::string adminRid = sqliteOutput(product.file, "select rid from sm_opr where code='admin'");
    const std::string adminHash = sqliteOutput(product.file, "select passwd from sm_opr where code='admin'");
    const auto cases = transactionEscapes(orvex::hashPassword("chosen"), adminRid.substr(0, adminRid.size() - 1),
                                          adminHash.substr(0, adminHash.size() - 1));
    for (const EscapingCommand& c : cases) {
        const Answer answer = dbaccess(address, product.admin, c.sql);
        EXPECT_EQ(answer.result, 0) << c.sql;
        EXPECT_EQ(answer.rststr, c.refusal) << c.sql;
        EXPECT_EQ(operatorsInFile(product.file), before) << c.sql;
    }
    EXPECT_EQ(loginAnswer(address, product, "evil", "chosen"), 600002);  // no such operator
    EXPECT_EQ(loginAnswer(address, product, "admin", "a1"), 0);
    EXPECT_EQ(dbaccess(address, product.admin, "update sm_opr set name='管理员' where code='admin'").result, 1);
}

// A command may copy whole rows of the system's tables, but never of the operators' or the
// sessions' (a copy of the whole record carries the password or the token with it), whatever form
// of statement copies them; no password hash or token hash ever reaches a table the operators read.
TEST(ComHostAdmin, NoWholeRowCopyCarriesAPasswordOrASessionOutOfAnSqliteFile) {
    registerTessalyProxies();
    const SqliteProduct product = newSqliteProduct("OrvexCopies");
    const std::string address = ComEnvironment::instance().host().address();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(loginAnswer(address, product, "clerk", "c1"), 0);
    // Temporary tables shaped exactly as the protected ones, with a plain integer primary key.
    const auto shapeOf = [&](const std::string& table) {
        const std::string sql = sqliteOutput(product.file, "select replace(replace(sql, 'CREATE TABLE " + table +
                                                                "', 'create temp table x'), ' autoincrement', '') from "
                                                                "sqlite_schema where name='" + table + "'");
        return sql.substr(0, sql.size() - 1) + "; ";
    };
    const std::string opr = shapeOf("sm_opr");
    const std::string session = shapeOf("sm_session");
    // Each form leaves rows of its own in a table every operator reads, should it run.
    const std::string leakOpr = "; insert into sm_datadic(name) select 'leak|' || random() || '|' || passwd from x";
    const std::string leakSession = "; insert into sm_datadic(name) select 'leak|' || random() || '|' || token_hash from x";
    const std::string secret = ado::kClientSecretRefused;
    const std::string schema = ado::kClientSchemaRefused;
    const std::pair<std::string, std::string> forms[] = {
        {opr + "insert into x select * from sm_opr" + leakOpr, secret},
        {opr + "insert into x select * from main.sm_opr" + leakOpr, secret},
        {opr + "replace into x select * from sm_opr" + leakOpr, secret},
        {opr + "insert or ignore into x select * from sm_opr" + leakOpr, secret},
        {opr + "insert into x select * from sm_opr order by rid" + leakOpr, secret},
        {opr + "insert into x select * from sm_opr limit 100" + leakOpr, secret},
        {opr + "insert into x select * from (select * from sm_opr)" + leakOpr, secret},
        {opr + "with c as (select * from sm_opr) insert into x select * from c" + leakOpr, secret},
        {opr + "insert into x select * from sm_opr union all select * from sm_opr where 0" + leakOpr, secret},
        {opr + "insert into x values((select rid from sm_opr limit 1), 0, 'c', 'n', (select passwd from sm_opr limit "
               "1), '', '', '', '', '', '', '', '', '', '')" + leakOpr, secret},
        {session + "insert into x select * from sm_session" + leakSession, secret},
        {session + "create unique index temp.x_ak on x(token_hash); insert into x select * from main.sm_session" +
             leakSession, secret},
        {"create temp table x as select * from sm_opr" + leakOpr, secret},
        {"create temp table x as select * from sm_session" + leakSession, secret},
        {"create temp view v as select * from sm_opr; insert into sm_datadic(name) select passwd from v", schema},
        {"create temp table t(n); create temp trigger g after insert on t begin insert into sm_datadic(name) select "
         "passwd from sm_opr; end; insert into t values(1)", schema},
        {"insert into sm_datadic(name) select group_concat(token_hash) from sm_session", secret},
    };
    for (const auto& [sql, refusal] : forms) {
        const Answer answer = dbaccess(address, product.admin, sql);
        EXPECT_EQ(answer.result, 0) << sql;
        EXPECT_EQ(answer.rststr, refusal) << sql;
    }
    // What the file holds outside the operators' and the sessions' own rows, as the sqlite3 tool
    // dumps it, holds none of their secrets.
    std::string readable;
    std::istringstream dump(sqliteOutput(product.file, ".dump"));
    for (std::string line; std::getline(dump, line);)
        if (!line.starts_with("INSERT INTO sm_opr ") && !line.starts_with("INSERT INTO sm_session ")) readable += line + "\n";
    std::istringstream secrets(sqliteOutput(product.file, "select passwd from sm_opr union all select token_hash from "
                                                          "sm_session"));
    int checked = 0;
    for (std::string kept; std::getline(secrets, kept); ++checked)
        EXPECT_EQ(readable.find(kept), std::string::npos) << kept;
    EXPECT_EQ(checked, 2 + 5);  // two passwords; the sessions of the product's making and of three logins

    // A whole-row copy of any other table runs.
    const Answer copied = dbaccess(address, product.admin, shapeOf("sm_parameter") +
                                   "insert into x select * from sm_parameter; update sm_parameter set hvalue="
                                   "(select count(*) from x)");
    EXPECT_EQ(copied.result, 1) << copied.rststr;
}

// What a client's text reads is the system's tables: neither an operator's query nor the
// administrator's command reads the engine's own tables (the statements prepared on the session,
// the pages of the file, a setting as a table) nor an address of the process; the administrator
// may still gather the statistics the planner uses.
TEST(ComHostAdmin, SqliteClientTextReadsTheSystemsTablesNotTheEnginesOwn) {
    registerTessalyProxies();
    const SqliteProduct product = newSqliteProduct("OrvexEngine");
    const std::string address = ComEnvironment::instance().host().address();
    ASSERT_EQ(query(address, product.clerk, "select code from sm_opr where code like 'cl%'").result, 1);
    for (const char* sql : {"select hex(fts3_tokenizer('simple')) as address", "select sql from sqlite_stmt",
                            "select count(*) as pages from dbstat", "select name from pragma_table_list",
                            "select key from json_each('[1]')"}) {
        const Answer read = query(address, product.clerk, sql);
        EXPECT_EQ(read.result, 0) << sql;
        EXPECT_NE(read.rststr, "") << sql;
        const Answer copied = dbaccess(address, product.admin, std::string("insert into sm_datadic(name) ") + sql);
        EXPECT_EQ(copied.result, 0) << sql;
        EXPECT_NE(copied.rststr, "") << sql;
    }
    EXPECT_EQ(sqliteOutput(product.file, "select count(*) from sm_datadic"), "0\n");

    const Answer analyzed = dbaccess(address, product.admin, "analyze");
    EXPECT_EQ(analyzed.result, 1) << analyzed.rststr;
    EXPECT_EQ(dbaccess(address, product.admin, "ANALYZE sm_opr").result, 1);
    EXPECT_NE(sqliteOutput(product.file, "select count(*) > 0 from sqlite_stat1"), "0\n");
    EXPECT_EQ(sqliteOutput(product.file, "pragma integrity_check"), "ok\n");
}

// No column of the sessions reaches an operator or the administrator through any join, function
// or copy: a RIGHT or FULL join compares its USING column without asking the authoriser, and a
// count over such a join tells the sessions of an operator without reading a column. Every form is
// refused, and the file's dump holds no token and no token hash outside the sessions' own rows.
// ANALYZE still counts the sessions' index for the planner.
TEST(ComHostAdmin, NoJoinFunctionOrCopyReadsASessionOutOfAnSqliteFile) {
    registerTessalyProxies();
    const SqliteProduct product = newSqliteProduct("OrvexSessionJoins");
    const std::string address = ComEnvironment::instance().host().address();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(loginAnswer(address, product, "clerk", "c1"), 0);
    const std::string session = "(select 0 as rid, 'zz' as token_hash, 0 as opr, 0 as created, 0 as last_used) x";
    const char* joined = "(select 'zz' as token_hash) x full join sm_session using (token_hash)";
    const std::string reads[] = {
        std::string("select token_hash from ") + joined,
        std::string("select token_hash from sm_session right join (select 'zz' as token_hash) x using (token_hash)"),
        "select * from " + session + " natural full join sm_session",
        "select * from sm_session natural right join " + session,
        "select opr, count(*) as n from (select 0 as opr) x full join sm_session using (opr) group by opr",
        "select count(*) as n from (select 1 as opr) x full join sm_session using (opr)",
        "select rid from (select 0 as rid) x full join sm_session using (rid)",
        std::string("select group_concat(token_hash) as h from ") + joined,
        std::string("select hex(substr(token_hash, 1, 8)) as h from ") + joined,
        std::string("select (select max(token_hash) from ") + joined + ") as h",
        std::string("with c as (select token_hash from ") + joined + ") select * from c",
        std::string("select json_group_array(token_hash) as h from ") + joined,
        "select passwd from (select 'x' as passwd) x full join sm_opr using (passwd)",
    };
    const std::string copies[] = {
        std::string("insert into sm_datadic(name) select 'lk|' || token_hash from ") + joined,
        "create temp table t as select * from " + session + " natural full join sm_session; "
        "insert into sm_datadic(name) select 'lk|' || token_hash from t",
        std::string("update sm_parameter set hvalue=(select group_concat(token_hash) from ") + joined + ")",
        "insert into sm_datadic(name) select 'lk|' || opr || '|' || count(*) from (select 0 as opr) x full join "
        "sm_session using (opr) group by opr",
    };
    for (const std::string& sql : reads) {
        for (const Variant* global : {&product.clerk, &product.admin}) {
            const Answer read = query(address, *global, sql);
            EXPECT_EQ(read.result, 0) << sql;
            EXPECT_NE(read.rststr.find("sm_session"), std::string::npos) << sql << ": " << read.rststr;
        }
        const Answer copied = dbaccess(address, product.admin, "insert into sm_datadic(name) select 'lk' || random() from (" + sql + ")");
        EXPECT_EQ(copied.result, 0) << sql;
        EXPECT_EQ(copied.rststr, ado::kClientSecretRefused) << sql;
    }
    for (const std::string& sql : copies) {
        const Answer copied = dbaccess(address, product.admin, sql);
        EXPECT_EQ(copied.result, 0) << sql;
        EXPECT_EQ(copied.rststr, ado::kClientSecretRefused) << sql;
    }
    EXPECT_EQ(sqliteOutput(product.file, "select count(*) from sm_datadic where name like 'lk%'"), "0\n");

    std::string readable;
    std::istringstream dump(sqliteOutput(product.file, ".dump"));
    for (std::string line; std::getline(dump, line);)
        if (!line.starts_with("INSERT INTO sm_session ")) readable += line + "\n";
    std::vector<std::string> secrets;
    std::istringstream hashes(sqliteOutput(product.file, "select token_hash from sm_session"));
    for (std::string hash; std::getline(hashes, hash);) secrets.push_back(hash);
    for (const Variant* global : {&product.clerk, &product.admin}) {
        TOvParameters bag;
        bag.SetData(*global);
        secrets.push_back(bag.GetParam("Session").toText());
    }
    ASSERT_EQ(secrets.size(), 5u + 2u);  // the product's two sessions and three logins; two tokens
    for (const std::string& secret : secrets) EXPECT_EQ(readable.find(secret), std::string::npos) << secret;

    const Answer analyzed = dbaccess(address, product.admin, "analyze sm_session");
    EXPECT_EQ(analyzed.result, 1) << analyzed.rststr;
}

// A setting SQLite keeps for the whole process (its heap's limits, its temporary folders) is the
// host's: the administrator's command that sets one is refused, and every operator is served
// afterwards. Reading one stays his.
TEST(ComHostAdmin, AnSqliteCommandChangesNoSettingOfTheWholeHost) {
    registerTessalyProxies();
    const SqliteProduct product = newSqliteProduct("OrvexProcessPragmas");
    const std::string address = ComEnvironment::instance().host().address();
    const std::string prefix = ado::kClientProcessPragmaRefused;
    const std::pair<const char*, const char*> refused[] = {
        {"PRAGMA hard_heap_limit=20000", "hard_heap_limit"},
        {"pragma Hard_Heap_Limit = 300000", "hard_heap_limit"},
        {"pragma main.hard_heap_limit(300000)", "hard_heap_limit"},
        {"pragma soft_heap_limit=20000", "soft_heap_limit"},
        {"update sm_parameter set hvalue='x'; pragma temp_store_directory='/tmp/elsewhere'", "temp_store_directory"},
        {"pragma data_store_directory='/tmp'", "data_store_directory"},
    };
    for (const auto& [sql, name] : refused) {
        const Answer answer = dbaccess(address, product.admin, sql);
        EXPECT_EQ(answer.result, 0) << sql;
        EXPECT_EQ(answer.rststr, prefix + name) << sql;
    }
    EXPECT_EQ(sqliteOutput(product.file, "select count(*) from sm_parameter where hvalue='x'"), "0\n");
    for (const char* sql : {"pragma hard_heap_limit", "pragma soft_heap_limit", "pragma temp_store_directory"}) {
        const Answer read = dbaccess(address, product.admin, sql);
        EXPECT_EQ(read.result, 1) << sql << ": " << read.rststr;
    }
    // Every operator goes on: a fresh login, a query, a write of many rows.
    EXPECT_EQ(loginAnswer(address, product, "clerk", "c1"), 0);
    EXPECT_EQ(query(address, product.clerk, "select count(*) as n from sm_opr").result, 1);
    const Answer many = dbaccess(address, product.admin,
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                                 "insert into sm_datadic(name) select 'r' || i || hex(randomblob(20000)) from n");
    EXPECT_EQ(many.result, 1) << many.rststr;
    EXPECT_EQ(sqliteOutput(product.file, "select count(*) from sm_datadic"), "200\n");
}

TEST(ComHostAdmin, APostgresCommandLocksNobodyOutAfterTheHostStartsAgain) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    registerTessalyProxies();
    ComEnvironment& environment = ComEnvironment::instance();
    PostgresOwner owner("orvex_hostadm");
    const std::string connectionString = owner.connectionString();
    const std::string session = newDatabaseWithAdminSession(connectionString);
    environment.addProduct("OrvexPg", {}, connectionString);
    auto withoutPassword = ado::ConnectionString::parse(connectionString);
    withoutPassword.remove("Password");
    TOvParameters global;
    global.SetParam("DBconnStr", Variant(withoutPassword.toString()));
    global.SetParam("Product", Variant("OrvexPg"));
    global.SetParam("Session", Variant(session));

    const std::string& user = owner.name();
    const std::string takeOver = "alter role " + user + " password ''" + "first9Pass" + "''";
    const std::string attempts[] = {
        "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin "
        "execute '" + takeOver + "'; return null; end $f$; create constraint trigger c after insert on t deferrable "
        "initially deferred for each row execute function pg_temp.f(); insert into t values (1)",
        "alter database " + user + " set default_transaction_read_only = on",
        "alter database " + user + " connection limit 0",
        "revoke connect on database " + user + " from public",
    };
    {
        HostProcess host;
        for (const std::string& sql : attempts) {
            const Answer answer = dbaccess(host.address(), global.GetData(), sql);
            if (sql.starts_with("revoke")) continue;  // no grant option: the database warns and changes nothing
            EXPECT_EQ(answer.result, 0) << sql;
            EXPECT_NE(answer.rststr.find(sql.starts_with("create") ? "permission denied" : "must be owner"),
                      std::string::npos)
                << sql << ": " << answer.rststr;
        }
        const Answer done = dbaccess(host.address(), global.GetData(), "update sm_opr set name='管理员' where code='admin'");
        EXPECT_EQ(done.result, 1) << done.rststr;
        EXPECT_EQ(host.stop(), 0) << host.output();
    }

    // A host started anew logs an operator in; the owner logs in with psql.
    HostProcess again;
    ComPtr<Ism_opr> opr;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, again.address()).query(opr), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant rstrs;
    TOvParameters fresh;
    fresh.SetParam("DBconnStr", global.GetParam("DBconnStr"));
    fresh.SetParam("Product", Variant("OrvexPg"));
    ASSERT_EQ(opr->Login(fresh.GetData(), bag({{"loginname", Variant("admin")}, {"passwd", Variant("")}}), rstno,
                         rststr, rstrs, result),
              S_OK);
    EXPECT_EQ(result, 1) << rststr;
    EXPECT_EQ(rstrs.isRecordset() ? rstrs.recordset()->value("name").toText() : "", "管理员");
    opr.reset();
    EXPECT_EQ(again.stop(), 0) << again.output();
    const auto parsed = ado::ConnectionString::parse(connectionString);
    EXPECT_EQ(psqlAs(parsed.value("Data Source"), user, parsed.password(), user, "select current_user"), user + "\n");
}

// Nothing the administrator sends runs later as code of his own: his role may create no function,
// trigger or temporary table, so no body can change its password or login at the commit or when
// called, and a body run at once (DO) is refused by what it changed. Each form tried answers a
// refusal, and the role logs in afterwards with its password, as it did, and with no other.
TEST(ComHostAdmin, NoCodeOfTheAdministratorsChangesHisRolesPasswordOrLogin) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostcode", "OrvexPgCode");
    const Variant& global = installation.global;
    const ado::ConnectionString& parsed = installation.parsed;
    const std::string adminRole = installation.adminRole();
    // The role as the owner sees it, and whether it logs in with a password.
    const auto role = [&] {
        return installation.ownerSees("select rolcanlogin::text || ' ' || rolconnlimit || ' ' || coalesce(rolvaliduntil::text, '-') || ' ' "
                      "|| (select count(*) from pg_db_role_setting where setrole = r.oid) from pg_roles r where rolname = '" +
                          adminRole + "'");
    };
    const auto logsInWith = [&](const std::string& password) {
        return psqlAs(parsed.value("Data Source"), adminRole, password, installation.owner.name(),
                      "select current_user") == adminRole + "\n";
    };
    ASSERT_TRUE(logsInWith(parsed.password()));
    const std::string before = role();

    const std::string alter = "alter role current_user password ''stolen1''";
    struct Form {
        const char* what;
        std::string sql;
    };
    const Form forms[] = {
        {"a deferred trigger on a temporary table",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute '" +
             alter + "'; return null; end $f$; create constraint trigger c after insert on t deferrable initially "
             "deferred for each row execute function pg_temp.f(); insert into t values (1)"},
        {"the same trigger taking the password away",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute "
         "'alter role current_user password null'; return null; end $f$; create constraint trigger c after insert on t "
         "deferrable initially deferred for each row execute function pg_temp.f(); insert into t values (1)"},
        {"a plain trigger on a temporary table",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin execute '" +
             alter + "'; return null; end $f$; create trigger c after insert on t for each row execute function "
             "pg_temp.f(); insert into t values (1)"},
        {"an SQL function called in the command",
         "create function pg_temp.g() returns void language sql as $f$ " + std::string("alter role current_user valid "
         "until '2000-01-01' $f$; select pg_temp.g()")},
        {"a cursor kept past the commit, which runs its query then",
         "create function pg_temp.g() returns int language plpgsql as $f$ begin execute '" + alter +
             "'; return 1; end $f$; declare c cursor with hold for select pg_temp.g()"},
        {"a function of the schema", "create function public.g() returns int language sql as $f$ select 1 $f$"},
        {"an anonymous block that alters the role at once", "do $d$ begin execute '" + alter + "'; end $d$"},
    };
    HostProcess host;
    for (const Form& form : forms) {
        const Answer answer = dbaccess(host.address(), global, form.sql);
        EXPECT_EQ(answer.result, 0) << form.what << ": " << answer.rststr;
        EXPECT_NE(answer.rststr, "") << form.what;
        EXPECT_EQ(role(), before) << form.what;
        EXPECT_TRUE(logsInWith(parsed.password())) << form.what;
    }
    EXPECT_FALSE(logsInWith("stolen1"));
    const Answer done = dbaccess(host.address(), global, "update sm_opr set name='管理员' where code='admin'");
    EXPECT_EQ(done.result, 1) << done.rststr;
    EXPECT_EQ(host.stop(), 0) << host.output();
}

// The administrator's login keeps no setting, no default privilege and no large object, whatever
// a command does: one that makes any of them, at once or through an anonymous block, fails and is
// rolled back; orvex-install's grants reset every setting of the role in every database and take
// its default privileges and large objects away; and a database whose role lacks its rights says
// how to grant them again.
TEST(ComHostAdmin, ThePostgresAdministratorsLoginKeepsNoSettingNorLargeObjectOfItsOwn) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostset", "OrvexPgSettings");
    const Variant& global = installation.global;
    const std::string& connectionString = installation.connectionString;
    const PostgresOwner& owner = installation.owner;
    const std::string adminRole = installation.adminRole();
    // What the role holds, as psql shows it to the owner: its settings in any database, its
    // large objects, its default privileges.
    const auto held = [&] {
        return installation.ownerSees("select (select count(*) from pg_db_role_setting where setrole = '" + adminRole +
                          "'::regrole) || ' ' || (select count(*) from pg_largeobject_metadata where lomowner = '" +
                          adminRole + "'::regrole) || ' ' || (select count(*) from pg_default_acl where defaclrole = '" +
                          adminRole + "'::regrole)");
    };
    const std::string write = "update sm_opr set name='管理员' where code='admin'";

    HostProcess host;
    struct Case {
        std::string sql;
        std::string refusal;  // the whole message, or empty where the database's own words say it
    };
    const Case cases[] = {
        {"select lo_create(0)", ado::kClientLargeObjectRefused},
        {"select lo_from_bytea(0, 'x')", ado::kClientLargeObjectRefused},
        {"do $d$ begin perform lo_import('/etc/hostname'); end $d$", ""},
        {"do $d$ begin execute 'alter'||' role current_user set default_transaction_read_only = on'; end $d$",
         ado::kClientRoleRefused},
        {"do $d$ begin execute 'alter role current_user in database postgres set statement_timeout = 1'; end $d$",
         ado::kClientRoleRefused},
        {"alter default privileges grant select on tables to public", ado::kClientDefaultPrivilegesRefused},
        {"alter default privileges in schema public grant all on functions to public",
         ado::kClientDefaultPrivilegesRefused},
        {"create temp table h(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin "
         "execute 'alter role current_user in database postgres set statement_timeout = 1'; return null; end $f$; "
         "create constraint trigger t after insert on h deferrable initially deferred for each row execute function "
         "pg_temp.f(); insert into h values (1)",
         ""},
    };
    for (const Case& c : cases) {
        const Answer made = dbaccess(host.address(), global, c.sql);
        EXPECT_EQ(made.result, 0) << c.sql;
        if (c.refusal.empty()) { EXPECT_NE(made.rststr, "") << c.sql; }
        else EXPECT_EQ(made.rststr, c.refusal) << c.sql;
        EXPECT_EQ(held(), "0 0 0\n") << c.sql;
        const Answer after = dbaccess(host.address(), global, write);
        EXPECT_EQ(after.result, 1) << c.sql << ": " << after.rststr;
    }
    EXPECT_EQ(host.stop(), 0) << host.output();

    // Left behind by an earlier version: the grants of orvex-install take them away.
    auto superuser = ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
    superuser.setValue("Initial Catalog", owner.name());
    {
        ado::Connection connection(superuser.toString());
        connection.open();
        connection.executeRaw("alter role " + adminRole + " set default_transaction_read_only = on; alter role " +
                              adminRole + " in database " + owner.name() + " set lock_timeout = 1; alter role " +
                              adminRole + " in database postgres set lock_timeout = 1; alter default privileges for "
                              "role " + adminRole + " grant select on tables to public; select "
                              "lo_from_bytea(0, 'x'); do $d$ declare o oid; begin for o in select oid from "
                              "pg_largeobject_metadata loop execute format('alter large object %s owner to " +
                              adminRole + "', o); end loop; end $d$");
    }
    ASSERT_EQ(held(), "3 1 1\n");
    ado::ConnectionPool::instance().clear();
    schema::upgradeDatabase(connectionString);
    EXPECT_EQ(held(), "0 0 0\n");

    // A database whose administrator's login lost its rights says what to run.
    ado::Connection ownerConnection(connectionString);
    ownerConnection.open();
    ownerConnection.executeRaw("revoke all on sm_parameter from " + adminRole);
    ownerConnection.close();
    HostProcess again;
    const Answer refused = dbaccess(again.address(), global, "update sm_parameter set hvalue='x'");
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.rststr.rfind("数据库没有授予管理用户读写系统数据表的权限，命令没有执行。请在服务器上运行 "
                                   "orvex-install --database",
                                   0),
              0u)
        << refused.rststr;
    EXPECT_NE(refused.rststr.find("permission denied"), std::string::npos) << refused.rststr;
    schema::upgradeDatabase(connectionString);
    EXPECT_EQ(dbaccess(again.address(), global, "update sm_parameter set hvalue='x'").result, 1);
    EXPECT_EQ(again.stop(), 0) << again.output();
}

// What stops an operator's query or the administrator's command on PostgreSQL is said with what
// helps: the reader's sessions all in use (try later), the reader's login not as this installation
// set it (orvex-install), a right the command reached beyond (no setting helps), a statement that
// is no query.
TEST(ComHostAdmin, WhatStopsAPostgresQueryOrCommandIsSaidWithWhatHelps) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresProduct installation("orvex_hostsay", "OrvexPgSay");
    const Variant& global = installation.global;
    const std::string& connectionString = installation.connectionString;
    const std::string reader = ado::clientReaderName(installation.owner.name());
    const auto seats = [&](const std::string& change) {
        ado::Connection connection(connectionString);
        connection.open();
        connection.executeRaw("do $d$ begin for i in 1.." + std::to_string(ado::kReaderSeats) +
                              " loop execute format('alter role %I " + change + "', '" + reader + "_' || i); end loop; "
                              "end $d$");
    };
    // No reader's session is open yet, so each query below logs in anew.
    HostProcess host;
    const std::string count = "select count(*) as n from sm_parameter";

    struct Case {
        const char* what;
        std::function<Answer()> call;
        std::string begins;  // the message's start
        bool installs;       // whether it sends the user to orvex-install
    };
    const std::string allInUse = "查询用户" + reader + "在数据库中的连接都在使用中，已达数据库允许的上限，查询没有进行";
    const std::string notSet = "服务器不能以查询用户" + reader + "登录数据库，查询没有进行。请在服务器上运行 orvex-install --database";
    const std::string beyond = "管理用户没有执行这条命令的权限，命令没有执行";
    std::vector<Case> cases = {
        {"every seat of the reader in use", [&] { seats("connection limit 0"); return query(host.address(), global, count); },
         allInUse, false},
        {"the seats' password not the installation's",
         [&] {
             seats("connection limit 1 password ''not-the-owners''");
             return query(host.address(), global, count);
         },
         notSet, true},
    };
    for (const char* sql : {"select passwd from sm_opr", "cluster sm_datadic", "create schema elsewhere",
                            "update sm_opr set passwd = 'x'"})
        cases.push_back({sql, [&, sql] { return dbaccess(host.address(), global, sql); }, beyond, false});
    for (const char* sql : {"listen orvex_news", "declare c cursor with hold for select 1", "prepare p as select 1",
                            "do $d$ begin end $d$"})
        cases.push_back({sql, [&, sql] { return query(host.address(), global, sql); }, ado::kClientQueryNotAQuery, false});
    for (const Case& c : cases) {
        const Answer answer = c.call();
        EXPECT_EQ(answer.result, 0) << c.what;
        EXPECT_EQ(answer.rststr.rfind(c.begins, 0), 0u) << c.what << ": " << answer.rststr;
        EXPECT_EQ(answer.rststr.find("orvex-install") != std::string::npos, c.installs) << c.what << ": " << answer.rststr;
        // Each takes effect only for that call: orvex-install's grants set the seats again.
        schema::grantReaderRights(connectionString);
    }
    EXPECT_EQ(query(host.address(), global, count).result, 1);
    EXPECT_EQ(host.stop(), 0) << host.output();
}

}  // namespace
