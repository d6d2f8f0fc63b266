// What the numbering, voucher and event interfaces add to the standard family, through their
// transaction functions on both databases: numbers drawn for notices and voucher types, operators
// located before anything is written, sending and polling notices, the number preview, the voucher
// number queries, and the operator delete meeting these tables.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/formats.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/numbering/blo_sm_events_notify.h"
#include "server/numbering/blo_sm_events_publish.h"
#include "server/numbering/blo_sm_seqno_getvno.h"
#include "server/numbering/blo_sm_voucher_def.h"
#include "server/numbering/blo_sm_voucher_ref.h"
#include "server/numbering/blo_sm_vpd_list.h"
#include "server/operators/blo_sm_opr.h"
#include "tests/server/call_outcome.h"
#include "tests/server/numbering/numbering_fixture.h"

using orvex::Variant;

namespace {

// The refusal raised when an operator rid cannot be located in sm_opr. Several cases below expect
// it as the inner message.
const std::string kNoOperator = "按照主键进行[人员(sm_opr)]的记录定位时，未定位到记录，可能记录已被别人删除!";

class NumberingOperations : public NumberingDatabaseTest {
protected:
    // Lets go of any fixed clock a case set, before the base teardown.
    void TearDown() override {
        orvex::clock::setFixedTime(std::nullopt);
        NumberingDatabaseTest::TearDown();
    }
    // Relies on signIn leaving an operator with this code in sm_opr, then reads that operator's
    // rid by code.
    std::int32_t operatorRid(const std::string& code) {
        signIn(code, "普通");
        return select("select rid from sm_opr where code='" + code + "'")->value(std::size_t{0}).toInt32();
    }
    // One notice insert through the server function. The bag is built from the given name/value
    // pairs.
    Outcome notice(const Variant& global, std::initializer_list<std::pair<const char*, Variant>> values) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_insert(global, bag(values), no, str, rs); });
    }
    // Counts dictionary rows, so a refused insert can be shown to have recorded no dictionary
    // values.
    long long dictionaryValues() { return count("sm_datadic_desc"); }
};

// Notice numbers are prefix N plus an eleven-digit counter, drawn from the rule 事件提醒序号 the fixture
// creates at counter 0.
TEST_P(NumberingOperations, ANoticeIsNumberedFromItsRuleSkippingTakenNumbers) {
    const Variant me(adminRid());
    Outcome first = notice(G(), {{"seqno", "mine"}, {"opr", me}, {"sendoprid", me}});
    ASSERT_EQ(first.result, 1) << first.rststr;
    // The first draw moves the counter to 1, giving N00000000001, whatever seqno the caller sent.
    EXPECT_EQ(first.text("seqno"), "N00000000001");  // the caller's seqno is never used
    // A number that some notice already carries is skipped (and stays used).
    run("update sm_events_notify set seqno='N00000000002' where seqno='N00000000001'");
    run("update sm_seqno set seqno=1 where name='事件提醒序号'");
    Outcome second = notice(G(), {{"opr", me}, {"sendoprid", me}});
    ASSERT_EQ(second.result, 1) << second.rststr;
    EXPECT_EQ(second.text("seqno"), "N00000000003");
    EXPECT_EQ(select("select seqno from sm_seqno where name='事件提醒序号'")->value(std::size_t{0}).toInt32(), 3);

    // Without the rule the insert fails. The text names the rule and carries the locate failure as
    // detail, and nothing is written, so the count stays 2.
    run("delete from sm_seqno where name='事件提醒序号'");
    Outcome ruleless = notice(G(), {{"opr", me}, {"sendoprid", me}});
    EXPECT_EQ(ruleless.result, 0);
    EXPECT_EQ(ruleless.rststr, "获取[事件提醒序号]流水号出错!\n详细信息: 按唯一关键字进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    EXPECT_EQ(count("sm_events_notify"), 2);
}

// An unknown operator is refused before the transaction: nothing stored, nothing recorded.
TEST_P(NumberingOperations, OperatorsAreLocatedBeforeAnythingIsWritten) {
    // Each case names an unknown or missing operator and expects the reference refusal. Nothing
    // may be stored in the table or in the dictionary.
    const Variant me(adminRid()), nobody(std::int32_t{999999});
    struct Case {
        const char* behaviour;
        BagCall call;
        const char* table;
        std::vector<std::pair<const char*, Variant>> values;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a subscription of an unknown operator", &blo_sm_events_publish_insert, "sm_events_publish", {{"name", "日结"}, {"opr", nobody}},
         referenceRefused("事件订阅(sm_events_publish)", "订阅人员", "999999", kNoOperator)},
        {"a subscription without an operator", &blo_sm_events_publish_insert, "sm_events_publish", {{"name", "日结"}},
         referenceRefused("事件订阅(sm_events_publish)", "订阅人员", "", kNoOperator)},
        {"a notice to an unknown recipient", &blo_sm_events_notify_insert, "sm_events_notify",
         {{"opr", nobody}, {"sendoprid", me}, {"sorttype", "提醒"}, {"status", "未处理"}},
         referenceRefused("事件提醒(sm_events_notify)", "人员", "999999", kNoOperator)},
        {"a voucher confirmed by an unknown operator", &blo_sm_vpd_list_insert, "sm_vpd_list",
         {{"vocno", "CG1"}, {"org", "华东公司"}, {"makopr", nobody}},
         referenceRefused("确认单据明细表(sm_vpd_list)", "确认人员", "999999", kNoOperator)},
        {"a voucher without its confirming operator", &blo_sm_vpd_list_insert, "sm_vpd_list", {{"vocno", "CG1"}, {"org", "华东公司"}},
         referenceRefused("确认单据明细表(sm_vpd_list)", "确认人员", "", kNoOperator)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvParameters values;
        for (const auto& [name, value] : c.values) values.SetParam(name, value);
        // Taken before each call, so the dictionary can be shown unchanged by the refusal.
        const long long recorded = dictionaryValues();
        Outcome refused = callServer([&](auto& no, auto& str, auto& rs) { return c.call(G(), values.GetData(), no, str, rs); });
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, c.message);
        EXPECT_EQ(count(c.table), 0);
        EXPECT_EQ(dictionaryValues(), recorded);
    }
    // The rule was not drawn either: the notice's number is taken only once the operators exist.
    EXPECT_EQ(select("select seqno from sm_seqno where name='事件提醒序号'")->value(std::size_t{0}).toInt32(), 0);
    // With real operators the category, the status and the counterparty are recorded.
    ASSERT_EQ(notice(G(), {{"opr", me}, {"sendoprid", me}, {"sorttype", "提醒"}, {"status", "未处理"}}).result, 1);
    // After a successful notice, both dictionary entries exist: the category 提醒 and the status
    // 未处理.
    EXPECT_EQ(select("select count(*) from sm_datadic_desc where (datadictype='事件分类类型' and name='提醒') or "
                     "(datadictype='事件处理标志' and name='未处理')")->value(std::size_t{0}).toInt32(), 2);
}

// SendMsg writes one notice per recipient listed as oprid0 up to oprid(oprcount-1), and the whole
// send succeeds or fails as one.
TEST_P(NumberingOperations, SendMsgSendsOneNoticePerRecipientInOneTransaction) {
    // A fixed clock makes hdate and htime exact.
    orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2026, 3, 5}, {14, 7, 9, 0}));
    const std::int32_t li = operatorRid("li"), wang = operatorRid("wang"), zhao = operatorRid("zhao");
    const Variant fromLi = globalFor("li", "普通");
    const auto send = [&](std::vector<std::pair<const char*, Variant>> values) {
        TOvParameters parameters;
        for (const auto& [name, value] : values) parameters.SetParam(name, value);
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_sendmsg(fromLi, parameters.GetData(), no, str, rs); });
    };
    // The bag's sendoprid and sendoprname are ignored. The sender is li, whose session makes the
    // call.
    Outcome sent = send({{"oprcount", "3"}, {"oprid0", Variant(wang)}, {"oprid1", Variant(zhao)}, {"oprid2", Variant(adminRid())},
                         {"sendoprid", Variant(adminRid())}, {"sendoprname", "冒名"}, {"subject", "盘点"},
                         {"content", "明天盘点"}, {"sorttype", "提醒"}});
    ASSERT_EQ(sent.result, 1) << sent.rststr;
    // The answer describes the notice of the last recipient, oprid2.
    EXPECT_EQ(sent.text("opr"), std::to_string(adminRid()));  // the last notice
    auto rows = select("select opr,seqno,sendoprid,sendoprname,hdate,htime,subject,content,sorttype,execpro,parameter,"
                       "excutetype,status from sm_events_notify order by opr");
    ASSERT_EQ(rows->recordCount(), 3u);
    // Each notice draws its own number, so three notices give three distinct seqno values.
    std::set<std::string> numbers;
    for (std::size_t row = 0; row < 3; ++row) {
        const auto cell = [&](const char* field) { return rows->cell(row, rows->fieldIndex(field)).toText(); };
        numbers.insert(cell("seqno"));
        EXPECT_EQ(cell("sendoprid"), std::to_string(li));  // the session's operator, whatever the bag says
        EXPECT_EQ(cell("sendoprname"), "li");
        EXPECT_EQ(cell("hdate"), "2026-03-05");
        EXPECT_EQ(cell("htime"), "14:07:09");
        EXPECT_EQ(cell("subject"), "盘点");
        EXPECT_EQ(cell("content"), "明天盘点");
        EXPECT_EQ(cell("sorttype"), "提醒");
        // Fields the bag did not give come back empty or as these fixed values.
        EXPECT_EQ(cell("execpro"), "");
        EXPECT_EQ(cell("parameter"), "");
        EXPECT_EQ(cell("excutetype"), "手工执行");
        EXPECT_EQ(cell("status"), "未处理");
    }
    EXPECT_EQ(numbers.size(), 3u);

    struct Case {
        const char* behaviour;
        std::vector<std::pair<const char*, Variant>> values;
        int result;
        std::string message;
    };
    // The first two cases fail partway, and the table still has exactly the three earlier notices,
    // so nothing of a failed send is kept. A count of 0, or no count at all, succeeds and writes
    // nothing.
    const std::vector<Case> cases{
        {"an unknown recipient writes nothing", {{"oprcount", "2"}, {"oprid0", Variant(wang)}, {"oprid1", Variant(std::int32_t{999999})}}, 0, kNoOperator},
        {"a missing recipient key writes nothing", {{"oprcount", "3"}, {"oprid0", Variant(wang)}, {"oprid1", Variant(zhao)}}, 0,
         "在记录[新增]时[事件提醒(sm_events_notify)]的[人员]字段不能为空，必须进行赋值!"},
        {"no recipients", {{"oprcount", "0"}}, 1, ""},
        {"no oprcount", {{"subject", "x"}}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Outcome outcome = send(c.values);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.rststr, c.message);
        EXPECT_EQ(count("sm_events_notify"), 3);
    }
}

// Whatever sender the bag names, or none, a notice is from the operator whose session sends it.
TEST_P(NumberingOperations, ANoticeIsSentByTheSessionsOperator) {
    const std::int32_t li = operatorRid("li");
    const Variant fromLi = globalFor("li", "普通");
    struct Case {
        const char* behaviour;
        Variant global;
        std::vector<std::pair<const char*, Variant>> values;
        std::string sender;
    };
    // Three operator sessions naming any sender, or none, all end with li as sender. The super
    // user naming li ends with admin, so the session decides in every case.
    const std::vector<Case> cases{
        {"an operator naming the super user as sender", fromLi,
         {{"opr", Variant(adminRid())}, {"sendoprid", Variant(adminRid())}, {"sendoprname", "admin"}}, "li"},
        {"an operator naming no sender", fromLi, {{"opr", Variant(adminRid())}}, "li"},
        {"an operator naming an unknown sender", fromLi, {{"opr", Variant(adminRid())}, {"sendoprid", Variant(999999)}}, "li"},
        {"the super user naming another sender", G(), {{"opr", Variant(li)}, {"sendoprid", Variant(li)}}, "admin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvParameters values;
        for (const auto& [name, value] : c.values) values.SetParam(name, value);
        Outcome sent = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_insert(c.global, values.GetData(), no, str, rs); });
        ASSERT_EQ(sent.result, 1) << sent.rststr;
        // The expected rid follows from the expected name: li's rid for li, the super user's rid
        // otherwise.
        EXPECT_EQ(sent.text("sendoprid"), c.sender == "li" ? std::to_string(li) : std::to_string(adminRid()));
        EXPECT_EQ(sent.text("sendoprname"), c.sender);
        // Checked in the stored row too, not only in the answer.
        EXPECT_EQ(select("select sendoprname from sm_events_notify where rid=" + sent.text("rid"))->value(std::size_t{0}).toText(),
                  c.sender);
    }
    // An update cannot make another operator the sender either; the super user's can.
    const std::string first = select("select min(rid) from sm_events_notify")->value(std::size_t{0}).toText();
    // li updates the first notice while naming admin as sender. The status changes, but the sender
    // stays li.
    Outcome forged = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_events_notify_update(fromLi, std::stoi(first), bag({{"sendoprid", Variant(adminRid())}, {"status", "已处理"}}), no, str, rs);
    });
    ASSERT_EQ(forged.result, 1) << forged.rststr;
    EXPECT_EQ(forged.text("sendoprid"), std::to_string(li));
    EXPECT_EQ(forged.text("status"), "已处理");
    // The same change made by the super user does move the sender to admin.
    Outcome handed = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_events_notify_update(G(), std::stoi(first), bag({{"sendoprid", Variant(adminRid())}}), no, str, rs);
    });
    ASSERT_EQ(handed.result, 1) << handed.rststr;
    EXPECT_EQ(handed.text("sendoprid"), std::to_string(adminRid()));
}

// A notice is its sender's and its recipient's: another operator neither sees, changes nor
// deletes it through any operation of the family; the super user reaches every notice.
TEST_P(NumberingOperations, OnlySenderRecipientAndSuperUserReachANotice) {
    // Three notices: one from the super user to wang, one from li to zhao, and one from zhao to
    // li. li is sender or recipient of the last two only.
    const std::int32_t li = operatorRid("li"), wang = operatorRid("wang"), zhao = operatorRid("zhao");
    const Variant asLi = globalFor("li", "普通"), asWang = globalFor("wang", "普通"), asZhao = globalFor("zhao", "普通");
    // Returns the new notice's rid, or 0 after recording a failure, so later steps still run.
    const auto sendAs = [&](const Variant& global, std::int32_t to, const char* subject) {
        Outcome sent = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_events_notify_insert(global, bag({{"opr", Variant(to)}, {"subject", subject}}), no, str, rs);
        });
        EXPECT_EQ(sent.result, 1) << sent.rststr;
        return sent.result == 1 ? std::stoi(sent.text("rid")) : 0;
    };
    const std::int32_t toWang = sendAs(G(), wang, "给王");     // neither li's nor zhao's
    const std::int32_t liToZhao = sendAs(asLi, zhao, "李给赵");
    const std::int32_t zhaoToLi = sendAs(asZhao, li, "赵给李");
    // The seqno of a notice li may not reach, for the LocateByAK refusal.
    const std::string otherSeqno = select("select seqno from sm_events_notify where rid=" + std::to_string(toWang))->value(std::size_t{0}).toText();
    const std::string table = "[事件提醒(sm_events_notify)]";

    // Reads: li sees what he sent and what he received, and nothing of another's.
    const auto subjects = [&](const Outcome& outcome) {
        std::vector<std::string> found = outcome.column("subject");
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> mine{"李给赵", "赵给李"};
    struct Read {
        const char* behaviour;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        std::vector<std::string> subjects;
    };
    // Each read must succeed, and the subjects it returns show its visibility. A read of another's
    // notice returns no rows rather than failing.
    const std::vector<Read> reads{
        {"QueryMatchBy without conditions", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_querymatchby(asLi, bag({}), no, str, rs); }, mine},
        {"QueryBlurBy by subject", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_queryblurby(asLi, bag({{"subject", "给"}}), no, str, rs); }, mine},
        {"Search", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_search(asLi, "给", bag({}), no, str, rs); }, mine},
        {"GetDefault", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_getdefault(asLi, bag({}), no, str, rs); }, mine},
        {"Query of another's notice", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_query(asLi, toWang, no, str, rs); }, {}},
        {"Query of a received notice", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_query(asLi, zhaoToLi, no, str, rs); }, {"赵给李"}},
        {"IsEqual of another's notice", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_isequal(asLi, bag({{"rid", Variant(toWang)}}), no, str, rs); }, {}},
        {"the super user's QueryMatchBy", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_querymatchby(G(), bag({}), no, str, rs); },
         {"李给赵", "给王", "赵给李"}},
        {"the recipient's Query", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_query(asWang, toWang, no, str, rs); }, {"给王"}},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.behaviour);
        Outcome outcome = callServer(r.call);
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
        EXPECT_EQ(subjects(outcome), r.subjects);
    }

    // Locates and writes of another's notice fail as for a notice that is not there.
    std::int32_t ord0 = 0, ord1 = 0;
    struct Refused {
        const char* behaviour;
        std::function<int(std::int32_t&, std::string&, Variant&)> call;
        std::string message;
    };
    // Each locate or write of wang's notice by li fails with the same text as for a notice that
    // does not exist. ExchgOrdno fails on the second rid even though li owns the first.
    const std::vector<Refused> refused{
        {"Locate", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_locate(asLi, toWang, no, str, rs); },
         "按照主键进行" + table + "的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"LocateByAK", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_locatebyak(asLi, bag({{"seqno", Variant(otherSeqno)}}), no, str, rs); },
         "按唯一关键字进行" + table + "的记录定位时，未定位到记录，可能记录已被别人删除!"},
        {"Update", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_update(asLi, toWang, bag({{"subject", "改"}}), no, str, rs); },
         "按照主键进行" + table + "表的记录更新时，未更新到记录，可能记录已被别人删除!"},
        {"Delete", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_delete(asLi, toWang, no, str, rs); },
         "在按主键进行" + table + "的记录删除前的记录查询时，查询记录不存在，可能被别人删除!"},
        {"ExchgOrdno", [&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_exchgordno(asLi, liToZhao, toWang, ord0, ord1, no, str, rs); },
         "按照主键进行" + table + "的记录定位时，未定位到记录，可能记录已被别人删除!"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.behaviour);
        Outcome outcome = callServer(r.call);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.rststr, r.message);
    }
    // After all the refusals, wang's notice still has its original subject.
    EXPECT_EQ(select("select subject from sm_events_notify where rid=" + std::to_string(toWang))->value(std::size_t{0}).toText(), "给王");

    // Sender and recipient may change and delete their notices.
    Outcome handled = callServer([&](auto& no, auto& str, auto& rs) {
        // li as recipient may change zhao's notice to him, and as sender may delete his own notice
        // to zhao. The super user deletes wang's, leaving one notice.
        return blo_sm_events_notify_update(asLi, zhaoToLi, bag({{"status", "已处理"}}), no, str, rs);
    });
    EXPECT_EQ(handled.result, 1) << handled.rststr;
    Outcome withdrawn = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_delete(asLi, liToZhao, no, str, rs); });
    EXPECT_EQ(withdrawn.result, 1) << withdrawn.rststr;
    Outcome cleared = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_delete(G(), toWang, no, str, rs); });
    EXPECT_EQ(cleared.result, 1) << cleared.rststr;
    EXPECT_EQ(count("sm_events_notify"), 1);
}

// The recipients' count is checked against the keys the bag carries before anything is held for
// them: a count far beyond them fails at once with the missing recipient's message.
TEST_P(NumberingOperations, SendMsgChecksTheCountAgainstTheBagBeforeHoldingAnything) {
    // The recipient count must be checked against the oprid keys in the bag before space is set
    // aside for that many recipients.
    const std::int32_t wang = operatorRid("wang");
    struct rusage before {};
    // ru_maxrss is the peak resident size in kilobytes on Linux. The difference below bounds what
    // the two calls added to the peak.
    getrusage(RUSAGE_SELF, &before);
    for (const char* oprcount : {"20000000", "2000000000"}) {
        SCOPED_TRACE(oprcount);
        Outcome sent = callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_events_notify_sendmsg(G(), bag({{"oprcount", oprcount}, {"oprid0", Variant(wang)}, {"subject", "x"}}), no, str, rs);
        });
        EXPECT_EQ(sent.result, 0);
        // Both counts fail at the first absent key, oprid1, with the empty recipient message.
        EXPECT_EQ(sent.rststr, "在记录[新增]时[事件提醒(sm_events_notify)]的[人员]字段不能为空，必须进行赋值!");
    }
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // A slot per counted recipient would be hundreds of megabytes; the process's peak barely moves.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
    EXPECT_EQ(count("sm_events_notify"), 0);
    // The failed sends wrote nothing and drew no number: the counter is still 0.
    EXPECT_EQ(select("select seqno from sm_seqno where name='事件提醒序号'")->value(std::size_t{0}).toInt32(), 0);
}

// GetNewMsg returns notices with rid above maxrid for the session's operator, whatever opr the
// global bag claims.
TEST_P(NumberingOperations, GetNewMsgAnswersOnlyTheSessionOperatorsNewerNotices) {
    const std::int32_t li = operatorRid("li"), wang = operatorRid("wang");
    const Variant me(adminRid());
    // Two notices to li and one to wang, all sent by the super user.
    for (std::int32_t to : {li, wang, li}) ASSERT_EQ(notice(G(), {{"opr", Variant(to)}, {"sendoprid", me}}).result, 1);
    // li's global bag claims to be wang: the session decides.
    TOvParameters liBag;
    liBag.SetData(globalFor("li", "普通"));
    liBag.SetParam("opr", Variant(wang));
    const auto poll = [&](std::initializer_list<std::pair<const char*, Variant>> values) {
        return callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_events_notify_GetNewMsg(liBag.GetData(), bag(values), no, str, rs); });
    };
    // With maxrid 0, both of li's notices come back and wang's does not.
    Outcome all = poll({{"maxrid", "0"}});
    ASSERT_EQ(all.result, 1) << all.rststr;
    ASSERT_EQ(all.rowCount(), 2u);
    EXPECT_EQ(all.column("opr"), (std::vector<std::string>{std::to_string(li), std::to_string(li)}));
    // The rids are compared as numbers, so "10" is above "9".
    const std::string newest = std::max(all.text("rid", 0), all.text("rid", 1), [](auto& a, auto& b) { return std::stoi(a) < std::stoi(b); });
    // Nothing is above the newest rid, until a new notice for li arrives.
    EXPECT_EQ(poll({{"maxrid", Variant(newest)}}).rowCount(), 0u);
    ASSERT_EQ(notice(G(), {{"opr", Variant(li)}, {"sendoprid", me}}).result, 1);
    Outcome later = poll({{"maxrid", Variant(newest)}});
    ASSERT_EQ(later.rowCount(), 1u);
    EXPECT_GT(std::stoi(later.text("rid")), std::stoi(newest));
    // The rows carry fifteen fields.
    EXPECT_EQ(later.rows()->fieldCount(), 15u);
    // Without maxrid the call still succeeds but returns no rows.
    EXPECT_EQ(poll({}).rowCount(), 0u);  // without maxrid nothing matches
}

// GetVno reports the number the next draw would give without drawing it. It answers result 1 and
// an empty rststr in every case shown, with an empty number when none can be given.
TEST_P(NumberingOperations, GetVnoPreviewsTheNextNumberAndNeverFails) {
    // Counter 41 previews S00000000042: prefix S plus the counter plus one, to eleven digits.
    run("update sm_seqno set seqno=41 where name='S'");
    struct Case {
        const char* behaviour;
        std::string rule;
        std::string number;
    };
    const std::vector<Case> cases{
        {"prefix S, counter 41", "S", "S00000000042"},
        {"no such rule", "没有的规则", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Starting from "stale" shows that the output is always overwritten, even with an empty
        // number.
        std::string number = "stale";
        Outcome outcome = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_getvno(G(), c.rule, number, no, str, rs); });
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.rststr, "");
        EXPECT_EQ(number, c.number);
    }
    // The preview left the stored counter at 41.
    EXPECT_EQ(select("select seqno from sm_seqno where name='S'")->value(std::size_t{0}).toInt32(), 41);
    // A database failure (here: a connection string that is not the server's) is swallowed too.
    TOvParameters elsewhere;
    elsewhere.SetData(G());
    // The global bag is pointed at another database file; the failure is hidden in the same way.
    elsewhere.SetParam("DBconnStr", Variant("Provider=SQLite;Data Source=/nonexistent/other.db"));
    std::string number = "stale";
    Outcome failed = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_seqno_getvno(elsewhere.GetData(), "S", number, no, str, rs); });
    EXPECT_EQ(failed.result, 1);
    EXPECT_EQ(failed.rststr, "");
    EXPECT_EQ(number, "");
}

TEST_P(NumberingOperations, AVoucherTypeIsNamedFromRuleSWhateverTheBagSays) {
    // Counter 41 makes 42 the next draw. A voucher type already named S00000000042 makes the
    // insert skip to 43.
    run("update sm_seqno set seqno=41 where name='S'");
    run("insert into sm_voucher_def(orderno,name,code) values(1,'S00000000042','占用')");
    Outcome made = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_voucher_def_insert(G(), bag({{"name", "采购单"}, {"code", "CG"}, {"trxtype", "入库"}}), no, str, rs);
    });
    ASSERT_EQ(made.result, 1) << made.rststr;
    // Both name and code are the drawn number; the caller's name and code are dropped, while other
    // fields such as trxtype are kept.
    EXPECT_EQ(made.text("name"), "S00000000043");
    EXPECT_EQ(made.text("code"), "S00000000043");
    EXPECT_EQ(made.text("trxtype"), "入库");
    // Without rule S the insert fails with the rule named. The table keeps the occupying row and
    // the one just made.
    run("delete from sm_seqno where name='S'");
    Outcome ruleless = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_voucher_def_insert(G(), bag({}), no, str, rs); });
    EXPECT_EQ(ruleless.result, 0);
    EXPECT_EQ(ruleless.rststr, "获取[S]流水号出错!\n详细信息: 按唯一关键字进行[流水号控制表(sm_seqno)]的记录定位时，未定位到记录，可能记录已被别人删除!");
    EXPECT_EQ(count("sm_voucher_def"), 2);
}

TEST_P(NumberingOperations, VoucherNumberQueriesFilterByEachGivenKey) {
    const std::string me = std::to_string(adminRid());
    // A0042, C0043 and D0044 are blue (蓝字), B0042 is red. D0044 has empty type, counterparty,
    // department and handler.
    run("insert into sm_vpd_list(orderno,vocno,vocname,trxdate,org,dept,person,vocflag,makopr) values"
        "(1,'A0042','采购入库单','2026-01-10','华东','采购部','张三','蓝字'," + me + "),"
        "(2,'B0042','采购入库单','2026-02-10','华北','采购部','李四','红字'," + me + "),"
        "(3,'C0043','销售出库单','2026-03-10','华东','销售部','张三','蓝字'," + me + "),"
        "(4,'D0044','','2026-04-10','','','','蓝字'," + me + ")");
    // 付款单 and 退货单 both refer to 采购入库单, and 收款单 refers to 销售出库单.
    run("insert into sm_voucher_ref(orderno,name,refname,refmode) values(1,'付款单','采购入库单','全部'),"
        "(2,'收款单','销售出库单','部分'),(3,'退货单','采购入库单','部分')");
    struct Case {
        const char* behaviour;
        BagCall call;
        std::vector<std::pair<const char*, Variant>> values;
        std::vector<std::string> vocnos;
    };
    // queryvocno returns blue vouchers only. A number matches by its ending, dates are inclusive
    // on both ends, and an empty text filter matches only empty values. queryrefvocno joins the
    // references: each voucher comes back once per type referring to its type, so A0042 and B0042
    // appear twice.
    const std::vector<Case> cases{
        {"no filter: every blue voucher", &blo_sm_vpd_list_queryvocno, {}, {"A0042", "C0043", "D0044"}},
        {"number ends with", &blo_sm_vpd_list_queryvocno, {{"vocno", "0042"}}, {"A0042"}},
        {"empty number matches every number", &blo_sm_vpd_list_queryvocno, {{"vocno", ""}}, {"A0042", "C0043", "D0044"}},
        {"type and date from", &blo_sm_vpd_list_queryvocno, {{"vocname", "采购入库单"}, {"begdate", "2026-01-01"}}, {"A0042"}},
        {"only the last day", &blo_sm_vpd_list_queryvocno, {{"enddate", "2026-03-10"}}, {"A0042", "C0043"}},
        {"empty type filters for ''", &blo_sm_vpd_list_queryvocno, {{"vocname", ""}}, {"D0044"}},
        {"counterparty, department, handler", &blo_sm_vpd_list_queryvocno,
         {{"org", "华东"}, {"dept", "销售部"}, {"person", "张三"}}, {"C0043"}},
        {"the whole join, every kind", &blo_sm_vpd_list_queryrefvocno, {}, {"A0042", "A0042", "B0042", "B0042", "C0043"}},
        {"what one type may refer to", &blo_sm_vpd_list_queryrefvocno, {{"name", "付款单"}}, {"A0042", "B0042"}},
        {"referred type and number", &blo_sm_vpd_list_queryrefvocno, {{"refname", "销售出库单"}, {"vocno", "43"}}, {"C0043"}},
        {"empty name filters for ''", &blo_sm_vpd_list_queryrefvocno, {{"name", ""}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvParameters values;
        for (const auto& [name, value] : c.values) values.SetParam(name, value);
        Outcome outcome = callServer([&](auto& no, auto& str, auto& rs) { return c.call(G(), values.GetData(), no, str, rs); });
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
        EXPECT_EQ(outcome.column("vocno"), c.vocnos);
    }
    // A row of the join carries the reference's mode, and nine fields in all.
    Outcome referred = callServer([&](auto& no, auto& str, auto& rs) {
        return blo_sm_vpd_list_queryrefvocno(G(), bag({{"name", "收款单"}}), no, str, rs);
    });
    ASSERT_EQ(referred.rowCount(), 1u);
    EXPECT_EQ(referred.text("refmode"), "部分");
    EXPECT_EQ(referred.rows()->fieldCount(), 9u);
}

// For each table, a row naming a fresh operator must block deleting that operator with the table's
// refusal. The refusal names the column that holds the reference.
TEST_P(NumberingOperations, TheOperatorDeleteMeetsSubscriptionsNoticesAndVouchers) {
    const Variant me(adminRid());
    struct Case {
        const char* behaviour;
        std::string naming;  // a row naming the operator @id
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"a subscription", "insert into sm_events_publish(orderno,name,opr) values(0,'日结',@id)",
         "[事件订阅(sm_events_publish)]的[opr]字段已经使用了您要删除的记录的值,删除[事件订阅(sm_events_publish)]的相关记录后再删除!"},
        {"a sent notice", "insert into sm_events_notify(orderno,seqno,opr,sendoprid) values(0,'X1',@admin,@id)",
         "[事件提醒(sm_events_notify)]的[sendoprid]字段已经使用了您要删除的记录的值,删除[事件提醒(sm_events_notify)]的相关记录后再删除!"},
        {"a confirmed voucher", "insert into sm_vpd_list(orderno,vocno,makopr) values(0,'V1',@id)",
         "[确认单据明细表(sm_vpd_list)]的[makopr]字段已经使用了您要删除的记录的值,删除[确认单据明细表(sm_vpd_list)]的相关记录后再删除!"},
    };
    // Counts up, so each case gets an operator of its own (opr1, opr2, opr3).
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::int32_t id = operatorRid("opr" + std::to_string(++n));
        std::string sql = c.naming;
        // "@id" is three characters and "@admin" six; each placeholder is replaced by a rid. Only
        // the notice case carries @admin, as its recipient.
        sql.replace(sql.find("@id"), 3, std::to_string(id));
        if (auto at = sql.find("@admin"); at != std::string::npos) sql.replace(at, 6, std::to_string(adminRid()));
        run(sql);
        Outcome refused = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_opr_delete(G(), id, no, str, rs); });
        EXPECT_EQ(refused.result, 0);
        EXPECT_EQ(refused.rststr, c.refusal);
    }
    // Notices received go with their recipient.
    const std::int32_t gone = operatorRid("gone");
    // Two notices to the operator about to be deleted. The deletion succeeds and takes both with
    // it, because received notices do not block it as sent ones do.
    ASSERT_EQ(notice(G(), {{"opr", Variant(gone)}, {"sendoprid", me}}).result, 1);
    ASSERT_EQ(notice(G(), {{"opr", Variant(gone)}, {"sendoprid", me}}).result, 1);
    Outcome deleted = callServer([&](auto& no, auto& str, auto& rs) { return blo_sm_opr_delete(G(), gone, no, str, rs); });
    EXPECT_EQ(deleted.result, 1) << deleted.rststr;
    EXPECT_EQ(select("select count(*) from sm_events_notify where opr=" + std::to_string(gone))->value(std::size_t{0}).toInt32(), 0);
}

// Concurrent inserts each draw their own number (PostgreSQL: SQLite has one writer anyway).
TEST_P(NumberingOperations, ConcurrentNoticeInsertsGetDifferentNumbers) {
    // SQLite allows only one writer at a time, so the concurrent draw is only exercised on
    // PostgreSQL.
    if (!onPostgres()) GTEST_SKIP() << "one writer on SQLite";
    const Variant me(adminRid());
    const Variant global = G();
    // Each thread writes only its own element, and the vector is never resized while threads run.
    std::vector<Outcome> outcomes(32);
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes)
        threads.emplace_back([&] { outcome = notice(global, {{"opr", me}, {"sendoprid", me}}); });
    for (auto& thread : threads) thread.join();
    std::set<std::string> numbers;
    for (const auto& outcome : outcomes) {
        ASSERT_EQ(outcome.result, 1) << outcome.rststr;
        numbers.insert(outcome.text("seqno"));
    }
    // Thirty-two successes with thirty-two distinct numbers and thirty-two rows: no two concurrent
    // draws returned the same counter value.
    EXPECT_EQ(numbers.size(), 32u);
    EXPECT_EQ(count("sm_events_notify"), 32);
}

// A prefix sent to a rule is judged on the rules as the database holds them, whatever the caller
// read before: at most the rule's stored prefixlen bytes (GBK; 0 allows any), and carried by no
// other rule of any seqtype. A prefix sent unchanged is not judged; a refusal stores nothing.
TEST_P(NumberingOperations, AChangedPrefixIsJudgedOnTheRulesAsStored) {
    // Three voucher rules, with prefixlen 3, 0 (no limit) and 4.
    run("insert into sm_seqno(orderno,name,prefixlen,prefixstr,seqtype) values"
        "(3,'收款单',3,'SK','单据流水号'),(4,'付款单',0,'FK','单据流水号'),(5,'报销单',4,'BX','单据流水号')");
    const auto prefixOf = [&](const std::string& rule) {
        return select("select prefixstr from sm_seqno where name='" + rule + "'")->value(std::size_t{0}).toText();
    };
    // Sends only prefixstr, for the rule's current rid.
    const auto change = [&](const std::string& rule, const std::string& prefix) {
        const std::int32_t rid = select("select rid from sm_seqno where name='" + rule + "'")->value(std::size_t{0}).toInt32();
        return callServer([&](auto& no, auto& str, auto& rs) {
            return blo_sm_seqno_update(G(), rid, bag({{"prefixstr", Variant(prefix)}}), no, str, rs);
        });
    };
    struct Case {
        const char* behaviour;
        const char* rule;
        const char* prefix;
        const char* refusal;  // empty: stored
        const char* storedAfter;
    };
    // FK belongs to another voucher rule, and N to the notice rule of another seqtype; both are
    // refused as taken. Lengths are counted in GBK bytes, two per Chinese character: 报销A is 2+2+1
    // = 5 bytes, over 4, while 报销 is exactly 4.
    const Case cases[] = {
        {"another voucher rule's prefix", "收款单", "FK", "已存在相同的编号字符", "SK"},
        {"the prefix of a rule of another seqtype", "收款单", "N", "已存在相同的编号字符", "SK"},
        {"longer than the stored prefixlen", "收款单", "ABCD",
         "编号前缀“ABCD”长4个字节（汉字算两个），超过了该编号规则的前缀长度3，没有保存", "SK"},
        {"Chinese counted in GBK bytes, one too many", "报销单", "报销A",
         "编号前缀“报销A”长5个字节（汉字算两个），超过了该编号规则的前缀长度4，没有保存", "BX"},
        {"Chinese exactly as long as allowed", "报销单", "报销", "", "报销"},
        {"any length at prefixlen 0", "付款单", "ABCDEFGHIJKL", "", "ABCDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const Outcome outcome = change(c.rule, c.prefix);
        // An empty refusal means the change must succeed.
        EXPECT_EQ(outcome.result, std::string(c.refusal).empty() ? 1 : 0) << outcome.rststr;
        EXPECT_EQ(outcome.rststr, c.refusal);
        EXPECT_EQ(prefixOf(c.rule), c.storedAfter);
    }
    // Given up since, the prefix is free; a prefixlen lowered since binds, and an unchanged
    // prefix longer than the lowered prefixlen is kept rather than judged.
    EXPECT_EQ(change("付款单", "PAY").result, 1);
    // Once 付款单 has moved to PAY, FK is free and 收款单 may take it.
    EXPECT_EQ(change("收款单", "FK").result, 1);
    EXPECT_EQ(prefixOf("收款单"), "FK");
    // prefixlen is lowered in the database behind the server's back. The next change is judged
    // against this stored value.
    run("update sm_seqno set prefixlen=1 where name='收款单'");
    // SK is 2 bytes against a limit of 1, so it is refused.
    const Outcome lowered = change("收款单", "SK");
    EXPECT_EQ(lowered.result, 0);
    EXPECT_EQ(lowered.rststr, "编号前缀“SK”长2个字节（汉字算两个），超过了该编号规则的前缀长度1，没有保存");
    // FK is sent unchanged: it is not judged, though it is longer than the new limit, and stays
    // stored.
    const Outcome unchanged = change("收款单", "FK");
    EXPECT_EQ(unchanged.result, 1) << unchanged.rststr;
    EXPECT_EQ(prefixOf("收款单"), "FK");
}

// Two desks giving two rules one new prefix at the same moment: one of them has it.
TEST_P(NumberingOperations, TwoRulesCannotTakeOnePrefixAtOnce) {
    // Two unlimited rules. In each round both are offered one fresh prefix at the same moment.
    run("insert into sm_seqno(orderno,name,prefixlen,prefixstr,seqtype) values"
        "(3,'收款单',0,'SK','单据流水号'),(4,'付款单',0,'FK','单据流水号')");
    const Variant global = G();
    std::vector<std::int32_t> rids;
    for (const char* rule : {"收款单", "付款单"})
        rids.push_back(select(std::string("select rid from sm_seqno where name='") + rule + "'")->value(std::size_t{0}).toInt32());
    for (int round = 0; round < 5; ++round) {
        const std::string prefix = "Q" + std::to_string(round);
        std::vector<Outcome> outcomes(2);
        std::vector<std::thread> desks;
        for (std::size_t desk = 0; desk < 2; ++desk)
            desks.emplace_back([&, desk] {
                outcomes[desk] = callServer([&](auto& no, auto& str, auto& rs) {
                    return blo_sm_seqno_update(global, rids[desk], bag({{"prefixstr", Variant(prefix)}}), no, str, rs);
                });
            });
        for (std::thread& desk : desks) desk.join();
        // Exactly one of the two updates succeeds.
        EXPECT_EQ(outcomes[0].result + outcomes[1].result, 1) << outcomes[0].rststr << " / " << outcomes[1].rststr;
        // Exactly one row carries the prefix afterwards.
        EXPECT_EQ(select("select count(*) from sm_seqno where prefixstr='" + prefix + "'")->value(std::size_t{0}).toInt64(), 1);
    }
}

// Runs every case on both databases. The concurrency case skips itself on SQLite.
INSTANTIATE_ON_BOTH_DATABASES(NumberingOperations);

}  // namespace
