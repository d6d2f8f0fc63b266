// The event, numbering and voucher tables through their transaction functions, on both
// databases: each table's caption, key, messages and the exact statements of its queries and search.
#include <gtest/gtest.h>

#include "platform/ado/statement_trace.h"
#include "server/frame/table_registry.h"
#include "server/numbering/blo_sm_events.h"
#include "server/numbering/blo_sm_events_notify.h"
#include "server/numbering/blo_sm_events_publish.h"
#include "server/numbering/blo_sm_segment.h"
#include "server/numbering/blo_sm_segment_desc.h"
#include "server/numbering/blo_sm_voucher_def.h"
#include "server/numbering/blo_sm_voucher_ref.h"
#include "server/numbering/blo_sm_vpd_list.h"
#include "tests/server/call_outcome.h"
#include "tests/server/table_statements.h"
#include "tests/server/numbering/numbering_fixture.h"

using orvex::Variant;
using orvex::ado::StatementTrace;

namespace {

using RidCall = int (*)(const Variant&, std::int32_t, std::int32_t&, std::string&, Variant&);
using UpdateCall = int (*)(const Variant&, std::int32_t, const Variant&, std::int32_t&, std::string&, Variant&);
using SearchCall = int (*)(const Variant&, const std::string&, const Variant&, std::int32_t&, std::string&, Variant&);
using ExchangeCall = int (*)(const Variant&, std::int32_t, std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&,
                             std::string&, Variant&);

// One table: its transaction functions, two rows with different keys ("@admin" stands for the
// super user's rid), its column list and key, and the statements of QueryBlurBy with every query
// column given and of Search "ab'c" with rid 1.
struct Table {
    const char* name;
    const char* label;  // "<caption>(<name>)"
    // Every function field is filled positionally by ORVEX_CALLS, so the order of the fields from
    // insert to selected must match the order of the macro's list.
    BagCall insert;
    UpdateCall update;
    RidCall remove;
    RidCall locate;
    BagCall locateByKey;
    BagCall blur;
    BagCall match;
    SearchCall search;
    // Swaps the order numbers of two rows given by rid and hands back each row's new order number
    // through the two extra int outputs.
    ExchangeCall exchange;
    BagCall selected;
    // Column and value pairs that rowBag turns into a bag; the two rows must differ in their key
    // so that the second insert succeeds.
    std::vector<std::pair<const char*, const char*>> first, second;
    std::string columns;
    // The unique key columns; the first row's stored values for them are reused to provoke
    // duplicate refusals and to locate by key.
    std::vector<std::string> key;
    // The exact text the last traced statement must have after QueryBlurBy with every query column
    // given.
    std::string blurStatement;
    std::string searchTerms;  // the search group between " (" and ") "
    // When set, the repeated insert of the first row is not checked for a duplicate refusal, since
    // the bag does not supply the stored key.
    bool drawnKey = false;    // the key is drawn by the server, not taken from the bag
};

// Token-pastes the table stem into the ten blo_<stem>_ function names, in the same order as the
// function fields of Table, so delete fills remove, locatebyak fills locateByKey, exchgordno fills
// exchange and getselected fills selected.
#define ORVEX_CALLS(t)                                                                                    \
    &blo_##t##_insert, &blo_##t##_update, &blo_##t##_delete, &blo_##t##_locate, &blo_##t##_locatebyak,      \
        &blo_##t##_queryblurby, &blo_##t##_querymatchby, &blo_##t##_search, &blo_##t##_exchgordno,          \
        &blo_##t##_getselected

// Shared by the table's column list and its expected blur statement, so both spell the columns
// identically; the two constants below do the same.
const std::string kNotifyColumns =
    "rid,orderno,seqno,opr,sorttype,sendoprname,sendoprid,hdate,htime,subject,content,execpro,parameter,excutetype,"
    "status";
const std::string kVpdColumns =
    "rid,orderno,vocno,code,vocname,trxdate,brief,org,dept,person,vocflag,makdate,maktime,makopr,status,tfrflag";
const std::string kVoucherColumns =
    "rid,orderno,name,code,trxtype,hlpdll,seqname,cancreate,canimport,canref,canreverse,remark";

// Builds the eight table descriptions fresh on each call; each entry is aggregate-initialised by
// position, and only sm_events_notify and sm_voucher_def pass a trailing true for drawnKey.
std::vector<Table> tables() {
    // In every search group, the single quote of "ab'c" shows up doubled and wrapped in %
    // wildcards, even for columns compared with = rather than like.
    return {
        {"sm_events", "事件(sm_events)", ORVEX_CALLS(sm_events),
         {{"name", "日结"}, {"types", "提醒"}, {"subject", "日结提醒"}}, {{"name", "月结"}},
         "rid,orderno,name,types,subject,execpro,parameter", {"name"},
         "select rid,orderno,name,types,subject,execpro,parameter from sm_events where rid = :H_rid and name = :H_name "
         "and types like :H_types and subject like :H_subject and execpro = :H_execpro and parameter = :H_parameter "
         "order by orderno",
         "name = '%ab''c%' or types like '%ab''c%' or subject like '%ab''c%'"},
        {"sm_events_publish", "事件订阅(sm_events_publish)", ORVEX_CALLS(sm_events_publish),
         {{"name", "日结"}, {"opr", "@admin"}, {"auto", "自动"}}, {{"name", "月结"}, {"opr", "@admin"}},
         "rid,orderno,name,opr,auto", {"name", "opr"},
         "select rid,orderno,name,opr,auto from sm_events_publish where rid = :H_rid and name = :H_name and opr = "
         ":H_opr and auto like :H_auto order by orderno",
         "name = '%ab''c%' or auto like '%ab''c%'"},
        {"sm_events_notify", "事件提醒(sm_events_notify)", ORVEX_CALLS(sm_events_notify),
         {{"opr", "@admin"}, {"sendoprid", "@admin"}, {"subject", "盘点"}}, {{"opr", "@admin"}, {"sendoprid", "@admin"}},
         kNotifyColumns, {"seqno"},
         "select " + kNotifyColumns +
             " from sm_events_notify where rid = :H_rid and seqno like :H_seqno and opr like :H_opr and sorttype = "
             ":H_sorttype and sendoprname like :H_sendoprname and sendoprid like :H_sendoprid and hdate = :H_hdate and "
             "htime = :H_htime and subject like :H_subject and content like :H_content and execpro = :H_execpro and "
             "parameter = :H_parameter and excutetype = :H_excutetype and status = :H_status order by orderno",
         "seqno like '%ab''c%' or opr like '%ab''c%' or sendoprname like '%ab''c%' or sendoprid like '%ab''c%' or "
         "subject like '%ab''c%' or content like '%ab''c%' or excutetype = '%ab''c%' or status = '%ab''c%'",
         true},
        {"sm_vpd_list", "确认单据明细表(sm_vpd_list)", ORVEX_CALLS(sm_vpd_list),
         {{"vocno", "CG0001"}, {"vocname", "采购入库单"}, {"makopr", "@admin"}}, {{"vocno", "CG0002"}, {"makopr", "@admin"}},
         kVpdColumns, {"vocno"},
         "select " + kVpdColumns +
             " from sm_vpd_list where rid = :H_rid and vocno like :H_vocno and code like :H_code and vocname like "
             ":H_vocname and trxdate = :H_trxdate and org = :H_org and dept like :H_dept and person like :H_person and "
             "vocflag = :H_vocflag and makdate = :H_makdate and maktime = :H_maktime and makopr = :H_makopr and "
             "status = :H_status and tfrflag = :H_tfrflag order by orderno",
         "vocno like '%ab''c%' or code like '%ab''c%' or vocname like '%ab''c%' or org = '%ab''c%' or dept like "
         "'%ab''c%' or person like '%ab''c%' or vocflag = '%ab''c%' or tfrflag = '%ab''c%'"},
        {"sm_voucher_def", "证类定义表(sm_voucher_def)", ORVEX_CALLS(sm_voucher_def),
         {{"trxtype", "入库"}, {"cancreate", "是"}}, {{"trxtype", "出库"}}, kVoucherColumns, {"name"},
         "select " + kVoucherColumns +
             " from sm_voucher_def where rid = :H_rid and name like :H_name and code like :H_code and trxtype = "
             ":H_trxtype and hlpdll = :H_hlpdll and seqname like :H_seqname and cancreate = :H_cancreate and canimport "
             "= :H_canimport and canref = :H_canref and canreverse = :H_canreverse order by orderno",
         "name like '%ab''c%' or code like '%ab''c%' or trxtype = '%ab''c%' or hlpdll = '%ab''c%' or seqname like "
         "'%ab''c%' or cancreate = '%ab''c%' or canimport = '%ab''c%' or canref = '%ab''c%' or canreverse = '%ab''c%'",
         true},
        {"sm_voucher_ref", "证类参考定义表(sm_voucher_ref)", ORVEX_CALLS(sm_voucher_ref),
         {{"name", "销售出库单"}, {"refname", "销售订单"}, {"refmode", "是"}}, {{"name", "销售订单"}, {"refname", "销售出库单"}},
         "rid,orderno,name,refname,loadmode,refmode", {"name", "refname"},
         "select rid,orderno,name,refname,loadmode,refmode from sm_voucher_ref where rid = :H_rid and name = :H_name "
         "and refname = :H_refname and loadmode = :H_loadmode and refmode = :H_refmode order by orderno",
         "name = '%ab''c%' or refname = '%ab''c%' or loadmode = '%ab''c%' or refmode = '%ab''c%'"},
        {"sm_segment", "分段(sm_segment)", ORVEX_CALLS(sm_segment), {{"name", "科目"}}, {{"name", "部门"}},
         "rid,orderno,name", {"name"},
         "select rid,orderno,name from sm_segment where rid = :H_rid and name like :H_name order by orderno",
         "name like '%ab''c%'"},
        {"sm_segment_desc", "分段内容(sm_segment_desc)", ORVEX_CALLS(sm_segment_desc),
         {{"name", "科目"}, {"lab", "资产"}, {"hlow", "1000"}, {"hhigh", "1999"}, {"radix", "10"}},
         {{"name", "科目"}, {"lab", "负债"}}, "rid,orderno,name,lab,hlow,hhigh,radix", {"name", "lab"},
         "select rid,orderno,name,lab,hlow,hhigh,radix from sm_segment_desc where rid = :H_rid and name = :H_name and "
         "lab like :H_lab and hlow like :H_hlow and hhigh like :H_hhigh and radix like :H_radix order by orderno",
         "name = '%ab''c%' or lab like '%ab''c%' or hlow like '%ab''c%' or hhigh like '%ab''c%' or radix like '%ab''c%'"},
    };
}

// Adds trace cleanup and row-bag building to NumberingDatabaseTest; the macro at the end
// instantiates it once per database.
class NumberingTables : public NumberingDatabaseTest {
protected:
    // Tracing is switched off and cleared before the base teardown, so a failed ASSERT inside the
    // loop, which can leave tracing enabled, does not carry trace state into the next test.
    void TearDown() override {
        StatementTrace::setEnabled(false);
        StatementTrace::clear();
        NumberingDatabaseTest::TearDown();
    }
    // Each "@admin" value becomes adminRid() as a Variant and every other value a string Variant;
    // the bag's data is returned as one Variant.
    Variant rowBag(const std::vector<std::pair<const char*, const char*>>& values) {
        TOvParameters parameters;
        for (const auto& [name, value] : values)
            parameters.SetParam(name, std::string(value) == "@admin" ? Variant(adminRid()) : Variant(value));
        return parameters.GetData();
    }
};

// Walks each table through one fixed sequence: two inserts, duplicate-key refusals, locates,
// not-found messages, order exchange, selection, blur and search statements, match and delete;
// later steps rely on the two rows inserted at the start.
TEST_P(NumberingTables, EachTableKeepsThePatternWithItsOwnCaptionKeyAndStatements) {
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.name);
        const std::string label = t.label;
        // The trace is cleared and enabled only around the first insert, so its entries hold just
        // that insert's statements.
        StatementTrace::clear();
        StatementTrace::setEnabled(true);
        Outcome first = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.first), no, str, rs); });
        StatementTrace::setEnabled(false);
        std::vector<std::string> expected = insertStatements(t.name, t.columns, t.key);
        // The expected statements must occur in order as a subsequence of the trace, with other
        // statements allowed in between; for expected A,B and a trace A,X,B, next ends at 2 and
        // the check passes.
        std::size_t next = 0;
        for (const auto& entry : StatementTrace::entries())
            if (next < expected.size() && entry.text == expected[next]) ++next;
        // On failure, names the first expected statement that was never matched.
        EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "");
        ASSERT_EQ(first.result, 1) << first.rststr;
        ASSERT_EQ(first.rowCount(), 1u);
        // The returned row carries every registered column of the table, not only the columns
        // given in the bag.
        EXPECT_EQ(first.rows()->fieldCount(), orvex::server::registeredTable(t.name).columns.size());
        const std::int32_t rid = first.rows()->value("rid").toInt32();
        // A new row's orderno equals its rid, which the exchange check further down depends on.
        EXPECT_EQ(first.text("orderno"), first.text("rid"));
        Outcome second = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.second), no, str, rs); });
        ASSERT_EQ(second.result, 1) << second.rststr;
        const std::int32_t rid2 = second.rows()->value("rid").toInt32();

        // Giving the second row the first one's key is refused, on insert and on update.
        std::vector<std::pair<const char*, const char*>> key;
        // keyValues is filled completely before key takes c_str pointers into it, since growing
        // the vector afterwards could move the strings and leave those pointers dangling.
        std::vector<std::string> keyValues;
        for (const std::string& column : t.key) keyValues.push_back(first.text(column.c_str()));
        for (std::size_t i = 0; i < t.key.size(); ++i) key.emplace_back(t.key[i].c_str(), keyValues[i].c_str());
        if (!t.drawnKey) {
            Outcome again = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.first), no, str, rs); });
            EXPECT_EQ(again.result, 0);
            EXPECT_EQ(again.rststr, "在记录[新增]时，[" + label + "]的唯一关键字重复，不可以进行记录的[新增]!");
        }
        // The row count taken before the refused update shows that the refusal changed nothing.
        const long long rows = count(t.name);
        // Gives the second row the first row's key values, which must be refused.
        Outcome taken = callServer([&](auto& no, auto& str, auto& rs) { return t.update(G(), rid2, rowBag(key), no, str, rs); });
        EXPECT_EQ(taken.result, 0);
        EXPECT_EQ(taken.rststr, "在记录[修改]时，[" + label + "]的唯一关键字重复，不可以进行记录的[修改]!");
        EXPECT_EQ(count(t.name), rows);

        // An empty bag makes locate-by-key fail with the demand that the key fields be given.
        Outcome keyless = callServer([&](auto& no, auto& str, auto& rs) { return t.locateByKey(G(), bag({}), no, str, rs); });
        EXPECT_EQ(keyless.rststr, "在记录[按唯一关键字进行记录定位]时必须对[" + label + "]的唯一关键字字段进行赋值!");
        Outcome byKey = callServer([&](auto& no, auto& str, auto& rs) { return t.locateByKey(G(), rowBag(key), no, str, rs); });
        EXPECT_EQ(byKey.result, 1) << byKey.rststr;
        EXPECT_EQ(byKey.text("rid"), first.text("rid"));
        // 999999 is used as a rid that no row holds in this test, and it drives the three
        // not-found messages that follow.
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return t.locate(G(), rid, no, str, rs); }).result, 1);
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return t.locate(G(), 999999, no, str, rs); }).rststr,
                  "按照主键进行[" + label + "]的记录定位时，未定位到记录，可能记录已被别人删除!");
        // The update of a missing rid carries only orderno and still yields the not-found message.
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) {
                      return t.update(G(), 999999, bag({{"orderno", "5"}}), no, str, rs);
                  }).rststr,
                  "按照主键进行[" + label + "]表的记录更新时，未更新到记录，可能记录已被别人删除!");
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return t.remove(G(), 999999, no, str, rs); }).rststr,
                  "在按主键进行[" + label + "]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");

        // Because each orderno started equal to its rid, the swap must return ord0 = rid2 and ord1
        // = rid; rows with rids 7 and 8 give ord0 8 and ord1 7.
        std::int32_t ord0 = 0, ord1 = 0;
        Outcome swapped = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.exchange(G(), rid, rid2, ord0, ord1, no, str, rs); });
        EXPECT_EQ(swapped.result, 1) << swapped.rststr;
        EXPECT_EQ(ord0, rid2);
        EXPECT_EQ(ord1, rid);

        // Selecting with the first row's bag succeeds and leaves rstrs empty.
        Outcome selected = callServer([&](auto& no, auto& str, auto& rs) { return t.selected(G(), rowBag(t.first), no, str, rs); });
        EXPECT_EQ(selected.result, 1);
        EXPECT_TRUE(selected.rstrs.isEmpty());

        // Tracing is turned on again so that lastStatement shows the exact text of the blur and
        // the search queries.
        StatementTrace::clear();
        StatementTrace::setEnabled(true);
        Outcome blurred = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.blur(G(), everyQueryColumn(t.name), no, str, rs); });
        EXPECT_EQ(blurred.result, 1) << blurred.rststr;
        EXPECT_EQ(lastStatement(), t.blurStatement);
        Outcome searched = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.search(G(), "ab'c", bag({{"rid", "1"}}), no, str, rs); });
        EXPECT_EQ(searched.result, 1) << searched.rststr;
        // The search statement is built with rid=:H_rid without spaces and with two spaces on each
        // side of the group; for sm_segment it reads "select rid,orderno,name from sm_segment
        // where rid=:H_rid and  (name like '%ab''c%')  ".
        EXPECT_EQ(lastStatement(), "select " + t.columns + " from " + t.name + " where rid=:H_rid and  (" + t.searchTerms + ")  ");
        StatementTrace::setEnabled(false);
        // Matching with an empty bag returns both rows inserted above.
        Outcome everything = callServer([&](auto& no, auto& str, auto& rs) { return t.match(G(), bag({}), no, str, rs); });
        EXPECT_EQ(everything.rowCount(), 2u);

        // Deleting the second row leaves only the first, so the table's count drops back to 1.
        Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return t.remove(G(), rid2, no, str, rs); });
        EXPECT_EQ(deleted.result, 1) << deleted.rststr;
        EXPECT_TRUE(deleted.rstrs.isEmpty());
        EXPECT_EQ(count(t.name), 1);
    }
}

// Runs the whole test once for each of the two databases.
INSTANTIATE_ON_BOTH_DATABASES(NumberingTables);

}  // namespace
