// The server object's boundary, exercised the same way in-process and through a real orvex-host
// on loopback: activation, calls by slot and by dispatch identifier, and the failure path.
#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/formats.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"
#include "shared/row_as_read.h"
#include "tests/com/com_environment.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

enum class Where { InProcess, Remote };

void PrintTo(Where where, std::ostream* out) { *out << (where == Where::InProcess ? "in-process" : "remote"); }

class ComBoundary : public ::testing::TestWithParam<Where> {
protected:
    // Runs once before the first test of the suite, for both parameters, so the proxies are
    // registered before any remote call is made.
    static void SetUpTestSuite() { registerTessalyProxies(); }

    // The address handed to CreateRemote: empty for the in-process case, the shared environment
    // host's loopback address for the remote one.
    std::string host() const { return GetParam() == Where::InProcess ? "" : ComEnvironment::instance().host().address(); }
    Variant G() const { return ComEnvironment::instance().G(); }

    // Activates the server object by class identifier and asks it for interface I. EXPECT rather
    // than ASSERT lets a failed query return an empty pointer, which the callers then check with
    // ASSERT_TRUE before using it.
    template <class I>
    ComPtr<I> create() {
        ComPtr<IUnknown> unknown = CreateRemote(CLASS_CoTessaly, host());
        ComPtr<I> wanted;
        EXPECT_EQ(unknown.query(wanted), S_OK);
        return wanted;
    }
};

std::string whereName(const ::testing::TestParamInfo<Where>& info) {
    return info.param == Where::InProcess ? "InProcess" : "Remote";
}

// Both activation names must give an object that answers every interface the type library lists.
// Each pointer QueryInterface hands out is released at once to balance the reference it added.
TEST_P(ComBoundary, ActivatesByClassIdentifierAndByProgIdWithEveryInterface) {
    for (ComPtr<IUnknown> object : {CreateRemote(CLASS_CoTessaly, host()), CreateRemote("Tessaly.CoTessaly", host())}) {
        ASSERT_TRUE(object);
        for (const InterfaceInfo* info : TessalyTypeLibrary().interfaces) {
            void* pointer = nullptr;
            ASSERT_EQ(object->QueryInterface(info->iid, &pointer), S_OK) << info->name;
            static_cast<IUnknown*>(pointer)->Release();
        }
        void* pointer = nullptr;
        // An identifier no interface has must give E_NOINTERFACE and leave the out pointer null,
        // not stale.
        EXPECT_EQ(object->QueryInterface(guid("{11111111-2222-3333-4444-555555555555}"), &pointer), E_NOINTERFACE);
        EXPECT_EQ(pointer, nullptr);
    }
    EXPECT_THROW(CreateRemote("Tessaly.NoSuchClass", host()), ComError);
}

// Every reference-data, numbering and event interface answers through the object: a list of its
// table (no "功能尚未提供"), and the file service a list of the server's report templates.
TEST_P(ComBoundary, TheReferenceDataInterfacesAnswerThroughTheObject) {
    // result starts at -1 so a call that never sets it fails the check for 1. rststr carries the
    // server's message into the failure text.
    const auto listed = [&](auto object, const char* name) {
        ASSERT_TRUE(object) << name;
        std::int32_t rstno = 0, result = -1;
        std::string rststr;
        Variant rstrs;
        ASSERT_EQ(object->QueryMatchBy(G(), Variant(), rstno, rststr, rstrs, result), S_OK) << name;
        EXPECT_EQ(result, 1) << name << ": " << rststr;
        EXPECT_TRUE(rstrs.isRecordset()) << name;
    };
    listed(create<Ism_datadic>(), "Ism_datadic");
    listed(create<Ism_datadic_desc>(), "Ism_datadic_desc");
    listed(create<Ism_glossary>(), "Ism_glossary");
    listed(create<Ism_glossary_desc>(), "Ism_glossary_desc");
    listed(create<Ism_partaker>(), "Ism_partaker");
    listed(create<Ism_sysctrl>(), "Ism_sysctrl");
    listed(create<Ism_sysctrl_desc>(), "Ism_sysctrl_desc");
    listed(create<Ism_parameter>(), "Ism_parameter");
    listed(create<Ism_document>(), "Ism_document");
    listed(create<Ism_events>(), "Ism_events");
    listed(create<Ism_events_publish>(), "Ism_events_publish");
    listed(create<Ism_events_notify>(), "Ism_events_notify");
    listed(create<Ism_vpd_list>(), "Ism_vpd_list");
    listed(create<Ism_voucher_def>(), "Ism_voucher_def");
    listed(create<Ism_voucher_ref>(), "Ism_voucher_ref");
    listed(create<Ism_segment>(), "Ism_segment");
    listed(create<Ism_segment_desc>(), "Ism_segment_desc");

    // The file service lists the server's report templates by a wildcard path. The answer is a
    // recordset whose first field is FileName.
    ComPtr<Ism_file> file = create<Ism_file>();
    std::int32_t rstno = 0, result = -1;
    std::string rststr;
    Variant rstrs;
    ASSERT_EQ(file->GetList(G(), "Console\\RunTimeData\\Report\\*.rept", rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 1) << rststr;
    ASSERT_TRUE(rstrs.isRecordset());
    EXPECT_EQ(rstrs.recordset()->fields().at(0).name, "FileName");
}

// One operator sends a notice through the object, the recipient's own session polls it.
TEST_P(ComBoundary, ANoticeSentByOneOperatorReachesTheRecipientsPoll) {
    ComEnvironment& environment = ComEnvironment::instance();
    // The environment and its database are shared by both parameters, so each run adds its own
    // recipient code and the two inserts never collide.
    const std::string code = GetParam() == Where::InProcess ? "rcpt_in" : "rcpt_remote";
    // Guarded by "not exists", so the notice numbering row is added only by whichever run comes
    // first.
    environment.execute("insert into sm_seqno(orderno,name,prefixstr,seqno,seqtype) select 9,'事件提醒序号','N',0,'系统流水号' "
                        "where not exists (select 1 from sm_seqno where name='事件提醒序号')");
    environment.execute("insert into sm_opr(code,name,oprtype) values('" + code + "','" + code + "','普通')");
    // The recipient starts as a copy of the shared parameters. Only its Session is replaced, by
    // one created for the new operator's rid, so its poll runs as that operator.
    TOvParameters recipient;
    recipient.SetData(G());
    std::int32_t rid = 0;
    {
        ado::Connection connection(environment.connectionString());
        connection.open();
        rid = connection.queryRaw("select rid from sm_opr where code='" + code + "'")->value(std::size_t{0}).toInt32();
        recipient.SetParam("Session", Variant(server::createSession(connection, rid, 3600)));
    }
    ComPtr<Ism_events_notify> notices = create<Ism_events_notify>();
    std::int32_t rstno = 0, result = -1;
    std::string rststr;
    Variant rstrs;
    // Sent under the shared parameters, so the sender is the logged-in admin. Recipients are given
    // as a count plus indexed keys, here one recipient at oprid0.
    ASSERT_EQ(notices->SendMsg(G(), bag({{"oprcount", Variant("1")}, {"oprid0", Variant(rid)}, {"subject", Variant("盘点")}}),
                               rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(result, 1) << rststr;
    // maxrid 0 asks for every notice, and exactly one is expected: the one just sent, still
    // unhandled.
    ASSERT_EQ(notices->GetNewMsg(recipient.GetData(), bag({{"maxrid", Variant("0")}}), rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(result, 1) << rststr;
    ASSERT_TRUE(rstrs.isRecordset());
    ASSERT_EQ(rstrs.recordset()->recordCount(), 1u);
    EXPECT_EQ(rstrs.recordset()->value("subject").toText(), "盘点");
    EXPECT_EQ(rstrs.recordset()->value("sendoprname").toText(), "admin");
    EXPECT_EQ(rstrs.recordset()->value("status").toText(), "未处理");
}

TEST_P(ComBoundary, SlotAndDispatchCallsReachTheSameTransactionFunctions) {
    ComPtr<Ism_seqno> seqno = create<Ism_seqno>();
    ComPtr<Ism_datadic_desc> datadic = create<Ism_datadic_desc>();
    ASSERT_TRUE(seqno && datadic);

    // Slot 18 / dispid 112 of a form-B table: GetPropertyStr.
    std::int32_t rstno = 0, result = -1;
    // The outputs are preset to "stale" so the checks below prove the call overwrote them; rststr
    // must come back emptied.
    std::string propstr = "stale", rststr = "stale";
    Variant rstrs("stale");
    ASSERT_EQ(seqno->GetPropertyStr(G(), 999, propstr, rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(propstr, "请选择");
    EXPECT_EQ(rststr, "");

    // The dispatch form of the same call: arguments in slot order, where index 2 receives the
    // property text and the return value arrives in answer.
    std::vector<Variant> args{G(), Variant(std::int32_t{999}), Variant(), Variant(std::int32_t{0}), Variant(), Variant()};
    Variant answer;
    ASSERT_EQ(seqno->Invoke(112, args, answer), S_OK);
    EXPECT_EQ(answer.toInt32(), 1);
    EXPECT_EQ(args[2].text(), "请选择");

    // The same dispid on a form-A table is GetSelected, which takes a bag and no property text.
    std::vector<Variant> selected{G(), bag({{"rid", Variant(std::int32_t{1})}}), Variant(std::int32_t{0}), Variant(), Variant()};
    ASSERT_EQ(datadic->Invoke(112, selected, answer), S_OK);
    EXPECT_EQ(answer.toInt32(), 1);
    std::vector<Variant> wrongShape = args;
    EXPECT_EQ(datadic->Invoke(112, wrongShape, answer), DISP_E_BADPARAMCOUNT);

    // A query through the slot and through its dispid gives the same row.
    ComPtr<Ism_sql> sql = create<Ism_sql>();
    // Cleared so the comparison below cannot pass on a leftover value.
    rstrs = Variant();
    ASSERT_EQ(sql->Query(G(), "select name, seqno from sm_seqno", rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(result, 1) << rststr;
    std::vector<Variant> queryArgs{G(), Variant("select name, seqno from sm_seqno"), Variant(std::int32_t{0}), Variant(), Variant()};
    // Dispid 301 is the dispatch form of Query, and index 4 receives the recordset. Comparing the
    // two encodings requires the slot call and the dispatch call to return identical rows.
    ASSERT_EQ(sql->Invoke(301, queryArgs, answer), S_OK);
    ASSERT_TRUE(queryArgs[4].isRecordset() && rstrs.isRecordset());
    EXPECT_EQ(queryArgs[4].recordset()->encode(), rstrs.recordset()->encode());
    EXPECT_EQ(rstrs.recordset()->value("seqno").toInt32(), 41);

    std::vector<std::string> names{"GetPropertyStr"};
    std::vector<DISPID> dispids;
    // Name lookup must map to the same dispid used above; an unassigned dispid must answer
    // DISP_E_MEMBERNOTFOUND.
    ASSERT_EQ(seqno->GetIDsOfNames(names, dispids), S_OK);
    EXPECT_EQ(dispids, std::vector<DISPID>{112});
    EXPECT_EQ(seqno->Invoke(399, args, answer), DISP_E_MEMBERNOTFOUND);
}

TEST_P(ComBoundary, FailuresAnswerOkWithResultZeroAndTheMessage) {
    ComPtr<Ism_seqno> seqno = create<Ism_seqno>();
    ComPtr<Ism_events> events = create<Ism_events>();
    ComPtr<Ism_sql> sql = create<Ism_sql>();
    // rstno is preset to 77 so each failure can be shown to leave it untouched. Each call still
    // returns S_OK, and the failure appears only as result 0 plus a message.
    std::int32_t rstno = 77, result = -1;
    std::string rststr = "stale";
    Variant rstrs("stale");

    // A business failure: rstno untouched.
    ASSERT_EQ(seqno->Update(G(), 424242, bag({{"remark", Variant("x")}}), rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_NE(rststr.find("未更新到记录"), std::string::npos) << rststr;
    EXPECT_EQ(rstno, 77);

    // A business failure of a write: the locate message, rstno untouched.
    ASSERT_EQ(events->Delete(G(), 424242, rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rststr, "在按主键进行[事件(sm_events)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!");
    EXPECT_EQ(rstno, 77);

    // A failure before the guarded steps: no connection string in the bag.
    ASSERT_EQ(sql->Query(bag({{"Product", Variant("Orvex")}}), "select 1", rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rststr, "The connection string is empty: no database is named.");
    EXPECT_EQ(rstno, 77);
}

TEST_P(ComBoundary, GetInfoAnswersTheInstallationWithoutPassword) {
    ComPtr<Ism_system> system = create<Ism_system>();
    std::int32_t rstno = 0, result = -1;
    std::string rststr;
    Variant info, rstrs;
    ASSERT_EQ(system->GetInfo("Orvex", "1.0", info, rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(result, 1) << rststr;
    TOvParameters answer;
    answer.SetData(info);
    EXPECT_EQ(answer.GetParam("Company").toText(), "澄岳测试公司");
    EXPECT_EQ(answer.GetParam("SvrPath").toText(), "/opt/orvex/server\\");
    // The answer's connection string must match the one the environment created.
    EXPECT_EQ(answer.GetParam("DBconnStr").toText(), ComEnvironment::instance().connectionString());

    // An empty product name is refused with result 0 and code 600000, and info is left empty.
    ASSERT_EQ(system->GetInfo("", "1.0", info, rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rstno, 600000);
    EXPECT_TRUE(info.isEmpty());
}

// A closed list judges every value an update changes; the row as read lets a stored value past
// only while it is what is stored. The claim is found however its field spells the column's name,
// and is then checked like any other: a row as read that names 称谓 as SYMBOL or Symbol and claims
// the value sent is refused as changed since read, nothing written; a true claim keeps the stored
// value outside the list whatever the spelling.
TEST_P(ComBoundary, ARowAsReadLetsAValuePastAClosedListOnlyWhenItIsWhatIsStoredHoweverItSpellsTheColumn) {
    // The list is rebuilt before the cases so both parameters start from the same state. It is
    // closed (canNew empty) and holds only Alpha and 先生; Beta and Gamma fall outside it.
    auto& environment = ComEnvironment::instance();
    environment.execute("delete from sm_datadic_desc where datadictype='称谓'");
    environment.execute("delete from sm_datadic where name='称谓'");
    environment.execute("insert into sm_datadic(name, canNew) values('称谓', '')");
    environment.execute("insert into sm_datadic_desc(orderno, datadictype, name) values(1, '称谓', 'Alpha')");
    environment.execute("insert into sm_datadic_desc(orderno, datadictype, name) values(2, '称谓', '先生')");
    ComPtr<Ism_partaker> partaker = create<Ism_partaker>();
    ASSERT_TRUE(partaker);
    // Reads the stored symbol directly with its own connection, bypassing the object, so each case
    // sees what was actually written.
    const auto symbolOf = [&](std::int32_t rid) {
        orvex::ado::Connection connection(environment.connectionString());
        connection.open();
        return connection.query("select symbol from sm_partaker where rid=" + std::to_string(rid), {})->value("symbol").toText();
    };
    // Case 1 traced: Alpha is stored, the row as read claims Beta, and Beta is sent. The claim
    // differs from what is stored, so the update is refused (result 0) and Alpha remains. Case 4:
    // Gamma is stored, claimed and sent. The claim is true, so Gamma passes the closed list
    // (result 1).
    const struct {
        const char* what;
        const char* stored;   // the row's symbol before the update
        const char* field;    // the name the row as read gives the column
        const char* claimed;  // the value the row as read claims
        const char* sent;     // the symbol the update sends
        int result;
        const char* after;
    } cases[] = {
        {"a false claim spelt as the column", "Alpha", "symbol", "Beta", "Beta", 0, "Alpha"},
        {"a false claim spelt SYMBOL", "Alpha", "SYMBOL", "Beta", "Beta", 0, "Alpha"},
        {"a false claim spelt Symbol", "Alpha", "Symbol", "Beta", "Beta", 0, "Alpha"},
        {"a true claim spelt as the column keeps the stored value", "Gamma", "symbol", "Gamma", "Gamma", 1, "Gamma"},
        {"a true claim spelt SYMBOL keeps the stored value", "Gamma", "SYMBOL", "Gamma", "Gamma", 1, "Gamma"},
        {"no claim: the list judges", "Alpha", nullptr, nullptr, "Beta", 0, "Alpha"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name unique within this run, used to find the row just inserted.
        const std::string name = "边界" + std::to_string(++n);
        environment.execute("insert into sm_partaker(orderno, name, symbol, creator) values(1, '" + name + "', '" +
                            c.stored + "', 1)");
        std::int32_t rid = 0;
        {
            orvex::ado::Connection connection(environment.connectionString());
            connection.open();
            rid = connection.query("select rid from sm_partaker where name='" + name + "'", {})->value("rid").toInt32();
        }
        TOvParameters update;
        update.SetParam("symbol", Variant(c.sent));
        update.SetParam("tel", Variant("010"));
        // Only cases with a field attach a row as read. The last case sends none, so the list
        // alone judges Beta.
        if (c.field) {
            // One column, spelt as the case gives it, holding the claimed value in a single row;
            // SetRowAsRead attaches it to the update bag.
            orvex::Recordset read({{c.field, AdoType::adVarChar, 10, true}});
            read.appendRow({Variant(c.claimed)});
            row_as_read::SetRowAsRead(update, read);
        }
        std::int32_t rstno = 0, result = -1;
        std::string rststr;
        Variant rstrs;
        ASSERT_EQ(partaker->Update(G(), rid, update.GetData(), rstno, rststr, rstrs, result), S_OK);
        EXPECT_EQ(result, c.result) << rststr;
        EXPECT_EQ(symbolOf(rid), c.after);
    }
}

// Every test runs twice, once in-process and once remote, named by whereName.
INSTANTIATE_TEST_SUITE_P(Both, ComBoundary, ::testing::Values(Where::InProcess, Where::Remote), whereName);

}  // namespace

// The shared environment is registered as a global environment, so GoogleTest sets it up before
// the first test and tears it down after the last.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(&ComEnvironment::instance());
    return RUN_ALL_TESTS();
}
