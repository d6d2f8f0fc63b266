// Every call's session is asked of the database: a session ended through another connection is
// refused at the next call, and a refused call's own statement is never run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/clock.h"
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

TEST_P(SessionCheck, ARefusedClientQueryNeverRuns) {
    if (!onPostgres()) GTEST_SKIP() << "the lock that shows a statement ran is PostgreSQL's";
    // The query takes a lock that outlives its transaction; another session sees it in pg_locks.
    std::int64_t key = 0x5e560000LL + ::getpid() * 8LL;
    const auto lockQuery = [&] { return "select pg_advisory_lock(" + std::to_string(key) + ") as taken"; };
    const auto locked = [&] {
        return select("select count(*) from pg_locks where locktype='advisory' and objid=" + std::to_string(key))
            ->value(std::size_t{0})
            .toInt64();
    };
    const auto query = [&](const Variant& global) {
        return callServer([&](auto& a, auto& b, auto& c) { return blo_sm_sql_query(global, lockQuery(), a, b, c); });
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
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        ++key;
        const Outcome outcome = query(c.session());
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.rststr, kSessionRefused);
        EXPECT_EQ(locked(), 0);
        orvex::clock::setFixedTime(std::nullopt);
    }
    // The same query of a live session takes the lock: the observation above can see it.
    ++key;
    const Outcome live = query(globalFor("live", "普通"));
    EXPECT_EQ(live.result, 1) << live.rststr;
    EXPECT_EQ(locked(), 1);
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

INSTANTIATE_ON_BOTH_DATABASES(SessionCheck);

}  // namespace
