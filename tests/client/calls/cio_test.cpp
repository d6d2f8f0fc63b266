// The client objects against the real server library, activated in this process through its
// registration records, on a fresh SQLite database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/calls/cio_sm_datadic.h"
#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/cio_sm_events_notify.h"
#include "client/calls/cio_sm_file.h"
#include "client/calls/cio_sm_glossary.h"
#include "client/calls/cio_sm_glossary_desc.h"
#include "client/calls/cio_sm_opr.h"
#include "client/calls/cio_sm_opr_subsystem.h"
#include "client/calls/cio_sm_parameter.h"
#include "client/calls/cio_sm_partaker.h"
#include "client/calls/cio_sm_pgm.h"
#include "client/calls/cio_sm_seqno.h"
#include "client/calls/cio_sm_sql.h"
#include "client/calls/cio_sm_subsystem.h"
#include "client/calls/cio_sm_subsystem_pgm.h"
#include "client/calls/cio_sm_system.h"
#include "client/calls/ufo_datadic.h"
#include "client/calls/ufo_openserverfiletostream.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/calls/ufo_sm_partaker.h"
#include <filesystem>
#include <fstream>
#include "platform/com/inproc_servers.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "tests/server/server_fixture.h"

using orvex::Variant;
using orvex::com::ComError;
namespace com = orvex::com;
namespace ui = orvex::ui;

namespace {

// Server failure texts the cases below expect word for word; kVersionLost and kNoServer come with
// rstno 600000 and 600002.
const char* const kParameterMissing =
    "按照主键进行[参数设置(sm_parameter)]表的记录更新时，未更新到记录，可能记录已被别人删除!";
const char* const kNoServer = "你的选择的服务器没有安装服务端程序，请重新选择服务器";
const char* const kVersionLost = "由于当前版本信息丢失，请重新安装澄岳ERP！";
const char* const kUpdateMissing =
    "按照主键进行[流水号控制表(sm_seqno)]表的记录更新时，未更新到记录，可能记录已被别人删除!";

// Every client object, created on a host and held until the pointer goes.
using Creator = std::shared_ptr<void> (*)(const std::string& host);
// Erases the type into shared_ptr<void>, which still keeps T's deleter. Dropping the pointer runs
// ~T and so releases the server object.
template <class T>
std::shared_ptr<void> create(const std::string& host) {
    return std::make_shared<T>(host);
}
// One entry for each client class, named for SCOPED_TRACE, and created on a host the test chooses.
const std::pair<const char*, Creator> kClientObjects[] = {
    {"Tcio_sm_system", &create<Tcio_sm_system>},
    {"Tcio_sm_file", &create<Tcio_sm_file>},
    {"Tcio_sm_sql", &create<Tcio_sm_sql>},
    {"Tcio_sm_opr", &create<Tcio_sm_opr>},
    {"Tcio_sm_opr_subsystem", &create<Tcio_sm_opr_subsystem>},
    {"Tcio_sm_subsystem", &create<Tcio_sm_subsystem>},
    {"Tcio_sm_parameter", &create<Tcio_sm_parameter>},
    {"Tcio_sm_seqno", &create<Tcio_sm_seqno>},
    {"Tcio_sm_glossary", &create<Tcio_sm_glossary>},
    {"Tcio_sm_glossary_desc", &create<Tcio_sm_glossary_desc>},
    {"Tcio_sm_datadic", &create<Tcio_sm_datadic>},
    {"Tcio_sm_datadic_desc", &create<Tcio_sm_datadic_desc>},
    {"Tcio_sm_pgm", &create<Tcio_sm_pgm>},
    {"Tcio_sm_subsystem_pgm", &create<Tcio_sm_subsystem_pgm>},
    {"Tcio_sm_events_notify", &create<Tcio_sm_events_notify>},
    {"Tcio_sm_partaker", &create<Tcio_sm_partaker>},
    // The address book's helper holds an operator object of its own.
    {"Tufo_sm_partaker", &create<Tufo_sm_partaker>},
};

// Writes the server library's registration records into the current registry, as its installer
// does through orvex-regsvr.
void registerTessaly() {
    // Opened once per process, as in the dossier tests. A fatal ASSERT here returns only from this
    // helper.
    static void* const library = dlopen(ORVEX_TESSALY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<com::DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), com::S_OK);
}

// True while an object of the server library is alive in this process.
bool serverObjectsAlive() {
    // A loaded library whose path contains "Tessaly" and that cannot unload counts as having live
    // objects.
    for (const auto& server : com::loadedServers())
        if (server.path.find("Tessaly") != std::string::npos && !server.canUnload) return true;
    return false;
}

// Flips the case of ASCII letters and leaves every other byte alone, to build a host name that
// differs from this computer's only in letter case.
std::string swapCase(std::string text) {
    for (char& c : text)
        c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c))
                                                        : std::toupper(static_cast<unsigned char>(c));
    return text;
}

// Gives an empty list when rows holds no record set, so an Unassigned answer compares equal to an
// expected empty list.
std::vector<std::string> column(const Variant& rows, const char* field) {
    std::vector<std::string> values;
    if (!rows.isRecordset()) return values;
    const auto& rs = *rows.recordset();
    for (std::size_t row = 0; row < rs.recordCount(); ++row)
        values.push_back(rs.cell(row, rs.fieldIndex(field)).toText());
    return values;
}

// What a caller still holds from an earlier call.
Variant staleRows() {
    // A one-row bag in variant form, standing for rows a caller still holds. Each call must
    // replace it or leave rstrs Unassigned.
    TOvParameters old;
    old.SetParam("old", Variant("row"));
    return old.GetData();
}

// Records the dialogs the calls show, for each test.
class ShownDialogs {
protected:
    // Must come before shown() and forgetShown(), which read the recorder this installs.
    void startRecording() {
        recorder_ = std::make_shared<ui::RecordingUiService>();
        previous_ = ui::installUiService(recorder_);
    }
    // Puts back the service that startRecording replaced, so a later test does not record into
    // this one's recorder.
    void stopRecording() { ui::installUiService(previous_); }
    std::vector<ui::RecordingUiService::Shown> shown() const { return recorder_->shown(); }
    void forgetShown() { recorder_->clear(); }

private:
    std::shared_ptr<ui::RecordingUiService> recorder_;
    std::shared_ptr<ui::UiService> previous_;
};

// A complete single-user installation: the server library registered, its settings and its
// database with two numbering rules.
class ClientCalls : public ServerDatabaseTest, public ShownDialogs {
protected:
    // The database comes first, then the library's registration, then its settings and rows.
    // Recording starts last, so only the tests' own calls are recorded.
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        registerTessaly();
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        // The second argument creates the Console key. The last failure case deletes it to stand
        // for a server whose server side is not installed.
        registry.openKey(consolePath(), true);
        registry.writeString("CopyRight", "(c) Orvex");
        // GetInfo hands this company name back under "Company".
        run("insert into sm_parameter(orderno,name,hvalue) values(1,'公司名称','澄岳信息技术有限公司')");
        // BX has orderno 1 and AP has orderno 2; after ExchgOrdno swaps them, ord0 is 2 and ord1
        // is 1.
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(1,'BX','BX',41)");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno) values(2,'AP','AP',7)");
        startRecording();
    }
    void TearDown() override {
        stopRecording();
        ServerDatabaseTest::TearDown();
    }

    // The Console key under the product path of "Orvex": the key SetUp writes and the last GetInfo
    // failure case removes.
    static std::string consolePath() {
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        return settings.ProductPath() + "\\Console";
    }
    // The first cell of the select, so the rule must exist.
    std::int32_t ridOf(const char* rule) {
        return select(std::string("select rid from sm_seqno where name='") + rule + "'")
            ->value(std::size_t{0})
            .toInt32();
    }
};

INSTANTIATE_TEST_SUITE_P(SQLite, ClientCalls, ::testing::Values(TestDatabase::SQLite), testDatabaseName);

// "", the exact host name and the name in swapped case all count as this computer, so every client
// object is created in this process.
TEST_P(ClientCalls, EveryClientObjectLivesInThisProcessForThisComputerInAnyLetterCase) {
    const std::string name = orvex::net::localHostName();
    // Without letters, swapCase gives the same name, and the third pass would only repeat the
    // second.
    ASSERT_NE(swapCase(name), name) << "the host name has no letters";
    for (const std::string& host : {std::string(), name, swapCase(name)}) {
        SCOPED_TRACE("host \"" + host + "\"");
        {
            // Held in an inner block, so leaving it destroys every object before
            // serverObjectsAlive is checked again.
            std::vector<std::shared_ptr<void>> objects;
            for (const auto& [className, creator] : kClientObjects) {
                SCOPED_TRACE(className);
                EXPECT_NO_THROW(objects.push_back(creator(host)));
            }
            // One real call shows that an object created for this host name works, not just that
            // it could be built.
            Tcio_sm_seqno seqno(host);
            std::int32_t rstno = 0;
            std::string rststr;
            Variant rstrs;
            EXPECT_EQ(seqno.QueryMatchBy(G(), bag({{"name", "AP"}}), rstno, rststr, rstrs), 1) << rststr;
            EXPECT_EQ(column(rstrs, "name"), std::vector<std::string>{"AP"});
            EXPECT_TRUE(serverObjectsAlive());
        }
        // The client objects took their server objects with them; none was left behind.
        EXPECT_FALSE(serverObjectsAlive());
    }
    EXPECT_TRUE(shown().empty());
}

// Each successful call must return 1, clear rststr, leave rstno at 0, and replace the stale rows
// with its own or with Unassigned.
TEST_P(ClientCalls, ASuccessfulCallShowsNothingAndHandsBackTheServersOutputs) {
    Tcio_sm_seqno seqno("");
    Tcio_sm_sql sql("");
    Tcio_sm_datadic_desc values("");
    Tcio_sm_system system("");
    // -1 is no valid display order, so the final checks see that ExchgOrdno wrote both outputs.
    const std::int32_t bx = ridOf("BX"), ap = ridOf("AP");
    std::int32_t ord0 = -1, ord1 = -1;
    Variant sysParams;
    struct Case {
        const char* call;
        std::function<int(std::int32_t&, std::string&, Variant&)> run;
        // An empty list stands for a call that answers no rows at all.
        std::vector<std::string> names;  // the "name" column of rstrs
    };
    const Case cases[] = {
        {"Tcio_sm_seqno.QueryMatchBy",
         [&](auto& no, auto& str, auto& rs) {
             return seqno.QueryMatchBy(G(), bag({{"name", "BX"}}), no, str, rs);
         },
         {"BX"}},
        {"Tcio_sm_sql.Query",
         [&](auto& no, auto& str, auto& rs) {
             // Free SQL through the client object, sorted so the expected order is fixed.
             return sql.Query(G(), "select name from sm_seqno order by name", no, str, rs);
         },
         {"AP", "BX"}},
        {"Tcio_sm_seqno.ExchgOrdno",
         [&](auto& no, auto& str, auto& rs) { return seqno.ExchgOrdno(G(), bx, ap, ord0, ord1, no, str, rs); },
         {}},
        {"Tcio_sm_datadic_desc.Insert",
         [&](auto& no, auto& str, auto& rs) {
             return values.Insert(G(), bag({{"datadictype", "性别"}, {"name", "男"}}), no, str, rs);
         },
         {"男"}},
        {"Tcio_sm_system.GetInfo",
         [&](auto& no, auto& str, auto& rs) { return system.GetInfo("Orvex", "3.1.0", sysParams, no, str, rs); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::int32_t rstno = 0;
        // Stale values in every output show that a success overwrites them.
        std::string rststr = "stale";
        Variant rstrs = staleRows();
        EXPECT_EQ(c.run(rstno, rststr, rstrs), 1) << rststr;
        EXPECT_EQ(rststr, "");
        EXPECT_EQ(column(rstrs, "name"), c.names);
        // A call without rows answers Unassigned, not an empty record set.
        EXPECT_EQ(c.names.empty(), rstrs.isEmpty());
        EXPECT_EQ(rstno, 0);
    }
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(ord0, 2);  // BX takes AP's display order and AP takes BX's
    EXPECT_EQ(ord1, 1);
    // GetInfo's settings come back in a bag's variant form; SetData works on that record set, and
    // GetParam lower-cases "Product" to find it.
    TOvParameters settings;
    settings.SetData(sysParams);
    EXPECT_EQ(settings.GetParam("Product").toText(), "Orvex");
    EXPECT_EQ(settings.GetParam("Company").toText(), "澄岳信息技术有限公司");
}

// Each failure must return 0, show the server's text once as a warning dialog with an OK button,
// and empty rstrs.
TEST_P(ClientCalls, AFailedOperationShowsTheServersTextOnceAndReturnsZero) {
    Tcio_sm_seqno seqno("");
    Tcio_sm_parameter parameter("");
    Tcio_sm_system system("");
    Tcio_sm_partaker partaker("");
    Variant sysParams;
    struct Case {
        const char* call;
        std::function<int(std::int32_t&, std::string&, Variant&)> run;
        std::string message;
        // 0 for operation failures; GetInfo's failures carry their own numbers.
        std::int32_t rstno;
    };
    const Case cases[] = {
        {"an address-book Insert repeating name, birthday and keeper",
         [&](auto& no, auto& str, auto& rs) {
             // The first Insert must succeed inside the case, so that the second, with the same
             // values, hits the unique key.
             const Variant entry = bag({{"name", "张三"}, {"birthday", "1980-01-02"}});
             EXPECT_EQ(partaker.Insert(G(), entry, no, str, rs), 1) << str;
             return partaker.Insert(G(), entry, no, str, rs);
         },
         "在记录[新增]时，[通讯录(sm_partaker)]的唯一关键字重复，不可以进行记录的[新增]!", 0},
        {"an address-book Delete of an entry removed meanwhile",
         [&](auto& no, auto& str, auto& rs) { return partaker.Delete(G(), 9999, no, str, rs); },
         "在按主键进行[通讯录(sm_partaker)]的记录删除前的记录查询时，查询记录不存在，可能被别人删除!", 0},
        {"Update of a row that is gone",
         [&](auto& no, auto& str, auto& rs) {
             // No row has rid 9999, so the update finds nothing to change.
             return seqno.Update(G(), 9999, bag({{"remark", "x"}}), no, str, rs);
         },
         kUpdateMissing, 0},
        {"a parameter's Update of a row that is gone",
         [&](auto& no, auto& str, auto& rs) { return parameter.Update(G(), 9999, bag({{"hvalue", "x"}}), no, str, rs); },
         kParameterMissing, 0},
        {"GetInfo for a product the server has no settings of",
         [&](auto& no, auto& str, auto& rs) { return system.GetInfo("Nosuch", "3.1.0", sysParams, no, str, rs); },
         kVersionLost, 600000},
        // Last: it takes the server's installation away.
        {"GetInfo from a server whose server side is not installed",
         [&](auto& no, auto& str, auto& rs) {
             // Removes the key SetUp wrote. SetUp writes it again for the next test, as it runs
             // for each test.
             orvex::Registry(orvex::RegistryRoot::CurrentUser).deleteKey(consolePath());
             return system.GetInfo("Orvex", "3.1.0", sysParams, no, str, rs);
         },
         kNoServer, 600002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Clears the recorder before each case, so the count below is for that case alone.
        forgetShown();
        std::int32_t rstno = 0;
        std::string rststr = "stale";
        Variant rstrs = staleRows();
        EXPECT_EQ(c.run(rstno, rststr, rstrs), 0);
        EXPECT_EQ(rststr, c.message);
        EXPECT_EQ(rstno, c.rstno);
        EXPECT_TRUE(rstrs.isEmpty());
        const auto dialogs = shown();
        ASSERT_EQ(dialogs.size(), 1u);
        // A message dialog, not the captioned info box.
        EXPECT_TRUE(dialogs[0].isDialog);
        EXPECT_EQ(dialogs[0].text, c.message);
        EXPECT_EQ(dialogs[0].kind, ui::DialogKind::mtWarning);
        EXPECT_EQ(dialogs[0].buttons, ui::mbOK);
    }
    // Neither failing GetInfo fills the settings.
    EXPECT_TRUE(sysParams.isEmpty());
}

// A refused login is not a failed call: the answer is 1, the refusal is in rstno and rststr for
// the login window to handle, and no dialog is shown.
TEST_P(ClientCalls, ARefusedLoginComesBackWithResultOneAndShowsNothing) {
    Tcio_sm_opr opr("");
    forgetShown();
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    EXPECT_EQ(opr.Login(G(), bag({{"Loginname", "nobody"}, {"passwd", ""}}), rstno, rststr, rstrs), 1);
    EXPECT_EQ(rstno, 600002);
    EXPECT_EQ(rststr, "用户名输入错误！");
    EXPECT_TRUE(shown().empty());
}

// Calls read the caller's bags but must leave their rows and their cursors as they were.
TEST_P(ClientCalls, TheCallersBagsAreLeftAsTheyWere) {
    Tcio_sm_seqno seqno("");
    Tcio_sm_datadic_desc values("");
    const Variant global = G();
    const Variant update = bag({{"remark", "备注"}, {"seqno", "50"}});
    const Variant insert = bag({{"datadictype", "性别"}, {"name", "女"}});
    // Parked after the last row, where no reader of the bag leaves its cursor.
    for (const Variant& b : {global, update, insert}) b.recordset()->moveTo(b.recordset()->recordCount());
    // The encoded rows and the cursor position, compared together through the defaulted ==.
    struct Snapshot {
        std::string rows;
        std::ptrdiff_t position;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](const Variant& b) { return Snapshot{b.recordset()->encode(), b.recordset()->position()}; };
    const Snapshot before[] = {snapshot(global), snapshot(update), snapshot(insert)};

    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // The update must succeed, so unchanged bags cannot come from a call that read nothing.
    ASSERT_EQ(seqno.Update(global, ridOf("BX"), update, rstno, rststr, rstrs), 1) << rststr;
    ASSERT_EQ(values.Insert(global, insert, rstno, rststr, rstrs), 1) << rststr;

    // The remark really reached the table, so the update used the bag's values.
    EXPECT_EQ(column(select("select remark from sm_seqno where name='BX'"), "remark"),
              std::vector<std::string>{"备注"});
    // EXPECT_TRUE around ==, because Snapshot has no printer for a failure message.
    EXPECT_TRUE(snapshot(global) == before[0]);
    EXPECT_TRUE(snapshot(update) == before[1]);
    EXPECT_TRUE(snapshot(insert) == before[2]);
}

// Creation without a database: only the registry and the host matter.
class ClientObjectCreation : public TempRegistry, public ShownDialogs {
protected:
    // Only a temporary registry, with no library registered and no database.
    void SetUp() override {
        TempRegistry::SetUp();
        startRecording();
    }
    void TearDown() override {
        stopRecording();
        TempRegistry::TearDown();
    }
};

// With nothing registered, each constructor throws ComError with REGDB_E_CLASSNOTREG and its fixed
// text, and shows no dialog.
TEST_F(ClientObjectCreation, AnUnregisteredClassFailsEveryClientObjectWithClassNotRegistered) {
    for (const auto& [className, creator] : kClientObjects) {
        SCOPED_TRACE(className);
        try {
            // The object is dropped at once; reaching the next line means creation wrongly
            // succeeded.
            creator("");
            ADD_FAILURE() << "created";
        } catch (const ComError& e) {
            EXPECT_EQ(e.code(), com::REGDB_E_CLASSNOTREG);
            EXPECT_STREQ(e.what(), "Class not registered");
        }
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(ClientObjectCreation, AHostThatCannotBeReachedFailsWithTheTransportsCodeAndTheConnectionMessage) {
    registerTessaly();  // registered here, which must not matter for another host
    try {
        // Port 1 on loopback, where nothing is expected to listen.
        Tcio_sm_system system("127.0.0.1:1");
        ADD_FAILURE() << "created";
    } catch (const ComError& e) {
        // Either code is accepted, since the transport may report the failure either way.
        EXPECT_TRUE(e.code() == com::RPC_S_SERVER_UNAVAILABLE || e.code() == com::RPC_S_CALL_FAILED) << e.code();
        // The transport's own text goes to standard error; the user reads the login's message.
        EXPECT_STREQ(e.what(), "连接127.0.0.1:1失败,请检查网络连接情况");
    }
    EXPECT_TRUE(shown().empty());
}

// The client's free server routines against the server in this process.
class ServerRoutines : public ClientCalls {
protected:
    // Builds the installation folder with its Report directory under RunTimeData and records it as
    // the install path, with a trailing backslash. The global bag's Server is set to "", so the
    // routines reach the server in this process.
    void SetUp() override {
        ClientCalls::SetUp();
        runTimeData_ = folder() / "server" / "Console" / "RunTimeData";
        std::filesystem::create_directories(runTimeData_ / "Report");
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        settings.Console().SetInstallPath((folder() / "server").string() + "\\");
        globalBag().SetParam("Server", Variant(""));
    }
    std::filesystem::path runTimeData_;
};

INSTANTIATE_TEST_SUITE_P(SQLite, ServerRoutines, ::testing::Values(TestDatabase::SQLite), testDatabaseName);

// The file's bytes are added after the "ab" already in the stream, and the stream is rewound to 0.
TEST_P(ServerRoutines, OpenServerFileToStreamAppendsAtThePositionAndRewinds) {
    std::ofstream(runTimeData_ / "Report" / "人员名单.rept", std::ios::binary) << "REPT";
    orvex::MemoryStream stream;
    stream.write("ab", 2);
    ASSERT_TRUE(OpenServerFileToStream(G(), "Console\\RunTimeData\\Report\\人员名单.rept", stream));
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()), "abREPT");
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_TRUE(shown().empty());

    // A missing file answers false, leaves the stream as it was and shows one dialog.
    EXPECT_FALSE(OpenServerFileToStream(G(), "Console\\RunTimeData\\Report\\无.rept", stream));
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()), "abREPT");
    ASSERT_EQ(shown().size(), 1u);
}

// Saving does not create a missing file: the message names the full path, built from the install
// path, a backslash and the name.
TEST_P(ServerRoutines, SaveServerFileOfAMissingFileShowsTheServersMessageOnceAndCreatesNothing) {
    const std::string name = "Console\\RunTimeData\\grid\\grd_none_mtn.txt";
    Variant data(orvex::ByteArray{'x'});
    EXPECT_FALSE(SaveServerFile(G(), name, data));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "文件 \"" + (folder() / "server").string() + "\\" + name + "\" 不存在!");
    EXPECT_FALSE(std::filesystem::exists(runTimeData_ / "grid" / "grd_none_mtn.txt"));

    // Once the file exists, saving replaces its contents, and reading it back gives the saved
    // bytes.
    std::filesystem::create_directories(runTimeData_ / "grid");
    std::ofstream(runTimeData_ / "grid" / "grd_none_mtn.txt") << "old";
    forgetShown();
    EXPECT_TRUE(SaveServerFile(G(), name, data));
    Variant back;
    ASSERT_TRUE(OpenServerFile(G(), name, back));
    EXPECT_EQ(back.bytes(), orvex::ByteArray{'x'});
    EXPECT_TRUE(shown().empty());

    Variant records = staleRows();
    // This query is refused: the answer is false, records comes back empty and one dialog is
    // shown. The select after it succeeds.
    EXPECT_FALSE(RunServerQuery(G(), "delete from sm_seqno", records));
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_TRUE(RunServerQuery(G(), "select name from sm_seqno order by name", records));
    EXPECT_EQ(column(records, "name"), (std::vector<std::string>{"AP", "BX"}));
}

// A list that does not exist is created open with canNew "是", and a second call adds no row. An
// existing list marked "否" answers false.
TEST_P(ServerRoutines, DataDicCanNewMakesAMissingListOpenAndAnswersByItsFlag) {
    EXPECT_TRUE(DataDicCanNew(G(), "民族"));
    EXPECT_EQ(select("select canNew from sm_datadic where name='民族'")->value(std::size_t{0}).toText(), "是");
    EXPECT_TRUE(DataDicCanNew(G(), "民族"));
    EXPECT_EQ(count("sm_datadic"), 1);
    run("insert into sm_datadic(orderno,name,canNew,descr) values(9,'性别','否','')");
    EXPECT_FALSE(DataDicCanNew(G(), "性别"));
    EXPECT_EQ(count("sm_datadic"), 2);
    EXPECT_TRUE(shown().empty());
}

TEST_P(ServerRoutines, GetLastDataDicValueGivesTheMostUsedValueOrUnassigned) {
    // A stale value that must be replaced by Unassigned when the list has no values.
    Variant value("stale");
    GetLastDataDicValue(G(), "称谓", value);
    EXPECT_TRUE(value.isEmpty());
    run("insert into sm_datadic_desc(orderno,datadictype,name) values(2,'称谓','先生'),(5,'称谓','女士')");
    // Of the two values, the one with orderno 5 is given.
    GetLastDataDicValue(G(), "称谓", value);
    EXPECT_EQ(value.toText(), "女士");
    Variant items;
    ASSERT_TRUE(GetDataDicItems(G(), "称谓", items));
    // The items are listed with orderno 5 first.
    EXPECT_EQ(column(items, "name"), (std::vector<std::string>{"女士", "先生"}));
}

}  // namespace
