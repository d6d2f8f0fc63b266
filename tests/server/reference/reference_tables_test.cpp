// The reference-data tables through their transaction functions, on both databases: each
// table's key, messages and the exact statements of its queries and search.
#include <gtest/gtest.h>

#include <map>

#include "platform/ado/statement_trace.h"
#include "server/frame/table_registry.h"
#include "server/frame/blo_sm_datadic_desc.h"
#include "server/reference/blo_sm_datadic.h"
#include "server/reference/blo_sm_document.h"
#include "server/reference/blo_sm_glossary.h"
#include "server/reference/blo_sm_glossary_desc.h"
#include "server/reference/blo_sm_parameter.h"
#include "server/reference/blo_sm_partaker.h"
#include "server/reference/blo_sm_sysctrl.h"
#include "server/reference/blo_sm_sysctrl_desc.h"
#include "tests/server/call_outcome.h"
#include "tests/server/table_statements.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using orvex::ado::StatementTrace;

namespace {

using BagCall = int (*)(const Variant&, const Variant&, std::int32_t&, std::string&, Variant&);
using RidCall = int (*)(const Variant&, std::int32_t, std::int32_t&, std::string&, Variant&);
using UpdateCall = int (*)(const Variant&, std::int32_t, const Variant&, std::int32_t&, std::string&, Variant&);
using SearchCall = int (*)(const Variant&, const std::string&, const Variant&, std::int32_t&, std::string&, Variant&);
using ExchangeCall = int (*)(const Variant&, std::int32_t, std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&,
                             std::string&, Variant&);

// One table of the reference data: its transaction functions, a row to insert, a second row
// with another key, and the statements its queries must run with every query column given.
struct Table {
    // Table name used both to look up the registered settings and in the expected SQL.
    const char* name;
    const char* label;  // "<caption>(<name>)"
    // Transaction-function pointers, filled positionally by ORVEX_CALLS. Their order here must
    // match the macro's.
    BagCall insert;
    UpdateCall update;
    RidCall remove;
    RidCall locate;
    BagCall locateByKey;
    BagCall blur;
    BagCall match;
    SearchCall search;
    ExchangeCall exchange;
    // first is inserted, then inserted again to test the duplicate key. second is inserted, then
    // given first's key by update.
    std::vector<std::pair<const char*, const char*>> first, second;
    std::string blurStatement;    // with every query column given ("x" each, rid 1)
    std::string searchStatement;  // search text ab'c with rid 1
    // When true, the duplicate-key checks are skipped, and deleting a missing rid is expected to
    // fail with the locate message, because that delete locates the row first.
    bool drawnKey = false;        // the key is drawn by the server, not taken from the bag
};

// Expands to nine pointers in member order. delete fills remove, locatebyak fills locateByKey,
// queryblurby fills blur, and exchgordno fills exchange.
#define ORVEX_CALLS(t)                                                                                    \
    &blo_##t##_insert, &blo_##t##_update, &blo_##t##_delete, &blo_##t##_locate, &blo_##t##_locatebyak,      \
        &blo_##t##_queryblurby, &blo_##t##_querymatchby, &blo_##t##_search, &blo_##t##_exchgordno

const std::string kPartakerColumns =
    "rid,orderno,name,code,symbol,relatype,relagrade,tel,mobile,email,company,duty,precinct,kidney,fancy,birthday,"
    "homeaddr,business,creator";

// One entry per table. The blur statement binds each query column as :H_name, with = or like as
// the table sets. The search statement inlines the text as '%ab''c%' with its quote doubled. Both
// are compared exactly, spaces included.
std::vector<Table> tables() {
    return {
        {"sm_datadic", "数据字典分类(sm_datadic)", ORVEX_CALLS(sm_datadic),
         {{"name", "性别"}, {"canNew", "否"}, {"descr", "人的性别"}}, {{"name", "称谓"}},
         "select rid,orderno,name,canNew,descr from sm_datadic where rid = :H_rid and name like :H_name and canNew = "
         ":H_canNew and descr like :H_descr order by orderno",
         "select rid,orderno,name,canNew,descr from sm_datadic where rid=:H_rid and  (name like '%ab''c%' or canNew = "
         "'%ab''c%' or descr like '%ab''c%')  "},
        {"sm_datadic_desc", "数据字典说明(sm_datadic_desc)", ORVEX_CALLS(sm_datadic_desc),
         {{"datadictype", "性别"}, {"name", "男"}}, {{"datadictype", "性别"}, {"name", "女"}},
         "select rid,orderno,datadictype,name from sm_datadic_desc where rid = :H_rid and datadictype = :H_datadictype "
         "and name like :H_name ",
         "select rid,orderno,datadictype,name from sm_datadic_desc where rid=:H_rid and  (datadictype = '%ab''c%' or "
         "name like '%ab''c%')  "},
        {"sm_glossary", "常用词汇分类(sm_glossary)", ORVEX_CALLS(sm_glossary), {{"name", "爱好"}, {"descr", "业余爱好"}},
         {{"name", "性格"}},
         "select rid,orderno,name,descr from sm_glossary where rid = :H_rid and name like :H_name order by orderno",
         "select rid,orderno,name,descr from sm_glossary where rid=:H_rid and  (name like '%ab''c%')  "},
        {"sm_glossary_desc", "常用词汇说明(sm_glossary_desc)", ORVEX_CALLS(sm_glossary_desc),
         {{"glossarytype", "爱好"}, {"name", "围棋"}, {"selected", "选中"}}, {{"glossarytype", "爱好"}, {"name", "钓鱼"}},
         "select rid,orderno,glossarytype,name,selected from sm_glossary_desc where rid = :H_rid and glossarytype = "
         ":H_glossarytype and name like :H_name and selected = :H_selected order by orderno",
         "select rid,orderno,glossarytype,name,selected from sm_glossary_desc where rid=:H_rid and  (glossarytype = "
         "'%ab''c%' or name like '%ab''c%' or selected = '%ab''c%')  "},
        {"sm_partaker", "通讯录(sm_partaker)", ORVEX_CALLS(sm_partaker),
         {{"name", "张三"}, {"birthday", "1980-02-29"}, {"symbol", "先生"}}, {{"name", "李四"}},
         "select " + kPartakerColumns +
             " from sm_partaker where rid = :H_rid and name like :H_name and code like :H_code and symbol = :H_symbol "
             "and relatype = :H_relatype and relagrade = :H_relagrade and tel like :H_tel and mobile like :H_mobile "
             "and email like :H_email and company like :H_company and duty = :H_duty and precinct like :H_precinct "
             "and kidney like :H_kidney and fancy like :H_fancy and birthday like :H_birthday and homeaddr like "
             ":H_homeaddr and business like :H_business and creator = :H_creator order by orderno",
         "select " + kPartakerColumns +
             " from sm_partaker where rid=:H_rid and  (name like '%ab''c%' or code like '%ab''c%' or symbol = "
             "'%ab''c%' or relatype = '%ab''c%' or relagrade = '%ab''c%' or tel like '%ab''c%' or mobile like "
             "'%ab''c%' or email like '%ab''c%' or company like '%ab''c%' or duty = '%ab''c%' or precinct like "
             "'%ab''c%' or kidney like '%ab''c%' or fancy like '%ab''c%' or birthday like '%ab''c%' or homeaddr like "
             "'%ab''c%' or business like '%ab''c%')  "},
        {"sm_sysctrl_desc", "系统控制说明(sm_sysctrl_desc)", ORVEX_CALLS(sm_sysctrl_desc),
         {{"sysctrltype", "结算方式"}, {"name", "现金"}, {"deftag", "缺省"}}, {{"sysctrltype", "结算方式"}, {"name", "支票"}},
         "select rid,orderno,sysctrltype,deftag,name,descr from sm_sysctrl_desc where rid = :H_rid and sysctrltype = "
         ":H_sysctrltype and deftag like :H_deftag and name like :H_name order by orderno",
         "select rid,orderno,sysctrltype,deftag,name,descr from sm_sysctrl_desc where rid=:H_rid and  (deftag like "
         "'%ab''c%' or name like '%ab''c%')  "},
        {"sm_sysctrl", "系统控制分类(sm_sysctrl)", ORVEX_CALLS(sm_sysctrl),
         {{"name", "结算方式"}, {"ctype", "单选"}, {"descr", "收款的方式"}}, {{"name", "打印方式"}},
         "select rid,orderno,name,ctype,descr from sm_sysctrl where rid = :H_rid and name like :H_name and ctype like "
         ":H_ctype and descr like :H_descr order by orderno",
         "select rid,orderno,name,ctype,descr from sm_sysctrl where rid=:H_rid and  (name like '%ab''c%' or ctype like "
         "'%ab''c%' or descr like '%ab''c%')  "},
        {"sm_parameter", "参数设置(sm_parameter)", ORVEX_CALLS(sm_parameter), {{"name", "公司名称"}, {"hvalue", "澄岳"}},
         {{"name", "税号"}},
         "select rid,orderno,name,hvalue from sm_parameter where rid = :H_rid and name like :H_name and hvalue like "
         ":H_hvalue order by orderno",
         "select rid,orderno,name,hvalue from sm_parameter where rid=:H_rid and  (name like '%ab''c%' or hvalue like "
         "'%ab''c%')  "},
        {"sm_document", "文档(sm_document)", ORVEX_CALLS(sm_document), {{"name", "合同.doc"}, {"flag", "归档"}},
         {{"name", "报告.doc"}},
         "select rid,orderno,fno,name,content,flag,usedcnt from sm_document where rid = :H_rid and fno = :H_fno and "
         "flag = :H_flag order by orderno",
         "select rid,orderno,fno,name,content,flag,usedcnt from sm_document where rid=:H_rid and  (fno = '%ab''c%' or "
         "flag = '%ab''c%')  ",
         true},
    };
}

class ReferenceTables : public ServerDatabaseTest {
protected:
    // Seeds the document-number rule so that sm_document inserts can draw a number.
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        // When the base setup skipped the test, return before run touches the database.
        if (IsSkipped()) return;
        run("insert into sm_seqno(orderno,name,prefixstr,seqno,seqtype) values(1,'文档编号','D',0,'系统流水号')");
    }
    // Turns tracing off and clears it even when an ASSERT left the loop while tracing was on, so
    // nothing leaks into the next test.
    void TearDown() override {
        StatementTrace::setEnabled(false);
        StatementTrace::clear();
        ServerDatabaseTest::TearDown();
    }
    // Turns a table's literal (column, value) pairs into a bag through TOvParameters.
    Variant rowBag(const std::vector<std::pair<const char*, const char*>>& values) {
        TOvParameters parameters;
        for (const auto& [name, value] : values) parameters.SetParam(name, Variant(value));
        return parameters.GetData();
    }
};

TEST_P(ReferenceTables, EachTableKeepsThePatternWithItsOwnCaptionKeyAndStatements) {
    for (const Table& t : tables()) {
        // Every failure inside the loop is labelled with the table it came from.
        SCOPED_TRACE(t.name);
        const std::string label = t.label;
        // The settings' displayOrder feeds the expected insert statements.
        const orvex::server::TableSettings& settings = orvex::server::registeredTable(t.name);
        // Only the first insert is traced.
        StatementTrace::clear();
        StatementTrace::setEnabled(true);
        Outcome first = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.first), no, str, rs); });
        StatementTrace::setEnabled(false);
        // The table's statements run in this order (the recorder's and the number draw's between them).
        // The column lists and keys as the tables' descriptions give them.
        const std::map<std::string, std::pair<std::string, std::vector<std::string>>> described{
            {"sm_datadic", {"rid,orderno,name,canNew,descr", {"name"}}},
            {"sm_datadic_desc", {"rid,orderno,datadictype,name", {"datadictype", "name"}}},
            {"sm_glossary", {"rid,orderno,name,descr", {"name"}}},
            {"sm_glossary_desc", {"rid,orderno,glossarytype,name,selected", {"glossarytype", "name"}}},
            {"sm_partaker", {kPartakerColumns, {"name", "birthday", "creator"}}},
            {"sm_sysctrl_desc", {"rid,orderno,sysctrltype,deftag,name,descr", {"sysctrltype", "name"}}},
            {"sm_sysctrl", {"rid,orderno,name,ctype,descr", {"name"}}},
            {"sm_parameter", {"rid,orderno,name,hvalue", {"name"}}},
            {"sm_document", {"rid,orderno,fno,name,content,flag,usedcnt", {"fno"}}},
        };
        // at() throws for a table missing from the map, so each Table entry needs a description
        // here.
        const auto& [columns, key] = described.at(t.name);
        std::vector<std::string> expected = insertStatements(t.name, columns, key, settings.displayOrder);
        std::size_t next = 0;
        // Matches the expected statements as an ordered subsequence, so other statements may run
        // between them. With expected [A, B] and a trace [A, X, B], next reaches 2. On failure the
        // first unmatched statement is shown.
        for (const auto& entry : StatementTrace::entries())
            if (next < expected.size() && entry.text == expected[next]) ++next;
        EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "");
        ASSERT_EQ(first.result, 1) << first.rststr;
        ASSERT_EQ(first.rowCount(), 1u);
        const std::int32_t rid = first.rows()->value("rid").toInt32();
        // Every table except sm_datadic_desc stores its rid as orderno on insert; sm_datadic_desc
        // keeps a use count there instead.
        if (std::string(t.name) != "sm_datadic_desc") {
            EXPECT_EQ(first.text("orderno"), first.text("rid"));
        }
        Outcome second = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.second), no, str, rs); });
        ASSERT_EQ(second.result, 1) << second.rststr;
        const std::int32_t rid2 = second.rows()->value("rid").toInt32();

        // Duplicate keys can only be tried where the bag supplies the key.
        if (!t.drawnKey) {
            Outcome again = callServer([&](auto& no, auto& str, auto& rs) { return t.insert(G(), rowBag(t.first), no, str, rs); });
            EXPECT_EQ(again.result, 0);
            EXPECT_EQ(again.rststr, "在记录[新增]时，[" + label + "]的唯一关键字重复，不可以进行记录的[新增]!");
            // Giving the second row the first one's key is refused the same way.
            std::vector<std::pair<const char*, const char*>> key;
            // Keeps those unique-key columns for which first has a value. Each value is paired
            // with its column name to form the update bag.
            for (const std::string& column : orvex::server::registeredTable(t.name).uniqueKey)
                for (const auto& value : t.first)
                    if (column == value.first) key.push_back(value);
            Outcome taken = callServer([&](auto& no, auto& str, auto& rs) { return t.update(G(), rid2, rowBag(key), no, str, rs); });
            // (the address book's creator, not in the bag, is taken from the stored row)
            EXPECT_EQ(taken.result, 0);
            EXPECT_EQ(taken.rststr, "在记录[修改]时，[" + label + "]的唯一关键字重复，不可以进行记录的[修改]!");
        }
        // An empty bag gives no unique-key value, so locate by key is refused before any lookup.
        Outcome keyless = callServer([&](auto& no, auto& str, auto& rs) { return t.locateByKey(G(), bag({}), no, str, rs); });
        EXPECT_EQ(keyless.rststr, "在记录[按唯一关键字进行记录定位]时必须对[" + label + "]的唯一关键字字段进行赋值!");
        Outcome located = callServer([&](auto& no, auto& str, auto& rs) { return t.locate(G(), rid, no, str, rs); });
        EXPECT_EQ(located.result, 1) << located.rststr;
        // rid 999999 is taken as absent from the freshly filled tables.
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return t.locate(G(), 999999, no, str, rs); }).rststr,
                  "按照主键进行[" + label + "]的记录定位时，未定位到记录，可能记录已被别人删除!");
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) {
                      return t.update(G(), 999999, bag({{"orderno", "5"}}), no, str, rs);
                  }).rststr,
                  "按照主键进行[" + label + "]表的记录更新时，未更新到记录，可能记录已被别人删除!");
        // A document's delete locates the row first, to read its use count.
        EXPECT_EQ(callServer([&](auto& no, auto& str, auto& rs) { return t.remove(G(), 999999, no, str, rs); }).rststr,
                  t.drawnKey ? "按照主键进行[" + label + "]的记录定位时，未定位到记录，可能记录已被别人删除!"
                             : "在按主键进行[" + label + "]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");

        // The exchange writes the two rows' resulting orders into ord0 and ord1. Only the result
        // is checked here.
        std::int32_t ord0 = 0, ord1 = 0;
        Outcome swapped = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.exchange(G(), rid, rid2, ord0, ord1, no, str, rs); });
        EXPECT_EQ(swapped.result, 1) << swapped.rststr;

        StatementTrace::clear();
        StatementTrace::setEnabled(true);
        // The blur query gets a value for every query column, so every condition appears in the
        // traced statement.
        Outcome blurred = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.blur(G(), everyQueryColumn(t.name), no, str, rs); });
        EXPECT_EQ(blurred.result, 1) << blurred.rststr;
        // lastStatement reads the final traced statement, so the query must be the last one the
        // call runs.
        EXPECT_EQ(lastStatement(), t.blurStatement);
        Outcome searched = callServer(
            [&](auto& no, auto& str, auto& rs) { return t.search(G(), "ab'c", bag({{"rid", "1"}}), no, str, rs); });
        EXPECT_EQ(searched.result, 1) << searched.rststr;
        EXPECT_EQ(lastStatement(), t.searchStatement);
        StatementTrace::setEnabled(false);

        // Deleting second's row succeeds and answers no rows. The next table then starts with its
        // own rows.
        Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return t.remove(G(), rid2, no, str, rs); });
        EXPECT_EQ(deleted.result, 1) << deleted.rststr;
        EXPECT_TRUE(deleted.rstrs.isEmpty());
    }
}

INSTANTIATE_ON_BOTH_DATABASES(ReferenceTables);

}  // namespace
