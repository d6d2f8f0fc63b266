// A client's own SQL text on the server's database.
#include <gtest/gtest.h>

#include "server/frame/blo_sm_seqno.h"
#include "server/frame/blo_sm_sql.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;

namespace {

class RawSql : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'A','PA',5)");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(2,'B','PB',6)");
    }
    Outcome query(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_query(G(), sql, no, str, rs); });
    }
    Outcome command(const std::string& sql) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_sql_dbaccess(G(), sql, no, str, rs); });
    }
};

TEST_P(RawSql, QueryReturnsTheRowsAsTheDatabaseGivesThem) {
    Outcome rows = query("select seqno, name from sm_seqno order by name desc");
    ASSERT_EQ(rows.result, 1) << rows.rststr;
    EXPECT_EQ(rows.rststr, "");
    EXPECT_EQ(rows.rows()->fields()[0].name, "seqno");
    EXPECT_EQ(rows.column("name"), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(rows.rows()->value("seqno").toInt32(), 6);  // read after the server's connection closed

    Outcome none = query("select rid, name from sm_seqno where name='none'");
    ASSERT_EQ(none.result, 1) << none.rststr;
    EXPECT_EQ(none.rowCount(), 0u);
    EXPECT_EQ(none.rows()->fieldCount(), 2u);
}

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
    EXPECT_EQ(count("sm_seqno"), 2);
    EXPECT_EQ(select("select sum(seqno) from sm_seqno")->value(std::size_t{0}).toInt32(), 11);
}

TEST_P(RawSql, DbaccessRunsACommandAndRollsBackAFailedOne) {
    Outcome done = command("update sm_seqno set seqno=seqno+1 where name='A'");
    EXPECT_EQ(done.result, 1) << done.rststr;
    EXPECT_EQ(done.rststr, "");
    EXPECT_TRUE(done.rstrs.isEmpty());
    EXPECT_EQ(select("select seqno from sm_seqno where name='A'")->value(std::size_t{0}).toInt32(), 6);

    Outcome violation = command("update sm_seqno set name='A'");
    EXPECT_EQ(violation.result, 0);
    std::string expected = onPostgres() ? "duplicate key value violates unique constraint" : "UNIQUE constraint failed";
    EXPECT_NE(violation.rststr.find(expected), std::string::npos) << violation.rststr;
    EXPECT_EQ(select("select count(*) from sm_seqno where name='B'")->value(std::size_t{0}).toInt32(), 1);

    Outcome empty = command("  ");
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.rststr, "Command text was not set for the command object.");

    Outcome syntax = command("updat sm_seqno");
    EXPECT_EQ(syntax.result, 0);
    EXPECT_NE(syntax.rststr.find("syntax error"), std::string::npos) << syntax.rststr;
}

TEST_P(RawSql, AConnectionLostInTheMiddleOfACallFailsItAndTheNextCallWorks) {
    if (!onPostgres()) GTEST_SKIP() << "an SQLite file cannot go away under an open statement";
    Outcome lost = command("select pg_terminate_backend(pg_backend_pid())");
    EXPECT_EQ(lost.result, 0);
    EXPECT_NE(lost.rststr, "");
    Outcome after = query("select count(*) as n from sm_seqno");
    ASSERT_EQ(after.result, 1) << after.rststr;
    EXPECT_EQ(after.rows()->value("n").toInt32(), 2);
}

INSTANTIATE_ON_BOTH_DATABASES(RawSql);

}  // namespace
