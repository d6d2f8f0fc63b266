// What a client's own query may do to the server: leave nothing behind on the pooled session, see
// no secrets, and stay within the server's bounds of sessions, time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <unistd.h>
#include <thread>
#include <vector>

#include "platform/ado/client_query.h"
#include "platform/ado/connection_pool.h"
#include "platform/registry.h"
#include "server/frame/blo_sm_sql.h"
#include "shared/g_register.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using Clock = std::chrono::steady_clock;

namespace {

class RawSqlBounds : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
    }
    Outcome query(const std::string& sql, const Variant& global) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(global, sql, no, str, rs); });
    }
    Outcome query(const std::string& sql) { return query(sql, G()); }
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
    // A DWORD under the product's Console\ key, read by the server at its next call.
    void setConsoleValue(const char* name, std::uint32_t value) {
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        registry.openKey(settings.ProductPath() + "\\Console", true);
        registry.writeInteger(name, value);
    }
    // A query that runs for about the given seconds, on either database.
    std::string slowQuery(int seconds) const {
        if (onPostgres()) return "select pg_sleep(" + std::to_string(seconds) + ") is null as done";
        // Roughly 10 million steps a second on this class of machine; the bound is what matters.
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < " +
               std::to_string(seconds * 10'000'000LL) + ") select count(*) as done from n";
    }
    // A query that would run for minutes.
    std::string endlessQuery() const {
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < 100000000000) "
               "select count(*) as done from n";
    }
    void expectWritesWork() {
        for (int i = 0; i < 5; ++i) {
            Outcome write = command("update sm_seqno set seqno=seqno+1 where name='A'");
            EXPECT_EQ(write.result, 1) << write.rststr;
        }
        EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), 10);
    }
};

TEST_P(RawSqlBounds, AQueryLeavesNoSettingOnThePooledSession) {
    std::vector<std::string> spoilers;
    if (onPostgres()) {
        spoilers = {"select set_config('default_transaction_read_only','on',false)",
                    "select set_config('search_path','nowhere',false)",
                    "select set_config('statement_timeout','1',false)"};
    } else {
        spoilers = {"pragma query_only=1", "pragma foreign_keys=off", "attach database ':memory:' as other",
                    "select load_extension('libnothing')"};
    }
    for (const std::string& sql : spoilers) {
        Outcome spoiled = query(sql);
        if (!onPostgres()) {
            EXPECT_EQ(spoiled.result, 0) << sql;
            EXPECT_NE(spoiled.rststr.find("不允许"), std::string::npos) << sql << ": " << spoiled.rststr;
        }
    }
    // Later queries, on the same pooled sessions, see the settings as they were.
    for (int i = 0; i < 5; ++i) {
        Outcome later = query("select name from sm_seqno where name = 'A'");
        EXPECT_EQ(later.result, 1) << later.rststr;
    }
    // The super user's own commands may change the session; it is not pooled afterwards.
    EXPECT_EQ(command(onPostgres() ? "set search_path to nowhere" : "pragma foreign_keys=off").result, 1);
    expectWritesWork();
    // The foreign keys are still on: a row that names no operator is refused.
    Outcome orphan = command("insert into sm_opr_desktop(opr,pgm) values(99999,99999)");
    EXPECT_EQ(orphan.result, 0);
}

TEST_P(RawSqlBounds, SecretsAreNotReadableThroughAQuery) {
    Variant clerk = globalFor("clerk", "普通");
    run("update sm_opr set passwd='$argon2id$secret'");
    const std::string passwordReads[] = {"select code, passwd from sm_opr", "select max(passwd) as p from sm_opr",
                                         "select count(*) as n from sm_opr where passwd like '$argon2id%'"};
    for (const std::string& sql : passwordReads) {
        Outcome outcome = query(sql, clerk);
        // Refused (PostgreSQL), or the column reads as NULL (SQLite): the hash never comes back.
        if (outcome.result == 1) {
            auto rows = outcome.rows();
            for (rows->first(); !rows->eof(); rows->next()) {
                Variant value = rows->value(rows->fieldCount() - 1);
                EXPECT_TRUE(value.isNull() || value.toText() == "0") << sql << ": " << value.toText();
            }
        } else {
            EXPECT_NE(outcome.rststr, "") << sql;
        }
    }
    const std::string sessionReads[] = {"select * from sm_session", "select count(*) as n from sm_session",
                                        "with s as (select opr from sm_session) select * from s"};
    for (const std::string& sql : sessionReads) {
        Outcome outcome = query(sql, clerk);
        EXPECT_EQ(outcome.result, 0) << sql;
        EXPECT_NE(outcome.rststr, "") << sql;
    }
    // What grids and reports read still comes back.
    Outcome names = query("select code, name, oprtype from sm_opr order by code", clerk);
    ASSERT_EQ(names.result, 1) << names.rststr;
    EXPECT_EQ(names.column("code"), (std::vector<std::string>{"admin", "clerk"}));
}

TEST_P(RawSqlBounds, QueriesBeyondTheSessionBoundWaitThenFail) {
    setConsoleValue("DatabaseSessions", 2);
    setConsoleValue("DatabaseWaitSeconds", 1);
    // The slow queries must end by themselves however loaded the machine is: only the session bound is under test.
    setConsoleValue("QueryTimeoutSeconds", 600);
    std::atomic<bool> running{true};
    std::atomic<std::size_t> mostInUse{0};
    std::thread sampler([&] {
        while (running) {
            std::size_t now = orvex::ado::ConnectionPool::instance().inUse();
            std::size_t seen = mostInUse;
            while (now > seen && !mostInUse.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<Outcome> outcomes(4);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        callers.emplace_back([&, i] { outcomes[i] = query(slowQuery(3)); });
    for (std::thread& caller : callers) caller.join();
    running = false;
    sampler.join();
    // PostgreSQL: two of the reader's, and the call's own session checking a token.
    EXPECT_LE(mostInUse.load(), onPostgres() ? 4u : 2u);
    // On SQLite the queries share the user's sessions with every other call, and leave one of
    // the two to them; on PostgreSQL they have the reader's two. The others wait their turn for
    // a second and are told why.
    int done = 0, refused = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.result == 1) ++done;
        else if (outcome.rststr.find("查询过多：服务器上同时运行的查询已达") != std::string::npos) ++refused;
        else ADD_FAILURE() << outcome.rststr;
    }
    EXPECT_EQ(done, onPostgres() ? 2 : 1);
    EXPECT_EQ(refused, onPostgres() ? 2 : 3);
}

TEST_P(RawSqlBounds, AQueryStopsAtTheTimeLimitAndTheSessionStaysUsable) {
    setConsoleValue("QueryTimeoutSeconds", 1);
    const auto start = Clock::now();
    Outcome endless = query(endlessQuery());
    const auto took = Clock::now() - start;
    EXPECT_EQ(endless.result, 0);
    EXPECT_NE(endless.rststr.find("查询超时"), std::string::npos) << endless.rststr;
    EXPECT_LT(took, std::chrono::seconds(5));
    Outcome after = query("select name from sm_seqno");
    ASSERT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(after.column("name"), (std::vector<std::string>{"A"}));
    expectWritesWork();
}

TEST_P(RawSqlBounds, AnAbandonedCallIsCancelledInTheDatabase) {
    std::atomic<bool> gone{false};
    std::thread client([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        gone = true;
    });
    Outcome abandoned;
    const auto start = Clock::now();
    {
        orvex::ado::CallWatch watch([&] { return gone.load(); });
        abandoned = query(endlessQuery());
    }
    const auto took = Clock::now() - start;
    client.join();
    EXPECT_EQ(abandoned.result, 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    Outcome after = query("select name from sm_seqno");
    EXPECT_EQ(after.result, 1) << after.rststr;
}

TEST_P(RawSqlBounds, AnAnswerOverTheBoundFailsClearly) {
    setConsoleValue("QueryMaxRows", 10);
    setConsoleValue("QueryMaxMegabytes", 1);
    const std::string rows = "with recursive n(i) as (select 1 union all select i+1 from n where i < ";
    Outcome ten = query(rows + "10) select i from n");
    EXPECT_EQ(ten.result, 1) << ten.rststr;
    EXPECT_EQ(ten.rowCount(), 10u);
    Outcome eleven = query(rows + "11) select i from n");
    EXPECT_EQ(eleven.result, 0);
    EXPECT_NE(eleven.rststr.find("查询结果超过"), std::string::npos) << eleven.rststr;
    Outcome wide = query(onPostgres() ? "select repeat('x', 2000000) as big" : "select printf('%2000000s', 'x') as big");
    EXPECT_EQ(wide.result, 0);
    EXPECT_NE(wide.rststr.find("超过了服务器允许的大小"), std::string::npos) << wide.rststr;
}

// The host's resident memory in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_P(RawSqlBounds, DistinctLongQueryTextsDoNotGrowTheHost) {
    const std::string padding(1 << 20, ' ');
    query("select 1 as warm" + padding);
    const std::size_t before = residentBytes();
    for (int i = 0; i < 100; ++i) {
        Outcome outcome = query("select " + std::to_string(i) + " as n" + padding);
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
    }
    EXPECT_LT(residentBytes() - std::min(before, residentBytes()), std::size_t{48} << 20);
}

INSTANTIATE_ON_BOTH_DATABASES(RawSqlBounds);

}  // namespace
