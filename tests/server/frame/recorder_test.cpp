// Recording the dictionary values that rows use.
#include <gtest/gtest.h>

#include <thread>

#include "server/frame/blo_sm_datadic_desc.h"
#include "server/frame/dpo_connect.h"
#include "server/frame/hwo_sm_datadic_desc.h"
#include "server/frame/server_database.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

class Recorder : public ServerDatabaseTest {
protected:
    // One recording in a transaction of its own, as a transaction function runs it.
    Outcome record(const Variant& value) {
        Tdpo_connect connect(orvex::server::serverConnectionString(globalBag()));
        Thwo_sm_datadic_desc recorder(connect.GetConnection());
        connect.BeginTrans();
        Outcome outcome = callServer(
            [&](auto& no, auto& str, auto& rs) { return recorder.RecordValue(G(), value, no, str, rs); });
        if (outcome.result == 1) connect.CommitTrans();
        else connect.RollbackTrans();
        return outcome;
    }
    int uses(const char* type, const char* name) {
        auto rows = select(std::string("select orderno from sm_datadic_desc where datadictype='") + type +
                           "' and name='" + name + "'");
        return rows->recordCount() == 1 ? rows->value(std::size_t{0}).toInt32() : -1;
    }
};

TEST_P(Recorder, CountsUsesFromZeroPerTypeAndValue) {
    Outcome first = record(bag({{"datadictype", "性别"}, {"name", "男"}}));
    ASSERT_EQ(first.result, 1) << first.rststr;
    EXPECT_EQ(first.rowCount(), 0u);  // a new value had no row before
    EXPECT_EQ(uses("性别", "男"), 0);
    record(bag({{"datadictype", "性别"}, {"name", "男"}}));
    Outcome third = record(bag({{"datadictype", "性别"}, {"name", "男"}}));
    EXPECT_EQ(third.text("orderno"), "1");  // the row as it was before this recording
    EXPECT_EQ(uses("性别", "男"), 2);
    record(bag({{"datadictype", "称谓"}, {"name", "男"}}));
    EXPECT_EQ(uses("称谓", "男"), 0);
    record(bag({{"datadictype", "性别"}, {"name", "Male"}}));
    record(bag({{"datadictype", "性别"}, {"name", "male"}}));
    EXPECT_EQ(count("sm_datadic_desc"), 4);  // texts compare exactly
}

TEST_P(Recorder, AnEmptyOrMissingValueRecordsNothingAndAMissingTypeFails) {
    EXPECT_EQ(record(bag({{"datadictype", "性别"}, {"name", ""}})).result, 1);
    EXPECT_EQ(record(bag({{"datadictype", "性别"}})).result, 1);
    EXPECT_EQ(count("sm_datadic_desc"), 0);
    Outcome noType = record(bag({{"name", "男"}}));
    EXPECT_EQ(noType.result, 0);
    EXPECT_EQ(noType.rststr, "在记录[按唯一关键字进行记录的查找]时必须对[数据字典说明(sm_datadic_desc)]的唯一关键字字段进行赋值!");
    EXPECT_EQ(count("sm_datadic_desc"), 0);
}

// A closed list (its sm_datadic row's canNew is not 是) keeps its values whoever records a use: a
// known value counts one more, a new one is not added; an open list, or a type without a row, adds it.
TEST_P(Recorder, AClosedListGetsNoNewValueButItsKnownValuesCount) {
    run("insert into sm_datadic(name, canNew) values('楼栋', '')");
    run("insert into sm_datadic(name, canNew) values('部门', '是')");
    run("insert into sm_datadic_desc(orderno, datadictype, name) values(3, '楼栋', 'A座')");
    struct Case {
        const char* type;
        const char* name;
        int usesAfter;  // -1: no row
    } cases[] = {
        {"楼栋", "Z座", -1},
        {"楼栋", "A座", 4},
        {"部门", "财务部", 0},
        {"性别", "男", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.name);
        const Outcome recorded = record(bag({{"datadictype", c.type}, {"name", c.name}}));
        EXPECT_EQ(recorded.result, 1) << recorded.rststr;
        EXPECT_EQ(uses(c.type, c.name), c.usesAfter);
    }
    // The interface's own recording (Ism_datadic_desc.New) keeps to the same rule.
    const Outcome viaNew = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_desc_new(G(), bag({{"datadictype", "楼栋"}, {"name", "Y座"}}), no, str, rs);
    });
    EXPECT_EQ(viaNew.result, 1) << viaNew.rststr;
    EXPECT_EQ(viaNew.rowCount(), 0u);
    EXPECT_EQ(uses("楼栋", "Y座"), -1);
    EXPECT_EQ(count("sm_datadic_desc where datadictype = '楼栋'"), 1);
}

TEST_P(Recorder, ConcurrentRecordingsOfOneValueAllCount) {
    constexpr int kThreads = 32;
    std::vector<std::thread> threads;
    std::vector<int> results(kThreads, -1);
    std::vector<std::string> messages(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            Outcome outcome = record(bag({{"datadictype", "部门"}, {"name", "财务部"}}));
            results[i] = outcome.result;
            messages[i] = outcome.rststr;
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], 1) << messages[i];
    EXPECT_EQ(uses("部门", "财务部"), kThreads - 1);
}

INSTANTIATE_ON_BOTH_DATABASES(Recorder);

}  // namespace
