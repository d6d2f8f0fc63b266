// Every call's session is asked of the database: a session ended through another connection is
// refused at the next call, and a refused call's own statement is never run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/ado/connection_pool.h"
#include "platform/ado/database_notices.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/statement_trace.h"
#include "platform/clock.h"
#include "schema/database_schema.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/sessions.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

constexpr const char* kSessionRefused = "会话无效或已过期，请重新登录";

class SessionCheck : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
        rid_ = select("select rid from sm_seqno")->value(std::size_t{0}).toInt32();
    }
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        ServerDatabaseTest::TearDown();
    }

    struct Read {
        const char* name;
        std::function<int(const Variant& global, std::int32_t&, std::string&, Variant&)> call;
        int result;  // of a live session
    };
    std::vector<Read> reads() {
        return {
            {"a table's read",
             [this](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_seqno_query(g, rid_, a, b, c); }, 1},
            // Its operation fails before it runs a statement: a refusal is still the answer.
            {"a read that fails before its statement",
             [](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_seqno_getdefault(g, Variant("no bag"), a, b, c); },
             0},
            // It takes the session's operator before its statement runs.
            {"a client's query",
             [](const Variant& g, auto& a, auto& b, auto& c) { return blo_sm_sql_query(g, "select 1 as one", a, b, c); },
             1},
        };
    }

    void readerCannotRunTheCheck(const std::string& takeAway, bool endedFirst);

    std::int32_t rid_ = 0;
};

TEST_P(SessionCheck, ASessionEndedSinceTheLastCallIsRefusedAtTheNext) {
    struct Ending {
        const char* name;
        std::function<void(const std::string& code)> end;
    };
    const std::vector<Ending> endings{
        {"its row deleted through another connection",
         [this](const std::string& code) {
             run("delete from sm_session where opr=(select rid from sm_opr where code='" + code + "')");
         }},
        {"its operator deleted through another connection",
         [this](const std::string& code) { run("delete from sm_opr where code='" + code + "'"); }},
        {"idle past the limit",
         [](const std::string&) {
             orvex::clock::setFixedTime(orvex::DateTime{orvex::clock::now().days + 13.0 / 24.0});
         }},
    };
    int n = 0;
    for (const Read& read : reads()) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(read.name) + ", " + ending.name);
            const std::string code = "reader" + std::to_string(++n);
            const Variant global = globalFor(code, "普通");
            const Outcome live = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
            EXPECT_EQ(live.result, read.result) << live.rststr;
            EXPECT_NE(live.rststr, kSessionRefused);
            ending.end(code);
            const Outcome ended = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
            EXPECT_EQ(ended.result, 0);
            EXPECT_EQ(ended.rststr, kSessionRefused);
            EXPECT_TRUE(ended.rstrs.isEmpty());
            orvex::clock::setFixedTime(std::nullopt);
        }
    }
}

// Shows whether a client's query ran in the database: the query makes the database tell its
// session a notice (a word too long to be indexed), which is counted here while this exists.
class NoticesOfRunningQueries {
public:
    static constexpr const char* kQuery = "select length(to_tsvector('simple', repeat('w', 3000))) as ran";
    NoticesOfRunningQueries() {
        seen = 0;
        orvex::ado::setNoticeSink(&count);
    }
    ~NoticesOfRunningQueries() { orvex::ado::setNoticeSink(nullptr); }
    // The queries that ran since the last time this was asked.
    int taken() { return seen.exchange(0); }

private:
    static void count(std::string_view, std::string_view text) {
        if (text.find("too long to be indexed") != std::string_view::npos) ++seen;
    }
    static inline std::atomic<int> seen{0};
};

TEST_P(SessionCheck, ARefusedClientQueryNeverRuns) {
    if (!onPostgres()) GTEST_SKIP() << "the notice that shows a statement ran is PostgreSQL's";
    NoticesOfRunningQueries notices;
    const auto ran = [&] { return notices.taken(); };
    const auto query = [&](const Variant& global) {
        return callServer(
            [&](auto& a, auto& b, auto& c) { return blo_sm_sql_query(global, NoticesOfRunningQueries::kQuery, a, b, c); });
    };
    // A query of the session that the server answered: from then on the server knows its operator,
    // and the session's check goes ahead of its queries on the reader's connection.
    const auto known = [&](const Variant& global) {
        const Outcome answered =
            callServer([&](auto& a, auto& b, auto& c) { return blo_sm_sql_query(global, "select 1 as one", a, b, c); });
        EXPECT_EQ(answered.result, 1) << answered.rststr;
        return global;
    };
    struct Case {
        const char* name;
        std::function<Variant()> session;
    };
    const std::vector<Case> refused{
        {"a token of no session",
         [this] {
             TOvParameters forged = orvex::server::loadBag(G());
             forged.SetParam("Session", Variant(std::string(64, 'a')));
             return forged.GetData();
         }},
        {"a deleted session",
         [this] {
             const Variant global = globalFor("gone", "普通");
             run("delete from sm_session where opr=(select rid from sm_opr where code='gone')");
             return global;
         }},
        {"an expired session",
         [this] {
             const Variant global = globalFor("idle", "普通");
             orvex::clock::setFixedTime(orvex::DateTime{orvex::clock::now().days + 13.0 / 24.0});
             return global;
         }},
        {"a deleted session the server knew",
         [&] {
             const Variant global = known(globalFor("knowngone", "普通"));
             run("delete from sm_session where opr=(select rid from sm_opr where code='knowngone')");
             return global;
         }},
        {"a session the server knew, its operator deleted",
         [&] {
             const Variant global = known(globalFor("knownoprgone", "普通"));
             run("delete from sm_opr where code='knownoprgone'");
             return global;
         }},
        {"an expired session the server knew",
         [&] {
             const Variant global = known(globalFor("knownidle", "普通"));
             orvex::clock::setFixedTime(orvex::DateTime{orvex::clock::now().days + 13.0 / 24.0});
             return global;
         }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = query(c.session());
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.rststr, kSessionRefused);
        EXPECT_EQ(ran(), 0);
        orvex::clock::setFixedTime(std::nullopt);
    }
    // The same query of a live session runs: the observation above can see it.
    const Outcome live = query(globalFor("live", "普通"));
    EXPECT_EQ(live.result, 1) << live.rststr;
    EXPECT_EQ(ran(), 1);
    // A session the server knew: its check went ahead of the query on the reader's connection,
    // nothing read the sessions on the call's own.
    const Variant knownLive = known(globalFor("knownlive", "普通"));
    orvex::ado::StatementTrace::clear();
    orvex::ado::StatementTrace::setEnabled(true);
    const Outcome led = query(knownLive);
    orvex::ado::StatementTrace::setEnabled(false);
    EXPECT_EQ(led.result, 1) << led.rststr;
    EXPECT_EQ(ran(), 1);
    std::vector<std::string> checks;
    for (const orvex::ado::TraceEntry& entry : orvex::ado::StatementTrace::entries())
        if (entry.text.find("sm_session") != std::string::npos) checks.push_back(entry.text);
    orvex::ado::StatementTrace::clear();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].find("public.sm_session_check("), std::string::npos) << checks[0];
    orvex::ado::ConnectionPool::instance().clear();
}

// A client's query of a session the server confirmed sends the reader's check gated by the
// database's count of session endings, with the count read when it was confirmed: while no ending
// has committed since, the database runs no lookup of the session (shown by the plan it runs);
// once one has, the lookup runs again in the same statement. A count the database no longer holds
// runs it every time.
TEST_P(SessionCheck, AKnownSessionsQueryRunsNoLookupWhileNoSessionEndingHasCommitted) {
    if (!onPostgres()) GTEST_SKIP() << "SQLite gives the check's answer again by its data version";
    orvex::ado::Connection owner(connectionString());
    owner.open();
    // The check the read sent, and the lines of the plan the database runs for it.
    const auto sentCheck = [&](const Read& read, const Variant& global) {
        orvex::ado::StatementTrace::clear();
        orvex::ado::StatementTrace::setEnabled(true);
        const Outcome outcome = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        orvex::ado::StatementTrace::setEnabled(false);
        EXPECT_EQ(outcome.result, read.result) << outcome.rststr;
        EXPECT_NE(outcome.rststr, kSessionRefused);
        std::vector<orvex::ado::TraceEntry> checks;
        for (const orvex::ado::TraceEntry& entry : orvex::ado::StatementTrace::entries())
            if (entry.text.find("sm_session") != std::string::npos) checks.push_back(entry);
        orvex::ado::StatementTrace::clear();
        return checks;
    };
    const auto planOf = [&](const orvex::ado::TraceEntry& check) {
        orvex::ado::Parameters parameters;
        for (const auto& [name, value] : check.parameters) parameters.emplace_back(name, Variant(value));
        auto plan = owner.query("explain (analyze, costs off, timing off, summary off) " + check.text, parameters);
        // The lines of the plan that look the session up, each marked whether it ran.
        std::string lookup;
        for (plan->first(); !plan->eof(); plan->next()) {
            const std::string line = plan->value(std::size_t{0}).toText();
            if (line.find(" on sm_session ") != std::string::npos || line.find(" on sm_session_check") != std::string::npos)
                lookup += line.find("(never executed)") != std::string::npos ? "-" : "+";
        }
        return lookup;
    };
    const auto count = [&] { return select("select epoch from sm_session_epoch")->value(std::size_t{0}).toText(); };
    const auto epochOf = [](const orvex::ado::TraceEntry& check) {
        for (const auto& [name, value] : check.parameters)
            if (name == "H_epoch") return value;
        return std::string("none");
    };
    int n = 0;
    for (const Read& read : reads()) {
        if (read.name != std::string("a client's query")) continue;
        SCOPED_TRACE(read.name);
        const Variant global = globalFor("counted" + std::to_string(++n), "普通");
        sentCheck(read, global);  // confirmed once: the server keeps it
        sentCheck(read, global);  // (a client's query: its check now goes to the reader)
        std::vector<orvex::ado::TraceEntry> kept = sentCheck(read, global);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(epochOf(kept[0]), count());
        EXPECT_EQ(planOf(kept[0]).find_first_not_of('-'), std::string::npos) << planOf(kept[0]);
        EXPECT_FALSE(planOf(kept[0]).empty());

        // Another session ends: the same check runs the lookup, and its answer is kept anew.
        globalFor("ending" + std::to_string(n), "普通");
        run("delete from sm_session where opr=(select rid from sm_opr where code='ending" + std::to_string(n) + "')");
        EXPECT_NE(epochOf(kept[0]), count());
        EXPECT_EQ(planOf(kept[0]).find('-'), std::string::npos) << planOf(kept[0]);
        EXPECT_FALSE(planOf(kept[0]).empty());
        std::vector<orvex::ado::TraceEntry> again = sentCheck(read, global);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(epochOf(again[0]), epochOf(kept[0]));
        again = sentCheck(read, global);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(epochOf(again[0]), count());

        // Without the count's row every check runs the lookup: an ended session is refused.
        run("delete from sm_session_epoch");
        EXPECT_EQ(planOf(again[0]).find('-'), std::string::npos) << planOf(again[0]);
        run("delete from sm_session where opr=(select rid from sm_opr where code='counted" + std::to_string(n) + "')");
        const Outcome refused = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, kSessionRefused);
        run("insert into sm_session_epoch values (1, 1)");
    }
    orvex::ado::ConnectionPool::instance().clear();
}

TEST_P(SessionCheck, ASessionCheckInAReadSnapshotSeesEveryChangeSinceItsLastAnswer) {
    if (onPostgres()) GTEST_SKIP() << "the check runs ahead of the call's first statement on PostgreSQL";
    // One session of the database for all the checks, as a pooled session serves call after call.
    orvex::ado::Connection connection(connectionString());
    connection.open();
    const auto check = [&](const Variant& global) {
        TOvParameters bag = orvex::server::loadBag(global);
        connection.holdReads();
        try {
            bool touchDue = false;
            orvex::server::CallSession session = orvex::server::checkSession(bag, connection, 12 * 3600, touchDue);
            connection.releaseReads();
            return session.oprtype;
        } catch (const std::exception& e) {
            connection.releaseReads();
            return std::string(e.what());
        }
    };
    const std::string file = connectionString().substr(connectionString().find("Data Source=") + 12);
    const auto otherProcess = [&](const std::string& sql) {
        ASSERT_EQ(std::system(("sqlite3 '" + file + "' \"" + sql + "\"").c_str()), 0) << sql;
    };
    struct Case {
        const char* change;
        std::function<void(const std::string& code)> make;
        const char* answer;  // the operator's type, or the refusal
    };
    const std::vector<Case> cases{
        {"nothing", [](const std::string&) {}, "普通"},
        {"the operator's type, by another connection",
         [&](const std::string& code) { run("update sm_opr set oprtype='超户' where code='" + code + "'"); }, "超户"},
        {"the operator's type, by the same session",
         [&](const std::string& code) {
             connection.execute("update sm_opr set oprtype='超户' where code=:H_code", {{"H_code", Variant(code)}});
         },
         "超户"},
        {"the operator's type, by another process",
         [&](const std::string& code) { otherProcess("update sm_opr set oprtype='超户' where code='" + code + "'"); },
         "超户"},
        {"the session deleted by another connection",
         [&](const std::string& code) {
             run("delete from sm_session where opr=(select rid from sm_opr where code='" + code + "')");
         },
         kSessionRefused},
        {"the session deleted by another process",
         [&](const std::string& code) {
             otherProcess("delete from sm_session where opr=(select rid from sm_opr where code='" + code + "')");
         },
         kSessionRefused},
        {"the session deleted by the same session",
         [&](const std::string& code) {
             connection.execute("delete from sm_session where opr=(select rid from sm_opr where code=:H_code)",
                                {{"H_code", Variant(code)}});
         },
         kSessionRefused},
        {"nothing, but the clock: idle past the limit",
         [](const std::string&) {
             orvex::clock::setFixedTime(orvex::DateTime{orvex::clock::now().days + 13.0 / 24.0});
         },
         kSessionRefused},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string code = "checked" + std::to_string(++n);
        const Variant global = globalFor(code, "普通");
        EXPECT_EQ(check(global), "普通");
        EXPECT_EQ(check(global), "普通");  // asked again with nothing changed
        c.make(code);
        EXPECT_EQ(check(global), c.answer);
        orvex::clock::setFixedTime(std::nullopt);
    }
}

// A database whose reader cannot run the session check (made before it had one): the server
// finds so at a query, confirms the session on the call's own connection, and answers as before;
// the database is then not asked again for a while. Each way is met first by a live session's
// query (run again) and first by an ended session's (refused, its statement never run).
void SessionCheck::readerCannotRunTheCheck(const std::string& takeAway, bool endedFirst) {
    if (!onPostgres()) GTEST_SKIP() << "the reader's check is PostgreSQL's";
    const auto query = [&](const Variant& global, const std::string& sql) {
        return callServer([&](auto& a, auto& b, auto& c) { return blo_sm_sql_query(global, sql, a, b, c); });
    };
    const Variant live = globalFor("stays", "普通");
    const Variant ended = globalFor("ends", "普通");
    // Both known to the server, which sends their checks to the reader from now on.
    ASSERT_EQ(query(live, "select 1 as one").result, 1);
    ASSERT_EQ(query(ended, "select 1 as one").result, 1);
    const std::string reader = orvex::ado::clientReaderName(orvex::ado::ConnectionString::parse(connectionString()).user());
    std::string sql = takeAway;
    if (auto at = sql.find("{reader}"); at != std::string::npos) sql.replace(at, 8, "\"" + reader + "\"");
    run(sql);
    run("delete from sm_session where opr=(select rid from sm_opr where code='ends')");
    NoticesOfRunningQueries notices;
    for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == endedFirst) {
            const Outcome refused = query(ended, NoticesOfRunningQueries::kQuery);
            EXPECT_EQ(refused.result, 0);
            EXPECT_EQ(refused.rststr, kSessionRefused);
            EXPECT_EQ(notices.taken(), 0);
        } else {
            const Outcome answered = query(live, "select 2 as two");
            ASSERT_EQ(answered.result, 1) << answered.rststr;
            EXPECT_EQ(answered.column("two"), std::vector<std::string>{"2"});
        }
    }
    orvex::ado::ConnectionPool::instance().clear();
}

TEST_P(SessionCheck, AClientQueryOnADatabaseWithoutTheReadersCheckAnswersAsBefore) {
    readerCannotRunTheCheck("drop function public.sm_session_check(bpchar, bigint)", false);
}

TEST_P(SessionCheck, AClientQueryOnADatabaseWhoseReaderMayNotRunTheCheckAnswersAsBefore) {
    readerCannotRunTheCheck("revoke execute on function public.sm_session_check(bpchar, bigint) from public, {reader}",
                            true);
}

// The ERROR lines the database's log gave, since `from` bytes into it, for the session checks
// (statements that read sm_session) that failed; nullopt when the log cannot be read.
std::optional<std::vector<std::string>> refusedChecksInLog(std::uintmax_t from) {
    const char* folder = std::getenv("ORVEX_PG_TMPDIR");
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    std::ifstream log(std::string(folder) + "/server.log");
    if (!log) return std::nullopt;
    log.seekg(static_cast<std::streamoff>(from));
    // A failure's lines carry its process: "<time> [pid] ERROR:  ...", its DETAIL and CONTEXT,
    // then "<time> [pid] STATEMENT:  <the statement>".
    std::map<std::string, std::string> lastError;
    std::vector<std::string> errors;
    for (std::string line; std::getline(log, line);) {
        const std::size_t open = line.find(" ["), close = line.find("] ");
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string pid = line.substr(open + 2, close - open - 2);
        const std::string said = line.substr(close + 2);
        if (said.rfind("ERROR:", 0) == 0) lastError[pid] = said;
        if (said.rfind("STATEMENT:", 0) == 0 && said.find("sm_session") != std::string::npos && lastError.count(pid))
            errors.push_back(lastError[pid]);
    }
    return errors;
}

std::uintmax_t logSize() {
    const char* folder = std::getenv("ORVEX_PG_TMPDIR");
    std::error_code error;
    const std::uintmax_t size =
        folder == nullptr ? 0 : std::filesystem::file_size(std::string(folder) + "/server.log", error);
    return error ? 0 : size;
}

// A check that finds no live session fails inside the database with the system's refusal, under
// a code of its own: the database's log says a session was refused, not that something divided by
// zero. Both checks: the one ahead of a call's first statement, and the reader's before a known
// session's query.
TEST_P(SessionCheck, ARefusedCheckSaysInTheDatabaseWhatHappened) {
    if (!onPostgres()) GTEST_SKIP() << "the checks fail inside the database on PostgreSQL only";
    const std::uintmax_t from = logSize();
    orvex::ado::Connection owner(connectionString());
    owner.open();
    try {
        owner.queryRaw("select * from public.sm_session_check('" + std::string(64, '0') + "', 0)");
        ADD_FAILURE() << "the reader's check answered for no session";
    } catch (const orvex::ado::AdoError& e) {
        EXPECT_EQ(e.state(), orvex::schema::kSessionRefusedState);
        EXPECT_NE(std::string(e.what()).find(kSessionRefused), std::string::npos) << e.what();
    }
    int n = 0;
    for (const Read& read : reads()) {
        SCOPED_TRACE(read.name);
        const std::string code = "logged" + std::to_string(++n);
        const Variant global = globalFor(code, "普通");
        // Known to the server: a client's query's check goes to the reader from now on.
        callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        run("delete from sm_session where opr=(select rid from sm_opr where code='" + code + "')");
        const Outcome ended = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        EXPECT_EQ(ended.result, 0);
        EXPECT_EQ(ended.rststr, kSessionRefused);
    }
    const std::optional<std::vector<std::string>> logged = refusedChecksInLog(from);
    if (!logged) GTEST_SKIP() << "the database's log cannot be read (ORVEX_PG_TMPDIR/server.log)";
    EXPECT_FALSE(logged->empty());
    for (const std::string& error : *logged) {
        EXPECT_NE(error.find(kSessionRefused), std::string::npos) << error;
        EXPECT_EQ(error.find("division by zero"), std::string::npos) << error;
    }
    orvex::ado::ConnectionPool::instance().clear();
}

// A database made before the checks' refusal was (its reader's check divides by the count of live
// sessions): the servers find so and refuse an ended session as before, live ones answered.
TEST_P(SessionCheck, ADatabaseMadeBeforeTheRefusalStillRefusesAnEndedSession) {
    if (!onPostgres()) GTEST_SKIP() << "the refusal is PostgreSQL's";
    run("create or replace function public.sm_session_check(wanted_hash bpchar, oldest_use bigint) returns "
        "table(opr integer, last_used bigint, oprtype text, live bigint) language plpgsql stable security definer "
        "set search_path = pg_catalog, public, pg_temp as $orvex$ begin return query select min(s.opr), "
        "min(s.last_used), min(o.oprtype)::text, 1/count(*) from public.sm_session s inner join public.sm_opr o on "
        "o.rid=s.opr where s.token_hash=wanted_hash and s.last_used>=oldest_use; end $orvex$");
    run("drop function public.sm_session_refused()");
    int n = 0;
    for (const Read& read : reads()) {
        SCOPED_TRACE(read.name);
        const std::string code = "older" + std::to_string(++n);
        const Variant global = globalFor(code, "普通");
        for (int time = 0; time < 2; ++time) {  // the second time, a client's query's check goes to the reader
            const Outcome live = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
            EXPECT_EQ(live.result, read.result) << live.rststr;
            EXPECT_NE(live.rststr, kSessionRefused);
        }
        run("delete from sm_session where opr=(select rid from sm_opr where code='" + code + "')");
        const Outcome ended = callServer([&](auto& a, auto& b, auto& c) { return read.call(global, a, b, c); });
        EXPECT_EQ(ended.result, 0);
        EXPECT_EQ(ended.rststr, kSessionRefused);
    }
    orvex::ado::ConnectionPool::instance().clear();
}

INSTANTIATE_ON_BOTH_DATABASES(SessionCheck);

}  // namespace
