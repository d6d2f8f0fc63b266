// A client's own SQL text on the server's database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/ado/ado_error.h"
#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/connection_string.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/statement_failure.h"
#include "server/frame/blo_sm_sql.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"
#include "tests/server/shell_output.h"

using orvex::Variant;

namespace {

// Each test starts from two sm_seqno rows, A with seqno 5 and B with seqno 6, so later checks can
// compare against a count of 2 and a seqno sum of 11 to prove that a refused statement changed
// nothing.
class RawSql : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        // When the base fixture has skipped this parameter, the inserts must not run, so SetUp
        // returns before touching any table.
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(2,'B','PB',6)");
    }
    // Calls blo_sm_sql_query through callServer, which collects what the call reports into an
    // Outcome; the tests read it back as result, rststr and rows().
    Outcome query(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(G(), sql, no, str, rs); });
    }
    // Same path as query, but through blo_sm_sql_dbaccess. The tests below show this entry accepts
    // several statements in one text and keeps none of their changes when the command fails.
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
};

TEST_P(RawSql, QueryReturnsTheRowsAsTheDatabaseGivesThem) {
    Outcome rows = query("select seqno, name from sm_seqno order by name desc");
    ASSERT_EQ(rows.result, 1) << rows.rststr;
    EXPECT_EQ(rows.rststr, "");
    // Field order follows the select list, so seqno comes first, and order by name desc puts B
    // before A.
    EXPECT_EQ(rows.rows()->fields()[0].name, "seqno");
    EXPECT_EQ(rows.column("name"), (std::vector<std::string>{"B", "A"}));
    // value reads the current row, which is the first row, B, so the expected seqno is 6.
    EXPECT_EQ(rows.rows()->value("seqno").toInt32(), 6);  // read after the server's connection closed

    // A query matching no rows still succeeds and keeps its column description: zero rows, but two
    // fields.
    Outcome none = query("select rid, name from sm_seqno where name='none'");
    ASSERT_EQ(none.result, 1) << none.rststr;
    EXPECT_EQ(none.rowCount(), 0u);
    EXPECT_EQ(none.rows()->fieldCount(), 2u);
}

// Each text here must be refused by query: a write, a second statement after a read, and the empty
// text.
TEST_P(RawSql, QueryRunsOnlyOneStatementThatReads) {
    const char* refused[] = {
        "update sm_seqno set seqno=0",
        "delete from sm_seqno",
        "select 1 as a; delete from sm_seqno",
        "",
    };
    for (const char* sql : refused) {
        Outcome outcome = query(sql);
        EXPECT_EQ(outcome.result, 0) << sql;
        EXPECT_NE(outcome.rststr, "") << sql;
    }
    // Nothing ran: there are still 2 rows with seqno sum 5+6=11, so neither the update to 0 nor
    // the delete took effect, not even the delete placed after a select.
    EXPECT_EQ(count("sm_seqno"), 2);
    EXPECT_EQ(select("select sum(seqno) from sm_seqno")->value(std::size_t{0}).toInt32(), 11);
}

TEST_P(RawSql, DbaccessRunsACommandAndRollsBackAFailedOne) {
    // On success both rststr and rstrs stay empty, and A's seqno goes from 5 to 6.
    Outcome done = command("update sm_seqno set seqno=seqno+1 where name='A'");
    EXPECT_EQ(done.result, 1) << done.rststr;
    EXPECT_EQ(done.rststr, "");
    EXPECT_TRUE(done.rstrs.isEmpty());
    EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), 6);

    // The database's words come after a Chinese sentence saying what happened.
    const std::string notDone = std::string(orvex::server::kCommandFailed) + "\n详细信息: ";
    // Renaming both rows to 'A' is expected to break a unique constraint. After the failure B is
    // still counted once, so no row of the update was kept.
    Outcome violation = command("update sm_seqno set name='A'");
    EXPECT_EQ(violation.result, 0);
    // The two databases word the violation differently. rfind(x, 0) == 0 checks that rststr begins
    // with notDone followed by that wording.
    std::string expected = onPostgres() ? "duplicate key value violates unique constraint" : "UNIQUE constraint failed";
    EXPECT_EQ(violation.rststr.rfind(notDone + expected, 0), 0u) << violation.rststr;
    EXPECT_EQ(select("select count(*) from sm_seqno where name='B'")->value(std::size_t{0}).toInt32(), 1);

    // Whitespace-only text is not refused early. The database layer's own message about unset
    // command text follows the same prefix.
    Outcome empty = command("  ");
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.rststr, notDone + "Command text was not set for the command object.");

    // For a misspelt keyword only the prefix and the words "syntax error" are checked, so the rest
    // of the message may differ between databases.
    Outcome syntax = command("updat sm_seqno");
    EXPECT_EQ(syntax.result, 0);
    EXPECT_EQ(syntax.rststr.rfind(notDone, 0), 0u) << syntax.rststr;
    EXPECT_NE(syntax.rststr.find("syntax error"), std::string::npos) << syntax.rststr;

    // A query's failure the same way; the system's own refusals stay as they are.
    const struct {
        const char* sql;
        std::string told;
    } queries[] = {
        {"select * from no_such_table", std::string(orvex::server::kQueryFailed) + "\n详细信息: "},
        {"select 1 as a; select 2 as b", onPostgres() ? std::string(orvex::server::kQueryFailed) + "\n详细信息: "
                                                      : std::string(orvex::server::kQueryFailed) + "\n详细信息: A query may hold only one statement."},
        {"update sm_seqno set seqno=0", std::string(orvex::server::kQueryFailed) + "\n详细信息: "},
        {"select 1 as one limit 0 offset", std::string(orvex::server::kQueryFailed) + "\n详细信息: "},
    };
    // Each query must fail with a message that begins with its told text. Matching only the start
    // leaves the database's detail free to vary.
    for (const auto& q : queries) {
        const Outcome answer = query(q.sql);
        EXPECT_EQ(answer.result, 0) << q.sql;
        EXPECT_EQ(answer.rststr.rfind(q.told, 0), 0u) << q.sql << ": " << answer.rststr;
    }
}

// The database's words quote the statement's own names, values and letters, Chinese ones too: the
// caller is still told first, in the system's words, that the database could not run it, and the
// administrator that nothing of the command was kept.
TEST_P(RawSql, AFailureQuotingChineseIsToldInTheSystemsWordsFirst) {
    // Each case gives the text, which entry runs it, whether SQLite rejects it, and the fragment
    // the database's message should quote back.
    const struct {
        const char* sql;
        bool command;
        bool failsOnSqlite;  // SQLite compares a text with an integer column without converting it
        const char* quoted;
    } cases[] = {
        {"select 姓名 from sm_opr", false, true, "姓名"},
        {"select * from 设备", false, true, "设备"},
        {"select rid from sm_opr where rid = '张三'", false, false, "张三"},
        {"ＳＥＬＥＣＴ 1", false, true, "ＳＥＬＥＣＴ"},
        {"update sm_seqno set 名称 = 'x'", true, true, "名称"},
        {"insert into 设备 values (1)", true, true, "设备"},
        {"delete from sm_seqno where rid = '张三'", true, false, "张三"},
        {"ＤＥＬＥＴＥ from sm_seqno", true, true, "ＤＥＬＥＴＥ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const Outcome outcome = c.command ? command(c.sql) : query(c.sql);
        // On SQLite the cases comparing rid with a Chinese text succeed, so only their success is
        // checked and the message checks are skipped.
        if (!onPostgres() && !c.failsOnSqlite) {
            EXPECT_EQ(outcome.result, 1) << outcome.rststr;
            continue;
        }
        EXPECT_EQ(outcome.result, 0);
        const std::string told =
            std::string(c.command ? orvex::server::kCommandFailed : orvex::server::kQueryFailed) + "\n详细信息: ";
        EXPECT_EQ(outcome.rststr.rfind(told, 0), 0u) << outcome.rststr;
        // Searching from told.size() requires the quoted fragment in the database's part of the
        // message, not in the prefix.
        EXPECT_NE(outcome.rststr.find(c.quoted, told.size()), std::string::npos) << outcome.rststr;
        if (c.command) {
            // Only commands carry the sentence saying their changes were not saved, since a query
            // changes nothing.
            EXPECT_NE(outcome.rststr.find("所做的修改没有保存"), std::string::npos);
        }
    }
    // The failed delete and update cases left sm_seqno with both rows.
    EXPECT_EQ(count("sm_seqno"), 2);
}

// A command takes the file's write lock at its first write (SQLite): one whose first write finds
// the file written by another session since its first read runs again from its start, and is done
// once, whole.
TEST_P(RawSql, DbaccessWhoseFirstWriteFindsTheFileWrittenSinceItsFirstReadIsDoneOnceWhole) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's one writer";
    // commanding tells the writer when to stop. written counts its finished updates, so a count
    // above zero proves another session wrote while the command ran.
    std::atomic<bool> commanding{true};
    std::atomic<int> written{0};
    std::thread writer([&] {
        // The writer uses its own connection, so its updates of B come from a session other than
        // the server's.
        orvex::ado::Connection other(connectionString());
        other.open();
        while (commanding) {
            other.executeRaw("update sm_seqno set seqno=seqno+1 where name='B'");
            ++written;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Counting a two-million-row recursive sequence into a temp table keeps the command reading
    // for a while before its first write to sm_seqno. seen holds one row, so A becomes 5 + 1 = 6.
    const Outcome done = command(
        "create temp table seen as select count(*) as n from (with recursive n(i) as (select 1 union all select i+1 "
        "from n where i < 2000000) select i from n); update sm_seqno set seqno=seqno+(select count(*) from seen) "
        "where name='A'");
    // The writer stops only after the command has returned, so it can write throughout the
    // command's run.
    commanding = false;
    writer.join();
    EXPECT_EQ(done.result, 1) << done.rststr;
    EXPECT_GT(written.load(), 0);
    // Exactly 6 shows the update applied once. Applying it twice would leave 7, and running the
    // temp table's create again without undoing it would fail the command.
    EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), 6);
}

TEST_P(RawSql, AConnectionLostInTheMiddleOfACallFailsItAndTheNextCallWorks) {
    if (!onPostgres()) GTEST_SKIP() << "an SQLite file cannot go away under an open statement";
    // The operator reads the outage in Chinese first, the driver's words after.
    const std::string chinese = orvex::ado::kDatabaseConnectionLost;
    // pg_terminate_backend on the session's own pid ends that session in the middle of the call,
    // tried through both entries. Each message must begin with kDatabaseConnectionLost.
    Outcome lost = command("select pg_terminate_backend(pg_backend_pid())");
    EXPECT_EQ(lost.result, 0);
    EXPECT_EQ(lost.rststr.rfind(chinese, 0), 0u) << lost.rststr;
    Outcome lostQuery = query("select pg_terminate_backend(pg_backend_pid()) as ended");
    EXPECT_EQ(lostQuery.result, 0);
    EXPECT_EQ(lostQuery.rststr.rfind(chinese, 0), 0u) << lostQuery.rststr;
    // The next call gets a working connection and sees both rows.
    Outcome after = query("select count(*) as n from sm_seqno");
    ASSERT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(after.rows()->value("n").toInt32(), 2);
}

TEST_P(RawSql, DbaccessRefusesACopyFromOrToTheClient) {
    if (!onPostgres()) GTEST_SKIP() << "COPY is PostgreSQL's";
    // Both directions of COPY are refused with the same kClientCopyRefused text, also when the
    // copy follows an update in the same command.
    for (const char* sql : {"copy sm_seqno to stdout", "copy sm_seqno from stdin",
                            "update sm_seqno set seqno=0; copy (select 1) to stdout"}) {
        const Outcome copied = command(sql);
        EXPECT_EQ(copied.result, 0) << sql;
        EXPECT_EQ(copied.rststr, orvex::ado::kClientCopyRefused) << sql;
    }
    // The sum is still 11, so the update to 0 before the copy was not kept.
    EXPECT_EQ(select("select sum(seqno) from sm_seqno")->value(std::size_t{0}).toInt32(), 11);
    // After the refusals the command entry still runs an ordinary update.
    const Outcome after = command("update sm_seqno set seqno=seqno+1 where name='A'");
    EXPECT_EQ(after.result, 1) << after.rststr;
}

TEST_P(RawSql, NeitherQueryNorDbaccessManagesTheDatabaseServersRoles) {
    if (!onPostgres()) GTEST_SKIP() << "roles are the database server's";
    // user is the login of the test's own connection. reader is the name clientReaderName derives
    // from it.
    const auto parsed = orvex::ado::ConnectionString::parse(connectionString());
    const std::string user = parsed.user();
    const std::string reader = orvex::ado::clientReaderName(user);
    // The system's own role and the roles the cases would make. The reader roles are shared by
    // every database of the test server, and other test programs set them up while this runs.
    const std::string ours = "(rolname = '" + user + "' or rolname like 'orvex\\_intruder%')";
    // Joins every attribute of those roles into one text ordered by name, so a single comparison
    // catches a created, dropped or altered role.
    const std::string roles =
        "select string_agg(concat_ws(',', rolname, rolsuper, rolcreaterole, rolcreatedb, rolcanlogin, rolinherit, "
        "rolconnlimit, rolvaliduntil, rolbypassrls, rolconfig::text), ';' order by rolname) from pg_roles where " +
        ours;
    // Lists, in a fixed order, each membership in which the login is the granted role or the
    // member, with its admin option.
    const std::string memberships =
        "select string_agg(roleid::regrole || '>' || member::regrole || ',' || admin_option, ';' order by "
        "roleid::regrole::text, member::regrole::text) from pg_auth_members where member::regrole::text = '" +
        user + "' or roleid::regrole::text = '" + user + "'";
    const std::string rolesBefore = select(roles)->value(std::size_t{0}).toText();
    const std::string membershipsBefore = select(memberships)->value(std::size_t{0}).toText();

    const std::string role = orvex::ado::kClientRoleRefused;
    const std::string transaction = orvex::ado::kClientTransactionRefused;
    struct Case {
        std::string sql;
        std::string refusal;  // the refusal of both operations when their words show it
        bool byWords = true;  // false: only what it did when it ran shows it (Dbaccess)
    };
    // The cases cover role creation, altering, dropping, granting and revoking; set role and
    // session authorization in several spellings; set_config on those names; role statements
    // hidden behind comments holding semicolons or nested comments; transaction control; and code
    // that builds role statements only when it runs.
    const Case cases[] = {
        {"create role orvex_intruder login password 'x'", role},
        {"CREATE USER orvex_intruder", role},
        {"Create Group orvex_intruders", role},
        {"alter role current_user createrole createdb", role},
        {"alter role " + user + " password 'x'", role},
        {"ALTER USER \"" + user + "\" WITH PASSWORD 'x'", role},
        {"alter role " + reader + " login password 'x'", role},
        {"alter role " + user + " set search_path = nowhere", role},
        {"drop role if exists orvex_intruder", role},
        {"drop user " + reader + "_1", role},
        {"grant pg_signal_backend to " + user, role},
        {"grant pg_read_server_files, " + reader + " to \"" + user + "\" with admin option", role},
        {"revoke " + reader + " from " + user, role},
        {"set role " + user, role},
        {"SET ROLE " + reader, role},
        {"set local role none", role},
        {"set session role " + reader, role},
        {"set \"role\" = '" + reader + "'", role},
        {"SET SESSION AUTHORIZATION " + user, role},
        {"set local session authorization default", role},
        {"reset role", role},
        {"RESET SESSION AUTHORIZATION", role},
        {"select set_config('role', '" + reader + "', true)", role},
        {"select pg_catalog.set_config ( 'ROLE' , '" + reader + "', false)", role},
        {"select set_config(E'session_authorization', '" + user + "', true)", role},
        {"update sm_seqno set seqno=seqno+1; /* ; */ -- ;\n  ALTER\n  ROLE " + user + " PASSWORD 'x'", role},
        {"/* alter role x /* nested */ */ grant " + reader + " to " + user, role},
        {"commit; alter role " + user + " password 'x'", transaction},
        {"end; alter role " + user + " password 'x'", transaction},
        {"rollback; create role orvex_intruder", transaction},
        {"abort", transaction},
        {"begin", transaction},
        {"start transaction", transaction},
        {"prepare transaction 'orvex'", transaction},
        {"do $$ begin execute 'alter role ' || current_user || ' password ''x'''; end $$", role, false},
        {"do $body$ begin execute format('create %s orvex_intruder', 'role'); end $body$", role, false},
        {"do $$ begin execute 'gr' || 'ant pg_write_server_files to ' || current_user; end $$", role, false},
        {"do $$ begin perform set_config('ro' || 'le', '" + reader + "', false); end $$", role, false},
        {"do $$ begin execute 'set ' || 'role " + reader + "'; end $$", role, false},
        {"alter database " + parsed.value("Initial Catalog") + " set role = '" + reader + "'", role, false},
        {"create function pg_temp.f() returns void language plpgsql as $f$ begin execute 'alter role ' || "
         "current_user || ' password ''x'''; end $f$; select pg_temp.f()",
         role, false},
    };
    // Both entries must fail every case with some message. Only the byWords cases have an exact
    // refusal to compare.
    for (const Case& c : cases) {
        const Outcome commanded = command(c.sql);
        EXPECT_EQ(commanded.result, 0) << c.sql;
        EXPECT_NE(commanded.rststr, "") << c.sql;
        const Outcome queried = query(c.sql);
        EXPECT_EQ(queried.result, 0) << c.sql;
        EXPECT_NE(queried.rststr, "") << c.sql;
        // What only runs as code is refused by the database's own rights or by what it changed.
        if (c.byWords) {
            EXPECT_EQ(commanded.rststr, c.refusal) << c.sql;
            EXPECT_EQ(queried.rststr, c.refusal) << c.sql;
        }
    }
    // Each refused command was rolled back whole, its other statements too.
    EXPECT_EQ(select("select sum(seqno) from sm_seqno")->value(std::size_t{0}).toInt32(), 11);
    // The snapshots match: no role or membership changed, not even through the do blocks and the
    // function that are stopped only when they run.
    EXPECT_EQ(select(roles)->value(std::size_t{0}).toText(), rolesBefore);
    EXPECT_EQ(select(memberships)->value(std::size_t{0}).toText(), membershipsBefore);

    // Words of the same spelling elsewhere, other settings and savepoints still pass. (A grant
    // the login may not make only draws the database's warning, which refuses the command.)
    const char* passing[] = {
        "update sm_seqno set name='alter role x; set role y' where rid=-1",
        "with role_notes(role, \"user\") as (values('set role', 'commit')) "
        "update sm_seqno set prefixstr=(select role from role_notes) where name='B'",
        "select set_config('work_mem', '8MB', true)",
        "set local statement_timeout = '5s'",
        "savepoint a; update sm_seqno set seqno=seqno+1; rollback to savepoint a",
        "update sm_seqno set prefixstr=$$commit; alter role x$$ where rid=-1",
    };
    for (const char* sql : passing) {
        const Outcome commanded = command(sql);
        EXPECT_EQ(commanded.result, 1) << sql << ": " << commanded.rststr;
    }
    // B's prefixstr now reads 'set role', so the with-clause case really ran and was not merely
    // let through.
    EXPECT_EQ(select("select prefixstr from sm_seqno where name='B'")->value(std::size_t{0}).toText(), "set role");

    // The system's own role logs in afterwards as before, from a session made new.
    orvex::ado::ConnectionPool::instance().clear();
    const Outcome after = query("select count(*) as n from sm_seqno");
    ASSERT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(after.rows()->value("n").toInt32(), 2);
    EXPECT_EQ(psqlAs(parsed.value("Data Source"), user, parsed.password(), parsed.value("Initial Catalog"),
                     "select current_user"),
              user + "\n");
}

TEST_P(RawSql, DbaccessRefusesTheSettingsThatCanCorruptAnSqliteFile) {
    if (onPostgres()) GTEST_SKIP() << "SQLite's file settings";
    const std::string prefix = orvex::ado::kClientPragmaRefused;
    // The refused texts vary case, add the main. schema prefix, use the function-call form, follow
    // another statement, and quote values.
    const std::pair<const char*, const char*> refused[] = {
        {"pragma writable_schema=ON", "writable_schema"},
        {"PRAGMA main.Writable_Schema = 1; update sqlite_master set sql='x' where name='sm_seqno'", "writable_schema"},
        {"update sm_seqno set seqno=0; pragma writable_schema(1)", "writable_schema"},
        {"pragma schema_version=1", "schema_version"},
        {"pragma journal_mode=OFF", "journal_mode"},
        {"PRAGMA journal_mode = 'memory'", "journal_mode"},
        {"pragma synchronous=off", "synchronous"},
        {"pragma synchronous = 0", "synchronous"},
    };
    for (const auto& [sql, name] : refused) {
        const Outcome commanded = command(sql);
        EXPECT_EQ(commanded.result, 0) << sql;
        EXPECT_EQ(commanded.rststr, prefix + name) << sql;
        // query refuses them too. Only a single-statement text is compared against
        // kClientSettingRefused; a text with ';' just needs some message.
        const Outcome queried = query(sql);
        EXPECT_EQ(queried.result, 0) << sql;
        EXPECT_NE(queried.rststr, "") << sql;
        if (std::string(sql).find(';') == std::string::npos) {
            EXPECT_EQ(queried.rststr, orvex::ado::kClientSettingRefused) << sql;
        }
    }
    // Reading them, and the other settings, stay the command's.
    for (const char* sql : {"pragma writable_schema", "pragma schema_version", "pragma journal_mode",
                            "pragma user_version=7", "pragma cache_size=100"}) {
        const Outcome commanded = command(sql);
        EXPECT_EQ(commanded.result, 1) << sql << ": " << commanded.rststr;
    }
    // The sum is still 11, so the update to 0 in the third refused text was not kept.
    EXPECT_EQ(select("select sum(seqno) from sm_seqno")->value(std::size_t{0}).toInt32(), 11);
    // The pool is cleared so the server's connections are closed before the sqlite3 shell opens
    // the file.
    orvex::ado::ConnectionPool::instance().clear();
    const std::string file = orvex::ado::ConnectionString::parse(connectionString()).value("Data Source");
    // The shell must print ok for integrity, wal as the journal mode, 7 from the user_version set
    // above, and sm_seqno's schema text still starting with CREA. The first 13 characters,
    // 2+1+3+1+1+1+4, are exactly "ok\nwal\n7\nCREA".
    EXPECT_EQ(shellOutput("sqlite3 " + shellQuoted(file) +
                     " 'pragma integrity_check; pragma journal_mode; pragma user_version; select sql from "
                     "sqlite_master where name='\\''sm_seqno'\\''' 2>&1")
                  .substr(0, 13),
              "ok\nwal\n7\nCREA");
}

// Runs every RawSql test once per database. onPostgres() tells each run which one it is on.
INSTANTIATE_ON_BOTH_DATABASES(RawSql);

}  // namespace
