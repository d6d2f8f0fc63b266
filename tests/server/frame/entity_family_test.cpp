// The standard operations of a table through their transaction functions, on both databases:
// results, messages, rows and the statements they run.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"

#include "platform/ado/statement_trace.h"
#include "server/frame/blo_sm_datadic_desc.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/entity_family.h"
#include "tests/platform/round_trip_relay.h"
#include "tests/server/call_outcome.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using orvex::ado::StatementTrace;

namespace {

// Tests the per-table operations of sm_seqno and sm_datadic_desc (insert, update, delete, queries,
// search, order exchange, import and dictionary recording). Each operation runs through
// callServer, and the test checks its result code, message text, returned rows and, while tracing
// is on, the exact SQL texts it ran. Every test runs once per database through the parameterized
// fixture. StatementTrace is shared state: trace() must come right before the operation being
// inspected, and TearDown switches it off and clears it so no test sees another's entries.
// kSeqnoColumns is the select list, in column order, that sm_seqno read-backs and queries use.
const std::string kSeqnoColumns = "rid,orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,remark";

// The statement texts the database layer ran, begin and commit included.
// The statements of the operation itself: the frame's session lookup is left out.
std::vector<std::string> statements() {
    // Entries containing "sm_session" are dropped, so index 0 is the operation's "begin" and index
    // 1 is its first own statement.
    std::vector<std::string> texts;
    for (const auto& entry : StatementTrace::entries()) {
        if (entry.text.find("sm_session") == std::string::npos) texts.push_back(entry.text);
    }
    return texts;
}

// Fixture helpers that build operation bags, call the sm_seqno and sm_datadic_desc insert
// functions, and control the statement trace.
class EntityFamily : public ServerDatabaseTest {
protected:
    // Tracing is switched off before the base teardown runs, so statements run during cleanup are
    // not logged into the shared trace.
    void TearDown() override {
        StatementTrace::setEnabled(false);
        StatementTrace::clear();
        ServerDatabaseTest::TearDown();
    }
    // Clearing before enabling means entries() afterwards holds only what runs from here on; a
    // second call mid-test discards everything logged before it.
    void trace() {
        StatementTrace::clear();
        StatementTrace::setEnabled(true);
    }

    // All values are given as text, including seqno ("0" by default), which the server converts
    // for the number column; see the conversion cases in
    // BadInputFailsWithAClearMessageAndLeavesTheDatabaseAsItWas.
    Outcome insertRule(const char* name, const char* prefix = "", const char* seqno = "0") {
        Variant rule = bag({{"name", name}, {"prefixstr", prefix}, {"seqno", seqno}});
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_insert(G(), rule, no, str, rs); });
    }
    // The value's key is the pair datadictype and name, as the key-test statement in the first
    // test shows.
    Outcome insertValue(const char* type, const char* name) {
        Variant value = bag({{"datadictype", type}, {"name", name}});
        return callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_desc_insert(G(), value, no, str, rs); });
    }
    // Reads rid from the returned recordset, so it is only meaningful when the insert succeeded
    // and returned its row.
    std::int32_t ridOf(const Outcome& inserted) { return inserted.rows()->value("rid").toInt32(); }
};

TEST_P(EntityFamily, InsertRunsThePatternStatementsAndReturnsTheRowWithOrdernoOfItsRid) {
    trace();
    // The trace below shows how orderno comes to equal rid: a key test by name, the insert, an
    // update setting orderno=rid for that name, and a read-back, all between begin and commit.
    Outcome inserted = insertRule("BX", "BX", "41");
    ASSERT_EQ(inserted.result, 1) << inserted.rststr;
    EXPECT_EQ(inserted.rststr, "");
    EXPECT_EQ(inserted.rowCount(), 1u);
    // For example, a row stored with rid 3 reads back with orderno 3.
    EXPECT_EQ(inserted.text("orderno"), inserted.text("rid"));
    EXPECT_EQ(inserted.text("seqno"), "41");
    EXPECT_EQ(inserted.text("remark"), "");
    // The comparison is exact, including the doubled spaces of the generated where clauses, so any
    // whitespace change in the statement builder fails here.
    EXPECT_EQ(statements(),
              (std::vector<std::string>{
                  "begin",
                  "select rid from sm_seqno where   name=:H_name ",
                  "insert into sm_seqno(orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,"
                  "remark) values(:H_orderno,:H_name,:H_codetype,:H_prefixlen,:H_prefixstr,:H_seqnolen,:H_seqno,"
                  ":H_seqtype,:H_subsystem,:H_remark)",
                  "update sm_seqno set orderno=rid where   name=:H_name ",
                  "select " + kSeqnoColumns + " from sm_seqno where   name=:H_name ",
                  "commit",
              }));

    // A table without display order keeps the inserted orderno and skips the step.
    trace();
    // sm_datadic_desc runs no orderno update, so the row keeps the orderno value bound at insert,
    // which reads back as 0.
    Outcome value = insertValue("性别", "男");
    ASSERT_EQ(value.result, 1) << value.rststr;
    EXPECT_EQ(value.text("orderno"), "0");
    // The dictionary's own departure first: its closed list's other values, to refuse a second spelling.
    EXPECT_EQ(statements()[1],
              "select name from sm_datadic_desc where datadictype=:H_datadictype and rid<>:H_rid "
              "and exists (select 1 from sm_datadic where name=:H_datadictype and canNew<>'是')");
    // The key test covers both key columns; only after it finds no row does the insert at index 3
    // run.
    EXPECT_EQ(statements()[2], "select rid from sm_datadic_desc where   datadictype=:H_datadictype   and  name=:H_name ");
    EXPECT_EQ(statements()[3], "insert into sm_datadic_desc(orderno,datadictype,name) values(:H_orderno,:H_datadictype,:H_name)");
    EXPECT_EQ(statements()[4], "select rid,orderno,datadictype,name from sm_datadic_desc where   datadictype=:H_datadictype   and  name=:H_name ");
}

TEST_P(EntityFamily, DuplicateKeyIsRefusedUnderTheInsertLabelBeforeAnythingIsWritten) {
    // sm_seqno's unique key is name alone, so the second insert is refused even though its prefix
    // differs.
    ASSERT_EQ(insertRule("BX").result, 1);
    Outcome again = insertRule("BX", "other");
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rststr, "在记录[新增]时，[流水号控制表(sm_seqno)]的唯一关键字重复，不可以进行记录的[新增]!");
    // The count stays at 1 because the key select runs before any insert statement.
    EXPECT_EQ(count("sm_seqno"), 1);

    // A missing text key defaults to the empty text: one such row, then a duplicate.
    Variant empty = bag({{"remark", "no name"}});
    // The bag has no name, so name binds as the empty text and that row takes the empty key.
    Outcome first = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_insert(G(), empty, no, str, rs); });
    EXPECT_EQ(first.result, 1) << first.rststr;
    EXPECT_EQ(first.text("name"), "");
    Outcome second = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_insert(G(), empty, no, str, rs); });
    EXPECT_EQ(second.result, 0);
    // Two rows remain: BX and the single empty-name row.
    EXPECT_EQ(count("sm_seqno"), 2);
}

TEST_P(EntityFamily, MissingRowsAndMissingKeysGiveThePatternMessages) {
    ASSERT_EQ(insertRule("BX").result, 1);
    // Used as a rid that matches none of the rows this test creates, which is only the BX row.
    const std::int32_t missing = 9999;
    struct Case {
        const char* what;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        int result;
        std::string message;
    };
    // getpropertystr writes its text here; the value is checked after the loop.
    std::string propstr;
    // Output arguments of exchgordno; this test does not check them.
    std::int32_t ord0 = 0, ord1 = 0;
    std::vector<Case> cases{
        {"Query of a missing rid finds nothing and succeeds",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_query(G(), missing, no, str, rs); }, 1, ""},
        {"Locate of a missing rid",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_locate(G(), missing, no, str, rs); }, 0,
         "按照主键进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"LocateByAK without the key column",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_locatebyak(G(), bag({{"remark", "x"}}), no, str, rs); },
         0, "在记录[按唯一关键字进行记录定位]时必须对[流水号控制表(sm_seqno)]的唯一关键字字段进行赋值!"},
        {"LocateByAK of an unknown key",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_locatebyak(G(), bag({{"name", "nope"}}), no, str, rs); },
         0, "按唯一关键字进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"IsEqual without rid",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_isequal(G(), bag({{"name", "BX"}}), no, str, rs); }, 0,
         "在记录[检查输入字段值是否和数据库相同]时必须对[流水号控制表(sm_seqno)]的主键字段进行赋值!"},
        {"Delete of a missing rid fails on the select before the delete",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_delete(G(), missing, no, str, rs); }, 0,
         "在按主键进行[流水号控制表(sm_seqno)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!"},
        {"Update of a missing rid fails on the re-select",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_update(G(), missing, bag({{"remark", "x"}}), no, str, rs); },
         0, "按照主键进行[流水号控制表(sm_seqno)]表的记录更新时，未更新到记录，可能记录已被别人删除!"},
        {"ExchgOrdno with a missing row fails on its locate",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_exchgordno(G(), missing, 1, ord0, ord1, no, str, rs); },
         0, "按照主键进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"GetPropertyStr of a missing rid",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_getpropertystr(G(), missing, propstr, no, str, rs); },
         1, ""},
        {"GetSelected reads nothing",
         [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_getselected(G(), bag({{"x", "y"}}), no, str, rs); }, 1,
         ""},
    };
    // Whether a case succeeds or fails, it must return no rows and rstno 0. A query of a missing
    // rid succeeds with nothing, while locate, delete and update of the same rid fail with their
    // own messages.
    for (const Case& c : cases) {
        Outcome outcome = callServer(c.call);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.rststr, c.message) << c.what;
        EXPECT_EQ(outcome.rowCount(), 0u) << c.what;
        EXPECT_EQ(outcome.rstno, 0) << c.what;
    }
    // Even for a missing rid, getpropertystr fills propstr with a fixed placeholder text.
    EXPECT_EQ(propstr, "请选择");
    // None of the cases wrote or removed a row.
    EXPECT_EQ(count("sm_seqno"), 1);
}

TEST_P(EntityFamily, UpdateWritesTheGivenColumnsOrNothing) {
    std::int32_t rid = ridOf(insertRule("BX", "BX", "1"));
    // Only remark and seqno are given; prefixstr keeps its stored "BX".
    Outcome updated = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_update(G(), rid, bag({{"remark", "备注"}, {"seqno", "7"}}), no, str, rs);
    });
    ASSERT_EQ(updated.result, 1) << updated.rststr;
    EXPECT_EQ(updated.text("remark"), "备注");
    EXPECT_EQ(updated.text("seqno"), "7");
    EXPECT_EQ(updated.text("prefixstr"), "BX");

    // A bag without columns: no update statement, and the key test's empty result comes back.
    trace();
    // "unknown" is not a column of sm_seqno, so the bag sets no column at all (see the comment
    // above).
    Outcome nothing = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_update(G(), rid, bag({{"unknown", "1"}}), no, str, rs);
    });
    ASSERT_EQ(nothing.result, 1) << nothing.rststr;
    ASSERT_TRUE(nothing.rstrs.isRecordset());
    // The returned recordset is the key test's result: a single rid column and no rows.
    EXPECT_EQ(nothing.rows()->fieldCount(), 1u);
    EXPECT_EQ(nothing.rows()->fields()[0].name, "rid");
    EXPECT_EQ(nothing.rowCount(), 0u);
    // rfind with position 0 tests for a prefix, so this fails for any traced statement that begins
    // with "update".
    for (const std::string& text : statements()) EXPECT_EQ(text.rfind("update", 0), std::string::npos) << text;
}

TEST_P(EntityFamily, AnUpdateCannotGiveARowTheKeyOfAnother) {
    ASSERT_EQ(insertRule("A").result, 1);
    std::int32_t b = ridOf(insertRule("B"));
    // Renaming B to A would give two rows the same name key.
    Outcome whole = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_update(G(), b, bag({{"name", "A"}}), no, str, rs);
    });
    EXPECT_EQ(whole.result, 0);
    EXPECT_EQ(whole.rststr, "在记录[修改]时，[流水号控制表(sm_seqno)]的唯一关键字重复，不可以进行记录的[修改]!");

    // Only half of a two-column key given: the other half is taken from the stored row.
    ASSERT_EQ(insertValue("性别", "男").result, 1);
    std::int32_t woman = ridOf(insertValue("性别", "女"));
    // Only name is given. The key test takes datadictype from the stored row, so the resulting
    // pair equals the first value's pair and the update is refused.
    Outcome half = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_desc_update(G(), woman, bag({{"name", "男"}}), no, str, rs);
    });
    EXPECT_EQ(half.result, 0);
    EXPECT_EQ(half.rststr,
              "在记录[修改]时，[数据字典说明(sm_datadic_desc)]的唯一关键字重复，不可以进行记录的[修改]!");
    // The refused update left the stored name unchanged.
    EXPECT_EQ(select("select name from sm_datadic_desc where rid=" + std::to_string(woman))->value(std::size_t{0}).toText(),
              "女");
}

TEST_P(EntityFamily, QueriesOrderByDisplayOrderOnlyWhereTheTableHasOne) {
    // Each insert sets orderno to its rid, so A, B and C are listed in insert order before the
    // exchange.
    std::int32_t a = ridOf(insertRule("A"));
    std::int32_t b = ridOf(insertRule("B"));
    ASSERT_EQ(insertRule("C").result, 1);
    std::int32_t ord0 = 0, ord1 = 0;
    // ord0 receives a's new orderno and ord1 b's. For example, with rid a=1 and b=2, a gets 2 and
    // b gets 1, so a listing by orderno reads B, A, C.
    Outcome exchanged = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_exchgordno(G(), a, b, ord0, ord1, no, str, rs);
    });
    ASSERT_EQ(exchanged.result, 1) << exchanged.rststr;
    EXPECT_EQ(ord0, b);  // the new orderno of a: b's old one
    EXPECT_EQ(ord1, a);

    trace();
    Outcome all = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_queryblurby(G(), bag({}), no, str, rs); });
    ASSERT_EQ(all.result, 1) << all.rststr;
    EXPECT_EQ(all.column("name"), (std::vector<std::string>{"B", "A", "C"}));
    // An empty bag gives no where clause, but sm_seqno queries still sort by orderno.
    EXPECT_EQ(statements().back(), "select " + kSeqnoColumns + " from sm_seqno  order by orderno");

    trace();
    Outcome some = callServer([&](auto& no, auto& str, auto& rs) {
        // Text columns are matched with like and other given columns with equality, and an empty
        // value such as seqtype's adds no condition.
        return blo_sm_seqno_queryblurby(G(), bag({{"name", "A"}, {"seqtype", ""}, {"subsystem", "x"}}), no, str, rs);
    });
    ASSERT_EQ(some.result, 1) << some.rststr;
    auto entry = StatementTrace::entries().back();
    EXPECT_EQ(entry.text, "select " + kSeqnoColumns +
                              " from sm_seqno where name like :H_name and subsystem = :H_subsystem order by orderno");
    // Parameters are bound in clause order, and the like value is wrapped in % on both sides: "A"
    // becomes "%A%".
    EXPECT_EQ(entry.parameters, (std::vector<std::pair<std::string, std::string>>{{"H_name", "%A%"}, {"H_subsystem", "x"}}));

    trace();
    Outcome matched = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_querymatchby(G(), bag({{"name", "C"}}), no, str, rs); });
    EXPECT_EQ(matched.column("name"), (std::vector<std::string>{"C"}));
    // The match query tests name for equality instead of using like.
    EXPECT_EQ(statements().back(), "select " + kSeqnoColumns + " from sm_seqno where name=:H_name order by orderno");

    ASSERT_EQ(insertValue("t", "x").result, 1);
    trace();
    Outcome values = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_desc_queryblurby(G(), bag({}), no, str, rs); });
    EXPECT_EQ(values.rowCount(), 1u);
    // sm_datadic_desc has no orderno sort, which leaves only the trailing blanks where the where
    // and order clauses would go.
    EXPECT_EQ(statements().back(), "select rid,orderno,datadictype,name from sm_datadic_desc  ");
}

TEST_P(EntityFamily, SearchQuotesTheSearchTextAndKeepsItsWildcards) {
    // The apostrophe checks how the search text is quoted into the statement.
    ASSERT_EQ(insertRule("O'Brien").result, 1);
    ASSERT_EQ(insertRule("Other").result, 1);
    trace();
    Outcome quoted = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_search(G(), "O'Bri", bag({}), no, str, rs); });
    ASSERT_EQ(quoted.result, 1) << quoted.rststr;
    EXPECT_EQ(quoted.column("name"), (std::vector<std::string>{"O'Brien"}));
    // The search text is written into the statement as a literal with its quote doubled, never
    // bound: name is matched with like '%text%', and the other listed columns by exact equality.
    EXPECT_EQ(statements().back(),
              "select " + kSeqnoColumns +
                  " from sm_seqno where  (name like '%O''Bri%' or codetype = 'O''Bri' or prefixstr = 'O''Bri' or "
                  "seqtype = 'O''Bri' or subsystem = 'O''Bri')  ");

    // "_" is kept as a like wildcard, so "%O_%" matches both names, each of which has a character
    // after the O.
    Outcome wildcard = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_search(G(), "O_", bag({}), no, str, rs); });
    EXPECT_EQ(wildcard.rowCount(), 2u);
    // An empty text gives like '%%', which matches every row.
    Outcome everything = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_search(G(), "", bag({}), no, str, rs); });
    EXPECT_EQ(everything.rowCount(), 2u);
    // A lowercase text finds nothing: the test requires the match to tell case apart on both
    // databases.
    Outcome comparisonIsExact = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_search(G(), "o'bri", bag({}), no, str, rs); });
    EXPECT_EQ(comparisonIsExact.rowCount(), 0u);
}

TEST_P(EntityFamily, ExchgOrdnoOfARowWithItselfChangesNothing) {
    std::int32_t a = ridOf(insertRule("A"));
    std::int32_t ord0 = -1, ord1 = -1;
    Outcome same = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_exchgordno(G(), a, a, ord0, ord1, no, str, rs); });
    ASSERT_EQ(same.result, 1) << same.rststr;
    EXPECT_EQ(ord0, a);
    EXPECT_EQ(ord1, a);
    EXPECT_FALSE(same.rstrs.isRecordset());
}

TEST_P(EntityFamily, LoadExcelInsertsANewKeyAndRewritesOnlyTheGivenColumnsOfAKnownOne) {
    // loadexcel looks the row up by its name key: an unknown name is inserted like a normal
    // insert, so orderno equals rid.
    Outcome inserted = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_loadexcel(G(), bag({{"name", "S"}, {"prefixstr", "SX"}, {"seqno", "5"}}), no, str, rs);
    });
    ASSERT_EQ(inserted.result, 1) << inserted.rststr;
    EXPECT_EQ(inserted.text("orderno"), inserted.text("rid"));

    Outcome rewritten = callServer([&](auto& no, auto& str, auto& rs) {
        // For a known name, only the given remark is rewritten; prefixstr, seqno and orderno keep
        // their stored values, and no second row appears.
        return blo_sm_seqno_loadexcel(G(), bag({{"name", "S"}, {"remark", "imported"}}), no, str, rs);
    });
    ASSERT_EQ(rewritten.result, 1) << rewritten.rststr;
    EXPECT_EQ(rewritten.text("remark"), "imported");
    EXPECT_EQ(rewritten.text("prefixstr"), "SX");
    EXPECT_EQ(rewritten.text("seqno"), "5");
    EXPECT_EQ(rewritten.text("orderno"), inserted.text("orderno"));
    EXPECT_EQ(count("sm_seqno"), 1);
}

TEST_P(EntityFamily, IsEqualReturnsTheStoredRowWhateverItFinds) {
    std::int32_t a = ridOf(insertRule("A", "P"));
    // The rid finds the row. The differing prefixstr does not cause a failure; the stored row
    // comes back unchanged.
    Outcome row = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_seqno_isequal(G(), bag({{"rid", std::to_string(a)}, {"prefixstr", "other"}}), no, str, rs);
    });
    ASSERT_EQ(row.result, 1) << row.rststr;
    EXPECT_EQ(row.text("prefixstr"), "P");
    Outcome none = callServer([&](auto& no, auto& str, auto& rs) {
        // Unlike the earlier case that gave no rid, a rid that matches nothing succeeds with an
        // empty result.
        return blo_sm_seqno_isequal(G(), bag({{"rid", "9999"}}), no, str, rs);
    });
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.rowCount(), 0u);
}

TEST_P(EntityFamily, GetDefaultGivesTheValuesOfOneTypeOrAll) {
    ASSERT_EQ(insertValue("性别", "男").result, 1);
    ASSERT_EQ(insertValue("性别", "女").result, 1);
    ASSERT_EQ(insertValue("职务", "经理").result, 1);
    Outcome ofType = callServer([&](auto& no, auto& str, auto& rs) {
        // A given datadictype limits the result to that type's values; an empty bag returns all
        // three.
        return blo_sm_datadic_desc_getdefault(G(), bag({{"datadictype", "性别"}}), no, str, rs);
    });
    EXPECT_EQ(ofType.rowCount(), 2u);
    Outcome all = callServer(
        [&](auto& no, auto& str, auto& rs) { return blo_sm_datadic_desc_getdefault(G(), bag({}), no, str, rs); });
    EXPECT_EQ(all.rowCount(), 3u);

    // orderno counts uses in this table: nothing to exchange.
    std::int32_t ord0 = 0, ord1 = 0;
    // Per the comment above, this exchange changes no display order, and it still reports success.
    Outcome exchanged = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_datadic_desc_exchgordno(G(), 1, 2, ord0, ord1, no, str, rs);
    });
    EXPECT_EQ(exchanged.result, 1) << exchanged.rststr;
}

TEST_P(EntityFamily, DeleteRemovesTheRowAndReturnsNothing) {
    std::int32_t a = ridOf(insertRule("A"));
    Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_delete(G(), a, no, str, rs); });
    ASSERT_EQ(deleted.result, 1) << deleted.rststr;
    // A delete returns no recordset at all, not even an empty one.
    EXPECT_TRUE(deleted.rstrs.isEmpty());
    EXPECT_EQ(count("sm_seqno"), 0);
}

TEST_P(EntityFamily, BadInputFailsWithAClearMessageAndLeavesTheDatabaseAsItWas) {
    ASSERT_EQ(insertRule("A").result, 1);
    // Copies of the global bag, one naming a different database file and one with no connection
    // string.
    TOvParameters otherDatabase = globalBag();
    otherDatabase.SetParam("DBconnStr", Variant("Provider=SQLite;Data Source=/tmp/elsewhere.db"));
    TOvParameters noDatabase = globalBag();
    noDatabase.SetParam("DBconnStr", Variant());
    Variant rule = bag({{"name", "B"}});
    struct Case {
        const char* what;
        Variant global;
        Variant operation;
        std::string message;
    };
    // Each case must fail with its exact message: first the bag checks, then the connection-string
    // checks, then value conversion at insert time.
    std::vector<Case> cases{
        {"a global bag that is no bag", Variant("DBconnStr=x"), rule, "调用参数不是有效的参数包，无法执行此操作!"},
        {"an operation bag that is no bag", G(), Variant(std::int32_t{5}), "调用参数不是有效的参数包，无法执行此操作!"},
        {"no connection string", noDatabase.GetData(), rule, "The connection string is empty: no database is named."},
        {"another database", otherDatabase.GetData(), rule, "The connection string does not name this server's database."},
        {"a text that is no number", G(), bag({{"name", "B"}, {"seqno", "abc"}}),
         "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"a number too large", G(), bag({{"name", "B"}, {"seqno", "99999999999"}}),
         "The conversion of the varchar value '99999999999' overflowed an int column."},
    };
    for (const Case& c : cases) {
        Outcome outcome = callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_insert(c.global, c.operation, no, str, rs); });
        EXPECT_EQ(outcome.result, 0) << c.what;
        EXPECT_EQ(outcome.rststr, c.message) << c.what;
        Outcome read = callServer(
            [&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_queryblurby(c.global, c.operation, no, str, rs); });
        // The read-back is checked only for the cases whose description lacks "number", which
        // leaves out the two conversion cases.
        if (std::string(c.what).find("number") == std::string::npos) {
            EXPECT_EQ(read.result, 0) << c.what;
            EXPECT_EQ(read.rststr, c.message) << c.what;
        }
    }
    // None of the refused inserts wrote a row.
    EXPECT_EQ(count("sm_seqno"), 1);

    // The empty text bound to a number column is stored as 0.
    Outcome zero = callServer([&](auto& no, auto& str, auto& rs) {
        // An empty seqno text binds as 0 for the number column instead of failing like "abc".
        return blo_sm_seqno_insert(G(), bag({{"name", "Z"}, {"seqno", ""}}), no, str, rs);
    });
    ASSERT_EQ(zero.result, 1) << zero.rststr;
    EXPECT_EQ(zero.text("seqno"), "0");
}

// A table whose inserts record a dictionary-coded column, to see the frame record it inside the
// insert's transaction.
const orvex::server::TableSettings& seqnoWithDictionary() {
    // Built once, on first use, as a copy of sm_seqno's settings in which codetype is marked as a
    // dictionary-coded column of the given type.
    static const orvex::server::TableSettings settings = [] {
        orvex::server::TableSettings t = orvex::server::sm_seqno_settings();
        t.dictionaryColumns = {{"codetype", "编码方式"}};
        return t;
    }();
    return settings;
}

TEST_P(EntityFamily, DictionaryValuesAreRecordedWithTheRowAndOnlyWithIt) {
    // This calls family::Insert directly with the altered settings instead of the blo_ function,
    // so codetype values are recorded into sm_datadic_desc.
    auto insert = [&](const char* name, const char* codetype) {
        return callServer([&](auto& no, auto& str, auto& rs) {
            return orvex::server::family::Insert(seqnoWithDictionary(), G(),
                                                 bag({{"name", name}, {"codetype", codetype}}), no, str, rs);
        });
    };
    Outcome first = insert("A", "流水");
    ASSERT_EQ(first.result, 1) << first.rststr;
    EXPECT_EQ(first.text("name"), "A");  // the recorder's outputs do not reach the caller
    ASSERT_EQ(insert("B", "流水").result, 1);
    // The second row with the same codetype adds no second value row; after that second use the
    // value's orderno is 1.
    EXPECT_EQ(select("select orderno from sm_datadic_desc where datadictype='编码方式' and name='流水'")
                  ->value(std::size_t{0})
                  .toInt32(),
              1);

    // The duplicate name is refused, and the new codetype value recorded in the same transaction
    // is rolled back with it.
    Outcome duplicate = insert("A", "日期");
    EXPECT_EQ(duplicate.result, 0);
    EXPECT_EQ(count("sm_datadic_desc"), 1);  // the value of the refused row was rolled back

    // An empty codetype is stored on the row but adds no dictionary value.
    ASSERT_EQ(insert("C", "").result, 1);  // an empty value is held but records nothing
    EXPECT_EQ(count("sm_datadic_desc"), 1);
}

// What a write waits for on a server database: the begin goes with the key test, the insert
// with its display order and read-back, an update and a number draw with their read-back, a
// delete with the read before it; each answer is judged as before (the rest of this suite).
TEST_P(EntityFamily, AWriteWaitsForTheServerOncePerStepThatItsAnswersDecide) {
    // Only the PostgreSQL run goes through a network relay; a file database has no round trips to
    // count.
    if (!onPostgres()) GTEST_SKIP() << "a database file is not waited for";
    auto relayed = orvex::ado::ConnectionString::parse(connectionString());
    const std::string address = relayed.value("Data Source");
    // The port is the text after the last ':' of Data Source; for example, "host:5432" gives 5432.
    RoundTripRelay relay(std::stoi(address.substr(address.rfind(':') + 1)));
    // The connection is redirected through the relay on loopback, so every exchange with the
    // server passes through it and is counted.
    relayed.setValue("Data Source", "127.0.0.1:" + std::to_string(relay.port()));
    {
        orvex::ado::Connection connection(relayed.toString());
        connection.open();
        // The data object is used on this one connection directly, so the statements the server
        // functions wrap around it do not add round trips.
        Tdpo_sm_seqno dpo(connection);
        // Each step runs twice, and is counted the second time: the session prepares a statement
        // at its first use, in a round trip of its own.
        const auto step = [&](const char* what, long expected, const std::function<void()>& run) {
            for (int time = 0; time < 2; ++time) {
                // The relay is reset on every pass, so only the second pass's round trips, commit
                // included, reach the check.
                relay.reset();
                connection.beginTrans();
                run();
                connection.commitTrans();
            }
            EXPECT_EQ(relay.roundTrips(), expected) << what << " (commit included)";
        };
        std::vector<Variant> rids;
        step("insert", 3, [&] {
            dpo.Clear();
            // The name depends on rids.size(), so the two passes insert distinct keys (RT0 and
            // RT1) and neither is refused as a duplicate.
            dpo.Set("name", Variant("RT" + std::to_string(rids.size())));
            dpo.SetDefaults();
            dpo.Insert();
            rids.push_back(Variant(dpo.GetRecordset()->value("rid").toInt32()));
        });
        step("update", 3, [&] {
            dpo.Clear();
            // Both passes update the first inserted row.
            dpo.SetRid(rids[0]);
            dpo.Set("remark", Variant("changed"));
            dpo.UpdateByPK();
        });
        EXPECT_EQ(dpo.GetRecordset()->value("remark").toText(), "changed");
        step("draw", 2, [&] {
            dpo.Clear();
            dpo.SetRid(rids[0]);
            // Two passes increment the same row's seqno twice, which gives the 2 checked below.
            dpo.IncrementByPK("seqno");
        });
        EXPECT_EQ(dpo.GetRecordset()->value("seqno").toInt32(), 2);
        step("delete", 2, [&] {
            dpo.Clear();
            // Each pass deletes the newest remaining rid and removes it from the list, so the two
            // passes delete both inserted rows.
            dpo.SetRid(rids.back());
            dpo.DeleteByPK();
            rids.pop_back();
        });
    }
    // Idle pooled connections opened with the relayed string are discarded, so none stays open
    // toward the relay's port.
    orvex::ado::ConnectionPool::instance().discardIdle(relayed.toString());
    // Both inserted rows were deleted, so the table is empty again.
    EXPECT_EQ(count("sm_seqno"), 0);
}

// Runs every test of this fixture once on each of the two databases.
INSTANTIATE_ON_BOTH_DATABASES(EntityFamily);

}  // namespace
