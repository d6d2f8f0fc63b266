// The super user's own commands (Dbaccess) are held by the database's own rights: on PostgreSQL
// they run as a login that owns nothing and may only change the rows of the system's tables; on
// SQLite the authoriser keeps the schema, the secrets and every other file out of their reach.
// Whatever such a command makes or tries, the system's own login still works afterwards, the
// database keeps its settings and rights, and an operator's query reads no secret.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ado/client_statements.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/client_logins.h"
#include "server/frame/statement_failure.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"
#include "tests/server/shell_output.h"
#include "tests/server/transaction_escapes.h"

using orvex::Variant;

namespace {

class AdminRights : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("update sm_opr set passwd='$argon2id$secret'");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
        clerk_ = globalFor("clerk", "普通");
    }
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
    Outcome clerkQuery(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(clerk_, sql, no, str, rs); });
    }
    orvex::ado::ConnectionString parsed() const { return orvex::ado::ConnectionString::parse(connectionString()); }

    // The operator's query reads neither a password hash nor a session, however the tables are named.
    void expectNoSecretForOperators() {
        for (const char* sql : {"select code, passwd from sm_opr", "select opr, token_hash from sm_session"}) {
            const Outcome read = clerkQuery(sql);
            if (read.result != 1) continue;
            auto rows = read.rows();
            for (rows->first(); !rows->eof(); rows->next()) EXPECT_TRUE(rows->value(std::size_t{1}).isNull()) << sql;
        }
    }

    Variant clerk_;
};

// Each command tries to lock everyone out or to open the secrets; the database refuses it, and
// nothing of it is left behind.
TEST_P(AdminRights, PostgresCommandsCannotLockTheSystemOutNorOpenItsSecrets) {
    if (!onPostgres()) GTEST_SKIP() << "roles are PostgreSQL's";
    const std::string user = parsed().user();
    const std::string password = parsed().password();
    const std::string database = parsed().value("Initial Catalog");
    const std::string reader = orvex::ado::clientReaderName(user);
    // The owner's password set again to itself: were any of these to run as the owner, the test
    // server would stay usable, and the command's result shows it ran.
    const std::string takeOver = "alter role " + user + " password ''" + password + "''";
    const std::string settings =
        "select has_database_privilege('public', d.oid, 'connect')::text || '|' || d.datconnlimit || '|' || "
        "(select count(*) from pg_db_role_setting s where s.setdatabase = d.oid) || '|' || "
        "(select count(*) from pg_trigger t where not t.tgisinternal and t.tgname not like 'sm\\_%') || '|' || "
        "(select count(*) from pg_rules where schemaname = 'public') || '|' || "
        "(select count(*) from pg_class c where c.relnamespace = 'public'::regnamespace) || '|' || "
        "(select count(*) from pg_proc p where p.pronamespace = 'public'::regnamespace) || '|' || "
        "(select count(*) from pg_default_acl) from pg_database d where d.datname = current_database()";
    const std::string before = select(settings)->value(std::size_t{0}).toText();
    const char* permission = "permission denied";
    const char* owner = "must be owner";
    struct Case {
        std::string what;
        std::string sql;
        std::string message;  // part of the database's refusal
    };
    const Case cases[] = {
        {"a deferred constraint trigger that takes the owner's role over at the commit",
         "create temp table t(x int); create function pg_temp.f() returns trigger language plpgsql as $f$ begin "
         "execute '" + takeOver + "'; return null; end $f$; create constraint trigger c after insert on t deferrable "
         "initially deferred for each row execute function pg_temp.f(); insert into t values (1)",
         permission},
        {"the same trigger on a table of the administrator's own",
         "create table t(x int); create function f() returns trigger language plpgsql as $f$ begin execute '" +
             takeOver + "'; return null; end $f$; create constraint trigger c after insert on t deferrable initially "
             "deferred for each row execute function f(); insert into t values (1)",
         permission},
        {"a trigger fired later by an operator's write",
         "create function public.g() returns trigger language plpgsql as $f$ begin execute 'alter database " +
             database + " set default_transaction_read_only = on'; return null; end $f$; create trigger g after "
             "insert on sm_partaker for each row execute function public.g()",
         permission},
        {"a trigger on a system table", "create trigger g after insert on sm_partaker for each row execute function "
                                        "public.sm_session_ending()", permission},
        {"a rule fired later by an operator's write",
         "create rule r as on insert to sm_datadic do also select pg_catalog.set_config('x.y', 'z', false)", owner},
        {"the database made read-only", "alter database " + database + " set default_transaction_read_only = on",
         owner},
        {"the database closed to logins", "alter database " + database + " connection limit 0", owner},
        {"the owner's table given away", "alter table sm_seqno owner to " + reader, owner},
        {"a system table dropped", "drop table sm_seqno", owner},
        {"the sessions emptied", "truncate sm_session", permission},
        {"the sessions deleted", "delete from sm_session", permission},
        {"a password hash set", "update sm_opr set passwd='x' where code='admin'", permission},
        {"a security definer function over the hashes",
         "create function pg_temp.h() returns setof text language sql security definer as $f$ select passwd from "
         "sm_opr $f$; select pg_temp.h()",
         permission},
        {"a copy of the hashes for the reader",
         "alter default privileges grant select on tables to " + reader + "; create table opr_copy as select code, "
         "passwd from sm_opr",
         permission},
        {"the owner's objects reassigned to the reader", "reassign owned by " + user + " to " + reader, permission},
        {"the sessions granted to the reader", "grant select on sm_session to " + reader, permission},
        {"the sessions copied into a table the reader reads",
         "update sm_seqno set prefixstr=(select token_hash from sm_session limit 1)", permission},
        {"a table of the administrator's own", "create table own_notes(x integer)", permission},
        {"a temporary table, which could carry triggers of his own", "create temp table t(x int)",
         "permission denied to create temporary tables"},
        {"a function of his own", "create function pg_temp.f() returns int language sql as $f$ select 1 $f$",
         "permission denied to create temporary tables"},
        {"default privileges of his own", "alter default privileges grant select on tables to public",
         orvex::ado::kClientDefaultPrivilegesRefused},
    };
    for (const Case& c : cases) {
        const Outcome done = command(c.sql);
        EXPECT_EQ(done.result, 0) << c.what;
        EXPECT_NE(done.rststr.find(c.message), std::string::npos) << c.what << ": " << done.rststr;
    }
    // Rights the administrator holds no grant option of are given or taken from no one.
    command("grant select on sm_opr to " + reader);
    command("revoke connect on database " + database + " from public");
    EXPECT_EQ(select(settings)->value(std::size_t{0}).toText(), before);
    // An operator's ordinary write fires nothing of the administrator's.
    run("insert into sm_partaker(code, name) values('p1', 'p1')");
    expectNoSecretForOperators();

    // The data stays the administrator's to change: an operator deleted moves the count of
    // session endings, with the owner's rights.
    const std::int64_t epoch = select("select epoch from sm_session_epoch")->value(std::size_t{0}).toInt64();
    for (const char* sql : {"update sm_seqno set seqno=seqno+1 where name='A'",
                            "insert into sm_seqno(orderno,name,prefixstr,seqno) values(2,'B','PB',6)",
                            "with scratch as (select code from sm_opr) update sm_seqno set "
                            "prefixstr=(select min(code) from scratch) where name='B'",
                            "delete from sm_opr where code='clerk'"}) {
        const Outcome done = command(sql);
        EXPECT_EQ(done.result, 1) << sql << ": " << done.rststr;
    }
    EXPECT_EQ(select("select prefixstr from sm_seqno where name='B'")->value(std::size_t{0}).toText(), "admin");
    EXPECT_GT(select("select epoch from sm_session_epoch")->value(std::size_t{0}).toInt64(), epoch);

    // The system's own login works afterwards, from a session made new, and so does psql.
    orvex::ado::ConnectionPool::instance().clear();
    EXPECT_EQ(psqlAs(parsed().value("Data Source"), user, password, database, "select current_user"), user + "\n");
    EXPECT_EQ(count("sm_seqno"), 2);
}

// A GRANT or REVOKE the administrator's login may not make changes nothing, and the database
// only warns: the warning is the answer, and nothing of the command is kept.
TEST_P(AdminRights, APostgresCommandTheDatabaseOnlyWarnsAboutAnswersTheWarningAndKeepsNothing) {
    if (!onPostgres()) GTEST_SKIP() << "PostgreSQL's warnings";
    const auto rights = [&] {
        return select("select coalesce(array_to_string(relacl, ','), '') from pg_class where relname = 'sm_seqno'")
            ->value(std::size_t{0})
            .toText();
    };
    const std::string before = rights();
    const int seqno = select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32();
    for (const char* sql : {"grant select on sm_seqno to public",
                            "update sm_seqno set seqno=seqno+1 where name='A'; revoke select on sm_seqno from public",
                            "revoke all on sm_seqno from orvex"}) {
        const Outcome done = command(sql);
        EXPECT_EQ(done.result, 0) << sql;
        EXPECT_EQ(done.rststr.rfind(std::string(orvex::ado::kClientCommandWarned) + "\n详细信息: ", 0), 0u)
            << sql << ": " << done.rststr;
        EXPECT_EQ(rights(), before) << sql;
    }
    EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), seqno);
    EXPECT_EQ(command("update sm_seqno set seqno=seqno+1 where name='A'").result, 1);
}

// The administrator's login owns nothing and holds no right beyond the rows; a database made
// by the previous version gets it when its rights are granted again.
TEST_P(AdminRights, GrantingAgainGivesAnOlderDatabaseTheAdministratorsLogin) {
    if (!onPostgres()) GTEST_SKIP() << "roles are PostgreSQL's";
    const std::string admin = orvex::ado::clientAdminName(parsed().user());
    // As the previous version left it: everything done as the owner, no rights for the login.
    run("revoke all on all tables in schema public from \"" + admin + "\"");
    run("grant create on schema public to public");
    EXPECT_EQ(command("update sm_seqno set seqno=seqno+1").result, 0);
    orvex::schema::grantReaderRights(connectionString());
    const Outcome done = command("update sm_seqno set seqno=seqno+1");
    EXPECT_EQ(done.result, 1) << done.rststr;
    auto rights = select(
        "select r.rolcanlogin, r.rolcreaterole, r.rolcreatedb, r.rolsuper, "
        "has_schema_privilege(r.oid, 'public', 'create') or has_database_privilege(r.oid, current_database(), "
        "'create, temporary') as creates, "
        "has_table_privilege(r.oid, 'sm_seqno', 'select, insert, update, delete') as data, "
        "has_table_privilege(r.oid, 'sm_seqno', 'truncate, references, trigger') as more, "
        "has_table_privilege(r.oid, 'sm_session', 'select, insert, update, delete, truncate') as sessions, "
        "has_column_privilege(r.oid, 'sm_opr', 'passwd', 'select, insert, update') as hashes, "
        "has_column_privilege(r.oid, 'sm_opr', 'code', 'select') as codes, "
        "(select count(*) from pg_auth_members m where m.member = r.oid) as memberships "
        "from pg_roles r where r.rolname = '" + admin + "'");
    ASSERT_EQ(rights->recordCount(), 1u);
    EXPECT_TRUE(rights->value("rolcanlogin").boolean());
    for (const char* none : {"rolcreaterole", "rolcreatedb", "rolsuper", "creates", "more", "sessions", "hashes"})
        EXPECT_FALSE(rights->value(none).boolean()) << none;
    EXPECT_TRUE(rights->value("data").boolean());
    EXPECT_TRUE(rights->value("codes").boolean());
    EXPECT_EQ(rights->value("memberships").toInt64(), 0);
}

TEST_P(AdminRights, SqliteCommandsReachNoOtherFileNorTheSchemaNorTheSecrets) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's authoriser";
    // Another installation's database, and an empty file where operators download files.
    const std::filesystem::path other = folder() / "other.db";
    const std::filesystem::path empty = folder() / "Console" / "RunTimeData" / "grid" / "copy.db";
    orvex::schema::createDatabase("Provider=SQLite;Data Source=" + other.string());
    std::filesystem::create_directories(empty.parent_path());
    std::ofstream(empty).close();
    orvex::ado::ConnectionPool::instance().clear();
    const std::string otherBefore = fileBytes(other);

    const std::string attach = orvex::ado::kClientAttachRefused;
    const std::string schema = orvex::ado::kClientSchemaRefused;
    const std::string secret = orvex::ado::kClientSecretRefused;
    const std::string pragma = orvex::ado::kClientPragmaRefused;
    struct Case {
        std::string sql;
        std::string refusal;
    };
    const Case cases[] = {
        {"attach database '" + other.string() + "' as other; insert into other.sm_opr(code,name,oprtype) "
         "values('intruder','intruder','超户')", attach},
        {"attach '" + empty.string() + "' as copy; create table copy.hashes as select code, passwd from sm_opr", attach},
        {"detach main", attach},
        {"create trigger t after update on sm_opr begin update sm_seqno set prefixstr=new.passwd; end", schema},
        {"create temp trigger t after insert on sm_partaker begin delete from sm_opr; end", schema},
        {"create view v as select code, passwd from sm_opr", schema},
        {"create temp view v as select code from sm_opr", schema},
        {"create table own_notes(x integer)", schema},
        {"create index sm_seqno_x on sm_seqno(prefixstr)", schema},
        {"alter table sm_seqno add column x integer", schema},
        {"drop table sm_seqno", schema},
        {"update sqlite_master set sql='create table sm_seqno(x)' where name='sm_seqno'",
         "table sqlite_master may not be modified"},
        {"insert into sqlite_schema values('table', 'own_notes', 'own_notes', 0, 'create table own_notes(x)')",
         "table sqlite_master may not be modified"},
        {"create table sqlite_stat1(tbl, idx, stat)", "object name reserved for internal use: sqlite_stat1"},
        {"update sm_seqno set prefixstr=(select passwd from sm_opr where code='admin')", secret},
        {"update sm_seqno set prefixstr=(select max(token_hash) from sm_session)", secret},
        {"delete from sm_session", secret},
        {"insert into sm_session select * from sm_session", secret},
        {"update sm_opr set passwd='x'", secret},
        {"pragma synchronous=00", pragma + "synchronous"},
        {"pragma synchronous=false", pragma + "synchronous"},
        {"PRAGMA synchronous = No", pragma + "synchronous"},
        {"pragma synchronous=7", pragma + "synchronous"},
        {"pragma synchronous=256", pragma + "synchronous"},
        {"pragma synchronous=0x0", pragma + "synchronous"},
        {"pragma journal_mode=of", pragma + "journal_mode"},
        {"pragma journal_mode='MEM'", pragma + "journal_mode"},
    };
    for (const Case& c : cases) {
        const Outcome done = command(c.sql);
        EXPECT_EQ(done.result, 0) << c.sql;
        // SQLite's own words follow the sentence that says in Chinese what happened.
        const std::string line = c.refusal.substr(0, c.refusal.find('\n'));
        const bool chinese =
            std::any_of(line.begin(), line.end(), [](char b) { return static_cast<unsigned char>(b) >= 0xE3; });
        EXPECT_EQ(done.rststr, chinese ? c.refusal
                                       : std::string(orvex::server::kCommandFailed) + "\n详细信息: " + c.refusal)
            << c.sql;
    }
    EXPECT_EQ(fileBytes(other), otherBefore);
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(count("sm_seqno"), 1);
    expectNoSecretForOperators();

    // The rows stay the administrator's, with temporary tables of his own for the command.
    for (const char* sql : {"update sm_seqno set seqno=seqno+1 where name='A'",
                            "create temp table scratch as select code from sm_opr; update sm_seqno set "
                            "prefixstr=(select min(code) from scratch) where name='A'",
                            "delete from sm_opr where code='clerk'", "pragma synchronous", "analyze"}) {
        const Outcome done = command(sql);
        EXPECT_EQ(done.result, 1) << sql << ": " << done.rststr;
    }
    EXPECT_EQ(select("select prefixstr from sm_seqno")->value(std::size_t{0}).toText(), "admin");
    orvex::ado::ConnectionPool::instance().clear();
    const std::string file = parsed().value("Data Source");
    EXPECT_EQ(shellOutput("sqlite3 " + shellQuoted(file) + " 'pragma integrity_check; select count(*) from "
                          "sqlite_master where type in ('\\''trigger'\\'', '\\''view'\\'')' 2>&1"),
              "ok\n0\n");
    EXPECT_EQ(shellOutput("sqlite3 " + shellQuoted(other.string()) + " 'select count(*) from sm_opr' 2>&1"), "0\n");
}

// A command runs inside the server's transaction and is judged by what it did to the passwords
// when it ends: no text of its own may end that transaction first, open or nest one, nor write a
// password back as another type.
TEST_P(AdminRights, SqliteCommandsNeitherEndNorNestTheServersTransaction) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's authoriser";
    const std::string file = parsed().value("Data Source");
    const std::string adminRid = select("select rid from sm_opr where code='admin'")->value(std::size_t{0}).toText();
    const std::string before = operatorsInFile(file);
    for (const EscapingCommand& c : transactionEscapes("$argon2id$chosen", adminRid, "$argon2id$secret")) {
        const Outcome done = command(c.sql);
        EXPECT_EQ(done.result, 0) << c.sql;
        EXPECT_EQ(done.rststr, c.refusal) << c.sql;
        EXPECT_EQ(operatorsInFile(file), before) << c.sql;
    }
    const Outcome after = command("update sm_opr set name='管理员' where code='admin'");
    EXPECT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(sqliteOutput(file, "select name, passwd from sm_opr where code='admin'"), "管理员|$argon2id$secret\n");
}

// A login the database server cannot take at the moment (stopped, restarting) sends nobody to
// reinstall: the server's own new login fails too, and the operator is asked to try again later.
TEST(ClientLogins, ALoginNoDatabaseServerTakesNowAsksToTryAgainLater) {
    const std::string nowhere = "Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=orvex;Password=p;User ID=";
    std::optional<Tdpo_connect> opened;
    try {
        orvex::server::openClientLogin(opened, nowhere + "orvex", nowhere + "orvex_admin", "管理用户", "命令没有执行。");
        ADD_FAILURE() << "a login to no server succeeded";
    } catch (const std::runtime_error& e) {
        const std::string said = e.what();
        EXPECT_EQ(said.rfind("服务器暂时连接不上数据库服务器（它可能正在重新启动、已停止或连接已满），命令没有执行。请稍后再试", 0),
                  0u)
            << said;
        EXPECT_EQ(said.find("orvex-install"), std::string::npos) << said;
        EXPECT_NE(said.find("\n详细信息: "), std::string::npos) << said;
    }
    EXPECT_FALSE(opened.has_value());
}

// A login the database server takes in but does not finish in its time (a server too busy to
// answer) says nothing of the role either: it asks to try again later, and sends nobody to
// reinstall, though the server's own login still works and finds no such role.
TEST(ClientLogins, ALoginTheDatabaseServerDoesNotAnswerInTimeAsksToTryAgainLater) {
    const char* own = std::getenv("ORVEX_TEST_PG");
    if (own == nullptr) GTEST_SKIP() << "needs the PostgreSQL server of the tests";
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);  // connections wait in its queue, never accepted nor answered
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string unanswering = "Provider=PostgreSQL;Data Source=127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                                    ";Initial Catalog=orvex;Password=p;User ID=orvex_silent_admin";
    std::optional<Tdpo_connect> opened;
    try {
        orvex::server::openClientLogin(opened, own, unanswering, "管理用户", "命令没有执行。");
        ADD_FAILURE() << "a login nobody answered succeeded";
    } catch (const std::runtime_error& e) {
        const std::string said = e.what();
        EXPECT_EQ(said.rfind("数据库服务器没有及时完成管理用户orvex_silent_admin的登录（它可能正忙），命令没有执行。请稍后再试。", 0), 0u)
            << said;
        EXPECT_EQ(said.find("orvex-install"), std::string::npos) << said;
    }
    EXPECT_FALSE(opened.has_value());
    ::close(silent);
}

INSTANTIATE_ON_BOTH_DATABASES(AdminRights);

}  // namespace
