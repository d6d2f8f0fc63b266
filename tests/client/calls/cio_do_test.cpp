// The dossier window's client objects against the real dossier server library, activated in this
// process through its registration records, on a fresh SQLite database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/calls/cio_do_dossier_catalog.h"
#include "client/calls/cio_do_interior_catalog.h"
#include "client/calls/cio_do_interior_inout_his.h"
#include "platform/com/inproc_servers.h"
#include "platform/ui_service.h"
#include "tests/com/host_process.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
namespace com = orvex::com;
namespace ui = orvex::ui;

namespace {

// Writes the dossier server's registration records into the current registry, as its installer
// does through orvex-regsvr.
void registerQuillan() {
    // Static, so the library is opened once per process and stays loaded for every later test. A
    // failing ASSERT here returns only from this helper, not from the calling SetUp.
    static void* const library = dlopen(ORVEX_QUILLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<com::DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), com::S_OK);
}

// True while an object of the dossier server library is alive in this process.
bool quillanObjectsAlive() {
    // A loaded library whose path contains "Quillan" and that reports it cannot unload counts as
    // having live objects.
    for (const auto& server : com::loadedServers())
        if (server.path.find("Quillan") != std::string::npos && !server.canUnload) return true;
    return false;
}

// Reads row 0 of the named column as text, so the call's answer must hold at least one row.
std::string field(const Variant& rows, const char* name) {
    const auto& rs = *rows.recordset();
    return rs.cell(0, rs.fieldIndex(name)).toText();
}

// A single-user installation of the dossier server, with the dialogs the calls show recorded.
class DossierClientCalls : public ServerDatabaseTest {
protected:
    // The database comes first, then the registration the in-process activation reads, and
    // recording starts last.
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        registerQuillan();
        recorder_ = std::make_shared<ui::RecordingUiService>();
        // installUiService hands back the service it replaced; TearDown puts that back so later
        // tests do not report into this test's recorder.
        previous_ = ui::installUiService(recorder_);
    }
    void TearDown() override {
        ui::installUiService(previous_);
        ServerDatabaseTest::TearDown();
    }
    std::vector<ui::RecordingUiService::Shown> shown() const { return recorder_->shown(); }

    std::shared_ptr<ui::RecordingUiService> recorder_;
    std::shared_ptr<ui::UiService> previous_;
};

// DossierClientCalls runs against SQLite only.
INSTANTIATE_TEST_SUITE_P(SQLite, DossierClientCalls, ::testing::Values(TestDatabase::SQLite), testDatabaseName);

// The same client objects on a real orvex-host on loopback, over PostgreSQL.
class DossierClientsThroughHost : public DossierClientCalls {};
// The derived suite is instantiated with PostgreSQL only, and its tests are the TEST_P bodies
// named after it. The in-process tests of DossierClientCalls are not run again here.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, DossierClientsThroughHost, ::testing::Values(TestDatabase::PostgreSQL),
                         testDatabaseName);

TEST_P(DossierClientsThroughHost, ThreeClientObjectsAreThreeServerObjectsAndAFailureIsShownOnce) {
    HostProcess host;
    // Every client object is made for the host's address, so its server object lives in the host
    // process.
    auto dossiers = std::make_unique<Tcio_do_dossier_catalog>(host.address());
    auto files = std::make_unique<Tcio_do_interior_catalog>(host.address());
    auto journal = std::make_unique<Tcio_do_interior_inout_his>(host.address());
    EXPECT_FALSE(quillanObjectsAlive());  // nothing of the server runs in this process
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // The answer row carries the dossier's rid, which the file below is filed under.
    ASSERT_EQ(dossiers->checkrow(G(), bag({{"fnumber", "H-01"}}), rstno, rststr, rstrs), 1) << rststr;
    const std::int32_t dossier = std::stoi(field(rstrs, "rid"));
    ASSERT_EQ(files->Insert(G(), bag({{"fnumber", "HF-1"}, {"dossier", Variant(dossier)}, {"finter", Variant(std::int32_t{0})}}),
                            rstno, rststr, rstrs),
              1)
        << rststr;
    const std::int32_t file = std::stoi(field(rstrs, "rid"));
    // Releasing two leaves the third its own object.
    dossiers.reset();
    // files still reaches the server after its sibling dossiers object is gone, and the row it
    // answers shows the borrower just set.
    ASSERT_EQ(files->outreg(G(), bag({{"rid", Variant(file)}, {"fjdate", "2005-03-01"}, {"fjperson", "张三"}}), rstno, rststr, rstrs),
              1)
        << rststr;
    EXPECT_EQ(field(rstrs, "fjperson"), "张三");
    files.reset();
    // The journal is read after files is released too; its one row is the loan above.
    ASSERT_EQ(journal->do_interior_inout_his(G(), bag({{"sectionname", "MastSec"}, {"fnumber", "HF-1"}}), rstno, rststr, rstrs), 1)
        << rststr;
    EXPECT_EQ(rstrs.recordset()->recordCount(), 1u);
    // Nothing has failed so far, so no dialog has been shown.
    EXPECT_TRUE(shown().empty());

    // A new client object gets a new server object, yet it works on the same database, where the
    // file is already lent.
    Tcio_do_interior_catalog again(host.address());
    // The refusal arrives from the remote server, and this process answers 0 with the server's
    // text in rststr.
    EXPECT_EQ(again.outreg(G(), bag({{"rid", Variant(file)}, {"fjdate", "2005-03-02"}, {"fjperson", "李四"}}), rstno, rststr, rstrs), 0);
    EXPECT_EQ(rststr, "文件已经被借阅，不能借阅！");
    // The warning is shown in the client's process, and only once, even though the server runs
    // elsewhere.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "文件已经被借阅，不能借阅！");
}

// Here the host is "", so the three server objects run in this process and their lifetime can be
// watched.
TEST_P(DossierClientCalls, ThreeClientObjectsHoldThreeServerObjectsThatGoOneByOne) {
    auto dossiers = std::make_unique<Tcio_do_dossier_catalog>("");
    auto files = std::make_unique<Tcio_do_interior_catalog>("");
    auto journal = std::make_unique<Tcio_do_interior_inout_his>("");
    // Creating the client objects creates their server objects right away, before any call.
    EXPECT_TRUE(quillanObjectsAlive());
    dossiers.reset();
    files.reset();
    // The one left still has its own object.
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // The journal object still answers calls after the other two are released.
    EXPECT_EQ(journal->do_interior_inout_his(G(), bag({{"sectionname", "MacSec"}}), rstno, rststr, rstrs), 1) << rststr;
    EXPECT_TRUE(quillanObjectsAlive());
    journal.reset();
    // Releasing the last client object leaves no object of the library alive.
    EXPECT_FALSE(quillanObjectsAlive());
    EXPECT_TRUE(shown().empty());
}

// Goes through the dossier window's calls in the order a user would, checking each row the server
// answers.
TEST_P(DossierClientCalls, TheDossierWindowsCallsAnswerWhatTheWindowReadsBack) {
    Tcio_do_dossier_catalog dossiers("");
    Tcio_do_interior_catalog files("");
    Tcio_do_interior_inout_his journal("");
    // Non-default starting values show what a successful call does to them: rstno is left as it is
    // and rststr is cleared.
    std::int32_t rstno = 5;
    std::string rststr = "stale";
    Variant rstrs;
    ASSERT_EQ(dossiers.Insert(G(), bag({{"fnumber", "A-01"}, {"name", "合同卷"}}), rstno, rststr, rstrs), 1) << rststr;
    const std::int32_t source = std::stoi(field(rstrs, "rid"));
    // A second dossier, which the coali call below merges the first into.
    ASSERT_EQ(dossiers.checkrow(G(), bag({{"fnumber", "B-01"}}), rstno, rststr, rstrs), 1) << rststr;
    const std::int32_t target = std::stoi(field(rstrs, "rid"));
    ASSERT_EQ(files.Insert(G(), bag({{"fnumber", "F-1"}, {"dossier", Variant(source)}, {"finter", Variant(std::int32_t{0})}}),
                           rstno, rststr, rstrs),
              1)
        << rststr;
    const std::int32_t file = std::stoi(field(rstrs, "rid"));
    ASSERT_EQ(files.outreg(G(), bag({{"rid", Variant(file)}, {"fjdate", "2005-03-01"}, {"fjperson", "张三"}, {"fjends", "30"}}),
                           rstno, rststr, rstrs),
              1)
        << rststr;
    // Lending the file marks it with the state the window shows for a lent file.
    EXPECT_EQ(field(rstrs, "fstate"), "已借");
    EXPECT_EQ(field(rstrs, "fjperson"), "张三");
    // move hands the loan to another borrower, and the answered row shows the new one.
    ASSERT_EQ(files.move(G(), bag({{"rid", Variant(file)}, {"fjdate", "2005-03-10"}, {"fjperson", "李四"}, {"fjends", "5"}}),
                         rstno, rststr, rstrs),
              1)
        << rststr;
    EXPECT_EQ(field(rstrs, "fjperson"), "李四");
    ASSERT_EQ(files.inreg(G(), bag({{"rid", Variant(file)}, {"fdate", "2005-03-12"}, {"fbperson", "李四"}}), rstno, rststr, rstrs),
              1)
        << rststr;
    // Returning the file puts finter back to "0" and the state back to the unlent text.
    EXPECT_EQ(field(rstrs, "finter"), "0");
    EXPECT_EQ(field(rstrs, "fstate"), "未借");
    ASSERT_EQ(dossiers.coali(G(), bag({{"rid", Variant(source)}, {"dossierid", Variant(target)}}), rstno, rststr, rstrs), 1)
        << rststr;
    // coali answers no rows, so rstrs comes back Unassigned.
    EXPECT_TRUE(rstrs.isEmpty());
    // The source dossier can be deleted once it has been merged into the target.
    ASSERT_EQ(dossiers.Delete(G(), source, rstno, rststr, rstrs), 1) << rststr;
    ASSERT_EQ(journal.do_interior_inout_his(G(), bag({{"sectionname", "MastSec"}, {"fnumber", "F-1"}}), rstno, rststr, rstrs), 1)
        << rststr;
    // The journal for F-1 now holds two rows from the loan history above.
    EXPECT_EQ(rstrs.recordset()->recordCount(), 2u);
    EXPECT_EQ(rstno, 5);  // passed through untouched
    EXPECT_EQ(rststr, "");
    EXPECT_TRUE(shown().empty());
}

// Each failing call must return 0, hand back the server's text, empty rstrs and show exactly one
// warning.
TEST_P(DossierClientCalls, AFailureShowsTheServersTextOnceAndReturnsZero) {
    Tcio_do_dossier_catalog dossiers("");
    Tcio_do_interior_catalog files("");
    struct Case {
        const char* call;
        std::function<int(std::int32_t&, std::string&, Variant&)> run;
        std::string message;
    };
    // The rid 99 does not exist, so each case fails on the server with the text listed after it.
    const Case cases[] = {
        {"Tcio_do_interior_catalog.outreg",
         [&](auto& no, auto& str, auto& rs) { return files.outreg(G(), bag({{"rid", Variant(std::int32_t{99})}, {"fjperson", "张三"}}), no, str, rs);
         },
         "文件不存在，可能被删除，不能借阅！"},
        {"Tcio_do_dossier_catalog.coali",
         [&](auto& no, auto& str, auto& rs) {
             return dossiers.coali(G(), bag({{"rid", Variant(std::int32_t{1})}, {"dossierid", Variant(std::int32_t{99})}}), no, str, rs);
         },
         "按照主键进行[案卷(do_dossier_catalog)]的记录定位时，未定位到记录，可能记录已被别人删除!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        recorder_->clear();
        std::int32_t rstno = 0;
        std::string rststr;
        // rstrs starts as the variant form of an unrelated bag, so the test can see that a failure
        // empties it instead of leaving old rows.
        TOvParameters old;
        old.SetParam("old", Variant("row"));
        Variant rstrs = old.GetData();
        EXPECT_EQ(c.run(rstno, rststr, rstrs), 0);
        EXPECT_EQ(rststr, c.message);
        EXPECT_TRUE(rstrs.isEmpty());
        const auto dialogs = shown();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].text, c.message);
        // The failure text is shown as a warning, the same text that went to rststr.
        EXPECT_EQ(dialogs[0].kind, ui::DialogKind::mtWarning);
    }
}

}  // namespace
