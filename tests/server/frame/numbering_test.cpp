// Drawing numbers from the numbering rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "server/frame/bfo_vno.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/dpo_connect.h"
#include "shared/g_register.h"
#include "tests/platform/round_trip_relay.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

TEST(FormatVno, PrefixZerosAndNumberMakeTwelveBytesCountedInGbk) {
    struct Case {
        const char* prefix;
        std::int64_t number;
        const char* formatted;
    };
    const Case cases[] = {
        {"", 1, "000000000001"},
        {"BX", 42, "BX0000000042"},
        {"AB  ", 7, "AB00000007"},  // the blanks count although the number drops them
        {"编号", 10, "编号00000010"},  // a Chinese character counts two bytes
        {"ABCDEFGHIJK", 5, "ABCDEFGHIJK5"},
        {"ABCDEFGHIJKL", 5, "ABCDEFGHIJKL5"},
        {"X", 123456789012345, "X123456789012345"},
        {" \tP\n", 3, "P00000003"},
    };
    for (const Case& c : cases) EXPECT_EQ(BFO_Vno::FormatVno(c.prefix, c.number), c.formatted) << c.prefix;
}

class Numbering : public ServerDatabaseTest {
protected:
    void addRule(const char* name, const char* prefix, const char* seqno) {
        Variant rule = bag({{"name", name}, {"prefixstr", prefix}, {"seqno", seqno}});
        Outcome added = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_insert(G(), rule, no, str, rs); });
        ASSERT_EQ(added.result, 1) << added.rststr;
    }
    std::string draw(const char* name, bool peek = false) {
        std::string number;
        std::int32_t rstno = 0;
        std::string rststr;
        Variant rstrs;
        int result = peek ? BFO_Vno::PeekVno(G(), name, number, rstno, rststr, rstrs)
                          : BFO_Vno::NewVno(G(), name, number, rstno, rststr, rstrs);
        EXPECT_EQ(result, 1) << rststr;
        return number;
    }
    int stored(const char* name) {
        return select(std::string("select seqno from sm_seqno where name='") + name + "'")->value(std::size_t{0}).toInt32();
    }
};

TEST_P(Numbering, PeekShowsTheNextNumberAndNewVnoIssuesIt) {
    addRule("BX", "BX", "41");
    addRule("编号", "编号", "9");
    EXPECT_EQ(draw("BX", true), "BX0000000042");
    EXPECT_EQ(draw("BX", true), "BX0000000042");
    EXPECT_EQ(stored("BX"), 41);
    EXPECT_EQ(draw("BX"), "BX0000000042");
    EXPECT_EQ(draw("BX"), "BX0000000043");
    EXPECT_EQ(stored("BX"), 43);
    EXPECT_EQ(draw("编号"), "编号00000010");
}

TEST_P(Numbering, AMissingRuleFailsWithTheLocateMessageAndStoresNothing) {
    std::string number = "old";
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    EXPECT_EQ(BFO_Vno::NewVno(G(), "无此规则", number, rstno, rststr, rstrs), 0);
    EXPECT_EQ(rststr, "按唯一关键字进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    EXPECT_EQ(number, "");
    Outcome peeked = callServer([&](auto& no, auto& str, auto& rs) {
        std::string n;
        return BFO_Vno::PeekVno(G(), "无此规则", n, no, str, rs);
    });
    EXPECT_EQ(peeked.result, 0);
    EXPECT_EQ(peeked.rststr, rststr);
}

TEST_P(Numbering, ADrawnNumberStaysDrawnWhenTheCallersTransactionRollsBack) {
    addRule("S", "S", "0");
    orvex::ado::Connection caller(connectionString());
    caller.open();
    // SQLite has one writer at a time, so there the caller's transaction only reads.
    caller.beginTrans(/*readOnly=*/!onPostgres());
    if (onPostgres()) caller.execute("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'t','v')");
    EXPECT_EQ(draw("S"), "S00000000001");
    caller.rollbackTrans();
    caller.close();
    EXPECT_EQ(stored("S"), 1);
    EXPECT_EQ(count("sm_datadic_desc"), 0);
    EXPECT_EQ(draw("S"), "S00000000002");
}

TEST_P(Numbering, ADrawInsideTheCallersWriteTransactionIsIssuedAtOnce) {
    addRule("W", "W", "0");
    for (bool commit : {false, true}) {
        Tdpo_connect caller(connectionString());
        caller.BeginTrans();
        caller.GetConnection().execute("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'t','v')");
        const auto start = std::chrono::steady_clock::now();
        const std::string number = draw("W");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        if (commit) caller.CommitTrans();
        else caller.RollbackTrans();
        // PostgreSQL keeps a drawn number drawn; on SQLite the draw is part of the caller's
        // transaction, so a rolled-back draw was never stored and is issued again.
        if (!commit) {
            EXPECT_EQ(number, "W00000000001");
            EXPECT_EQ(stored("W"), onPostgres() ? 1 : 0);
        } else {
            EXPECT_EQ(number, onPostgres() ? "W00000000002" : "W00000000001");
            EXPECT_EQ(stored("W"), onPostgres() ? 2 : 1);
        }
    }
    EXPECT_EQ(count("sm_datadic_desc"), 1);
}

TEST_P(Numbering, ConcurrentDrawsGetDifferentConsecutiveNumbers) {
    addRule("EV", "", "100");
    constexpr int kThreads = 32;
    std::vector<std::string> numbers(kThreads);
    std::vector<std::string> failures;
    std::mutex failuresMutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            std::int32_t rstno = 0;
            std::string rststr;
            Variant rstrs;
            if (BFO_Vno::NewVno(G(), "EV", numbers[i], rstno, rststr, rstrs) != 1) {
                std::lock_guard lock(failuresMutex);
                failures.push_back(rststr);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(numbers[i], BFO_Vno::FormatVno("", 101 + i));
    EXPECT_EQ(stored("EV"), 100 + kThreads);
}

// Every draw of a rule updates the rule's one row, and the next draw waits for that row's lock:
// a draw holds it only while the database runs the increment, never while an answer travels to
// the server or the server's next statement travels back. Seen from another session each time
// the database has answered the draw (through a relay between the server and the database).
TEST_P(Numbering, ADrawLeavesTheRulesRowUnlockedWheneverTheDatabaseHasAnswered) {
    if (!onPostgres()) GTEST_SKIP() << "a database file has no row locks and no round trips";
    addRule("L", "L", "0");
    const std::string rid = select("select rid from sm_seqno where name='L'")->value(std::size_t{0}).toText();
    auto relayed = orvex::ado::ConnectionString::parse(connectionString());
    const std::string address = relayed.value("Data Source");
    RoundTripRelay relay(std::stoi(address.substr(address.rfind(':') + 1)));
    relayed.setValue("Data Source", "127.0.0.1:" + std::to_string(relay.port()));
    orvex::ado::Connection observer(connectionString());
    observer.open();
    std::mutex seenMutex;
    std::vector<std::string> seen;  // what the observer met: the lock, or a failure of its own
    long answers = 0;
    relay.onAnswer([&] {
        std::lock_guard lock(seenMutex);
        ++answers;
        try {
            observer.queryRaw("select rid from sm_seqno where rid=" + rid + " for update nowait");
        } catch (const orvex::ado::AdoError& e) {
            seen.push_back(e.state() == "55P03" ? "the rule's row locked" : e.what());
        }
    });
    // The server's database is the relayed one, and the calls name it.
    TOvRegister settings;
    settings.SetProductKey("Orvex");
    settings.Console().SetDBconnStr(relayed.toString());
    orvex::ado::ConnectionString named;
    for (const auto& [key, value] : relayed.fields())
        if (!orvex::ado::isPasswordKey(key)) named.setValue(key, value);
    globalBag().SetParam("DBconnStr", Variant(named.toString()));

    EXPECT_EQ(draw("L"), "L00000000001");
    EXPECT_EQ(draw("L"), "L00000000002");
    relay.onAnswer({});
    EXPECT_GT(answers, 0);
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_EQ(stored("L"), 2);
    orvex::ado::ConnectionPool::instance().discardIdle(relayed.toString());
}

INSTANTIATE_ON_BOTH_DATABASES(Numbering);

}  // namespace
