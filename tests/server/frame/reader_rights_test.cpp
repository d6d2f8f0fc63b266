// What clients' own queries may read is decided once, when the database is made: the system's
// tables but the sessions and the password hashes. Nothing the super user makes later through
// Dbaccess, a view over those secrets included, widens it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ado/connection_string.h"
#include "platform/ado/reader_seats.h"
#include "schema/database_schema.h"
#include "server/frame/blo_sm_sql.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

class ReaderRights : public ServerDatabaseTest {
protected:
    Outcome query(const std::string& sql, const Variant& global) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(global, sql, no, str, rs); });
    }
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
    // Refused, or every value of the last column NULL: the secret never comes back.
    static void expectNoSecret(const Outcome& outcome, const std::string& sql) {
        if (outcome.result != 1) {
            EXPECT_NE(outcome.rststr, "") << sql;
            return;
        }
        auto rows = outcome.rows();
        for (rows->first(); !rows->eof(); rows->next())
            EXPECT_TRUE(rows->value(rows->fieldCount() - 1).isNull()) << sql << ": " << rows->value(rows->fieldCount() - 1).toText();
    }
    std::string reader() const {
        return orvex::ado::clientReaderName(orvex::ado::ConnectionString::parse(connectionString()).user());
    }
};

TEST_P(ReaderRights, ViewsAndTablesMadeLaterGiveTheReaderNothing) {
    const Variant clerk = globalFor("clerk", "普通");
    run("update sm_opr set passwd='$argon2id$secret'");
    for (const char* made : {"create view opr_hashes as select code, passwd from sm_opr",
                             "create view session_hashes as select opr, token_hash from sm_session",
                             "create table later_made(x integer)"}) {
        // The super user's own commands make nothing of the schema now; were one made, the reader
        // would still read nothing through it.
        Outcome done = command(made);
        EXPECT_EQ(done.result, 0) << made;
        run(made);
    }
    expectNoSecret(query("select code, passwd from opr_hashes", clerk), "opr_hashes");
    Outcome sessions = query("select opr, token_hash from session_hashes", clerk);
    EXPECT_EQ(sessions.result, 0) << "session_hashes";
    if (onPostgres()) {
        EXPECT_EQ(query("select count(*) as n from later_made", clerk).result, 0);
    }

    // The system's own tables stay readable, the operators without their hashes.
    for (const std::string& table : orvex::schema::systemTableNames()) {
        if (table == "sm_session") continue;
        Outcome read = query("select count(*) as n from " + table, clerk);
        EXPECT_EQ(read.result, 1) << table << ": " << read.rststr;
    }
    Outcome names = query("select code, name from sm_opr order by code", clerk);
    ASSERT_EQ(names.result, 1) << names.rststr;
    EXPECT_EQ(names.column("code"), (std::vector<std::string>{"admin", "clerk"}));
}

// A database made before rights were decided this way had them granted in advance on whatever
// came later; granting again takes that back.
TEST_P(ReaderRights, GrantingAgainTakesBackRightsGrantedInAdvance) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite has no roles";
    const Variant clerk = globalFor("clerk", "普通");
    run("alter default privileges in schema public grant select on tables to \"" + reader() + "\"");
    run("create table granted_before(x integer)");
    orvex::schema::grantReaderRights(connectionString());
    run("create view opr_hashes as select code, passwd from sm_opr");
    EXPECT_EQ(query("select code, passwd from opr_hashes", clerk).result, 0);
    EXPECT_EQ(query("select count(*) as n from granted_before", clerk).result, 0);
    EXPECT_EQ(query("select count(*) as n from sm_seqno", clerk).result, 1);
}

// A database made before the reader had its session check gets it with the rights: run with the
// owner's rights, on a fixed search path, by the reader only, with the refusal it raises. The
// reader still reads no session; through the check it only learns of a session whose token's hash
// it brings, and of any other that it is refused.
TEST_P(ReaderRights, GrantingAgainMakesTheReadersSessionCheck) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite has no roles";
    const Variant clerk = globalFor("clerk", "普通");
    run("drop function public.sm_session_check(bpchar, bigint)");
    run("drop function public.sm_session_refused()");
    orvex::schema::grantReaderRights(connectionString());
    auto made = select("select p.prosecdef as definer, array_to_string(p.proconfig, ';') as settings, "
                       "has_function_privilege('" + reader() + "', p.oid, 'execute') as reader, "
                       "has_function_privilege('public', p.oid, 'execute') as anyone from pg_proc p "
                       "where p.oid = 'public.sm_session_check(bpchar, bigint)'::regprocedure");
    ASSERT_EQ(made->recordCount(), 1u);
    EXPECT_TRUE(made->value("definer").boolean());
    EXPECT_EQ(made->value("settings").toText(), "search_path=pg_catalog, public, pg_temp");
    EXPECT_TRUE(made->value("reader").boolean());
    EXPECT_FALSE(made->value("anyone").boolean());
    EXPECT_EQ(query("select count(*) as n from sm_session", clerk).result, 0);
    Outcome unknown = query("select * from public.sm_session_check('" + std::string(64, 'a') + "', 0)", clerk);
    EXPECT_EQ(unknown.result, 0);
    EXPECT_NE(unknown.rststr.find("会话无效或已过期，请重新登录"), std::string::npos) << unknown.rststr;
}

// A database whose reader logged in itself gets seats, and its reader logs in no more: one session
// per seat, each with the reader's rights and no other seat's.
TEST_P(ReaderRights, GrantingAgainLetsTheReaderInThroughSeatsOnly) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite has no roles";
    // Roles belong to the whole server: tests running beside this one set the same reader up at
    // the same moment, and the server refuses one of two changes made to it at once.
    for (int attempt = 0;; ++attempt) {
        try {
            run("alter role \"" + reader() + "\" login");
            break;
        } catch (const std::exception& e) {
            if (attempt == 50 || std::string(e.what()).find("concurrently") == std::string::npos) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    orvex::schema::grantReaderRights(connectionString());
    const std::string seats = "(select '" + reader() + "_' || i from generate_series(1, " +
                              std::to_string(orvex::ado::kReaderSeats) + ") as i)";
    auto roles = select(
        "select (select rolcanlogin from pg_roles where rolname = '" + reader() + "') as reader_logs_in, "
        "(select count(*) from pg_roles where rolname in " + seats + " and rolcanlogin and rolconnlimit = 1 and "
        "rolinherit and pg_has_role(rolname, '" + reader() + "', 'member')) as seats, "
        "(select count(*) from pg_roles r, pg_roles s where r.rolname in " + seats + " and s.rolname in " + seats +
        " and r.rolname <> s.rolname and pg_has_role(r.rolname, s.rolname, 'usage')) as rights_of_another");
    EXPECT_FALSE(roles->value("reader_logs_in").boolean());
    EXPECT_EQ(roles->value("seats").toInt64(), static_cast<std::int64_t>(orvex::ado::kReaderSeats));
    EXPECT_EQ(roles->value("rights_of_another").toInt64(), 0);
    // Clients' queries still read, logged in through a seat.
    const Variant clerk = globalFor("clerk", "普通");
    Outcome who = query("select session_user::text as seat", clerk);
    ASSERT_EQ(who.result, 1) << who.rststr;
    EXPECT_EQ(who.column("seat").front().rfind(reader() + "_", 0), 0u) << who.column("seat").front();
}

INSTANTIATE_ON_BOTH_DATABASES(ReaderRights);

}  // namespace
