// What a client learns from a server before anyone logs in.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/connection_pool.h"
#include "platform/ado/statement_trace.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/registry.h"
#include "server/frame/blo_sm_system.h"
#include "server/frame/call_frame.h"
#include "tests/server/server_fixture.h"

using orvex::Registry;
using orvex::RegistryRoot;
using orvex::Variant;
using orvex::ado::ConnectionPool;
using orvex::ado::StatementTrace;
namespace formats = orvex::formats;

namespace {

const char* const kVersionLost = "由于当前版本信息丢失，请重新安装澄岳ERP！";
const char* const kSystemLost = "由于系统信息丢失，请重新安装澄岳ERP！";
const char* const kNoServer = "你的选择的服务器没有安装服务端程序，请重新选择服务器";
const char* const kDatabaseUnreadable = "从数据库中去信息失败.可能是数据库连接错误";
// The exact text the statement trace must hold as its first entry in a successful call.
const char* const kCompanySql = "Select * from sm_parameter where name='公司名称'";

// Stands for "rstno was not written": the routine writes it only when it refuses.
constexpr std::int32_t kUnwritten = -7;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Everything one call of blo_sm_system_getinfo fills in. Fields start at values a call cannot
// mistake for its own: result -1 until guardCall returns, and rstno kUnwritten. A test can then
// tell "left alone" from "written".
struct Answer {
    int result = -1;
    std::int32_t rstno = kUnwritten;
    std::string rststr;
    Variant sysParams;
    Variant rstrs;

    // Each row's name and its value as stored in the bag's text column ("<not text>" otherwise).
    Rows rows() const {
        // Rows come out in recordset order, so comparing with a Rows literal also checks the order
        // of the parameters. A refused call leaves sysParams without a recordset and yields an
        // empty list.
        Rows out;
        if (!sysParams.isRecordset()) return out;
        const auto& rs = *sysParams.recordset();
        for (std::size_t row = 0; row < rs.recordCount(); ++row) {
            // A non-text ParamString is shown as "<not text>" rather than converted, so a value of
            // the wrong type fails the comparison visibly.
            const Variant& value = rs.cell(row, rs.fieldIndex("ParamString"));
            out.emplace_back(rs.cell(row, rs.fieldIndex("ParamName")).toText(),
                             value.isText() ? value.text() : "<not text>");
        }
        return out;
    }
    // Linear search over rows(); the first row with the name wins. "<absent>" cannot equal any
    // expected value, so a missing parameter fails the EXPECT.
    std::string value(const std::string& name) const {
        for (const auto& [key, text] : rows())
            if (key == name) return text;
        return "<absent>";
    }
};

// A complete server installation of the product "Orvex" over the fixture's database, whose
// connection string carries a password field on both databases.
class SystemInfo : public ServerDatabaseTest {
protected:
    // The short date format is saved before anything runs, because a successful getinfo changes it
    // for the whole process and TearDown must put it back. The clock is fixed so serverdate is
    // predictable. Tracing is switched on last, so the statements of install and resetParameters
    // are not in the trace.
    void SetUp() override {
        savedDateFormat_ = formats::shortDateFormat();
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        orvex::clock::setFixedTime(formats::encodeDateTime({2026, 12, 11}, {23, 59, 58, 0}));
        install();
        resetParameters();
        StatementTrace::setEnabled(true);
    }
    // Undoes SetUp in reverse order. The trace is cleared so entries from this case cannot reach
    // the next one.
    void TearDown() override {
        StatementTrace::setEnabled(false);
        StatementTrace::clear();
        orvex::clock::setFixedTime(std::nullopt);
        formats::setShortDateFormat(savedDateFormat_);
        ServerDatabaseTest::TearDown();
    }

    std::string productPath() const {
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        return settings.ProductPath();
    }
    std::string consolePath() const { return productPath() + "\\Console\\"; }

    // Writes the whole installation again, over whatever an earlier case changed.
    void install() {
        // The product key is deleted first, so values that an earlier case removed, blanked or
        // stored as numbers do not survive. Every value the success case expects is written again.
        // DBType is "SQL" on PostgreSQL and "Access" otherwise, which the answer's dbtype echoes.
        Registry registry(RegistryRoot::CurrentUser);
        registry.deleteKey(productPath());
        registry.openKey(productPath(), true);
        registry.writeString("VersionType", "single");
        registry.openKey(consolePath(), true);
        registry.writeString("InstallPath", "D:\\Orvex\\Server");
        registry.writeString("Caption", "澄岳ERP");
        registry.writeString("Email", "support@orvex.example");
        registry.writeString("Http", "http://www.orvex.example");
        registry.writeString("CopyRight", "(c) Orvex");
        registry.writeString("DBType", onPostgres() ? "SQL" : "Access");
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        // SQLite ignores a password, so its string gets one to show where it goes.
        settings.Console().SetDBconnStr(onPostgres() ? connectionString()
                                                     : connectionString() + ";Password=s3cret");
    }
    // openKey with false does not create the key, so this and the next two helpers rely on install
    // having run.
    void writeProductValue(const std::string& name, const std::string& value) {
        Registry registry(RegistryRoot::CurrentUser);
        registry.openKey(productPath(), false);
        registry.writeString(name, value);
    }
    void writeConsoleValue(const std::string& name, const std::string& value) {
        Registry registry(RegistryRoot::CurrentUser);
        registry.openKey(consolePath(), false);
        registry.writeString(name, value);
    }
    // Stores a number where the routine reads text; this drives the type-mismatch refusals.
    void writeConsoleInteger(const std::string& name, std::uint32_t value) {
        Registry registry(RegistryRoot::CurrentUser);
        registry.openKey(consolePath(), false);
        registry.writeInteger(name, value);
    }

    // The company row among others, in the real table.
    void resetParameters() {
        // A case that renamed the real table aside leaves a replacement table or none. The
        // replacement is dropped and the original renamed back before its rows are reset, so every
        // case starts on the real structure.
        if (tableAside_) {
            run("drop table if exists sm_parameter");
            run("alter table sm_parameter_kept rename to sm_parameter");
            tableAside_ = false;
        }
        run("delete from sm_parameter");
        run("insert into sm_parameter(orderno,name,hvalue) values(1,'税号','91330100')");
        // The company value carries a leading tab and blank and trailing blanks. The success test
        // expects them trimmed.
        run("insert into sm_parameter(orderno,name,hvalue) values(2,'公司名称','\t 澄岳信息技术有限公司  ')");
    }
    // Renames rather than drops, so resetParameters can bring back the table with its structure;
    // the flag tells it to.
    void putTableAside() {
        run("alter table sm_parameter rename to sm_parameter_kept");
        tableAside_ = true;
    }

    // The connection string a client receives: the fixture's, without the password.
    std::string publicConnectionString() { return globalBag().GetParam("DBconnStr").toText(); }

    // The call as the server object makes it: an exception becomes result 0 with its message.
    static Answer getInfo(const std::string& product = "Orvex", const std::string& version = "3.1.0") {
        // guardCall turns an exception into result 0 with its message in rststr and leaves rstno
        // untouched. That is why the two registry type-mismatch cases expect rstno kUnwritten.
        Answer answer;
        answer.result = orvex::server::guardCall(answer.rststr, [&] {
            return blo_sm_system_getinfo(product, version, answer.sysParams, answer.rstno, answer.rststr,
                                         answer.rstrs);
        });
        return answer;
    }
    // Texts only, in the order the trace recorded them.
    static std::vector<std::string> statementsRun() {
        std::vector<std::string> texts;
        for (const auto& entry : StatementTrace::entries()) texts.push_back(entry.text);
        return texts;
    }

private:
    std::string savedDateFormat_;
    bool tableAside_ = false;
};

// Cases where only the settings matter.
class SystemInfoSettings : public SystemInfo {};

// The full successful answer: result 1, nothing written to rstno, rststr or rstrs, and exactly
// these nine parameters in this order.
TEST_P(SystemInfo, AnswersWithTheServersSettingsTheCompanyAndTheDate) {
    Answer answer = getInfo();
    ASSERT_EQ(answer.result, 1) << answer.rststr;
    EXPECT_EQ(answer.rstno, kUnwritten);
    EXPECT_EQ(answer.rststr, "");
    EXPECT_TRUE(answer.rstrs.isEmpty());
    EXPECT_EQ(answer.rows(), (Rows{
                                 {"product", "Orvex"},
                                 {"dbconnstr", publicConnectionString()},
                                 {"svrpath", "D:\\Orvex\\Server\\"},
                                 {"caption", "澄岳ERP"},
                                 {"serverdate", "2026-12-11"},
                                 {"company", "澄岳信息技术有限公司"},
                                 {"email", "support@orvex.example"},
                                 {"http", "http://www.orvex.example"},
                                 {"dbtype", onPostgres() ? "SQL" : "Access"},
                             }));
    // On SQLite, install appended a password on purpose, so this checks that the public string
    // loses it on both databases.
    EXPECT_EQ(answer.value("dbconnstr").find("Password"), std::string::npos);
    // The company's row, then only reads of the database's structure.
    const std::vector<std::string> statements = statementsRun();
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front(), kCompanySql);
    // rfind with start position 0 is a starts-with test: every statement after the company query
    // must begin with lowercase "select ".
    for (std::size_t i = 1; i < statements.size(); ++i) EXPECT_EQ(statements[i].rfind("select ", 0), 0u) << statements[i];
    // Zero connections in use means the call returned its connection to the pool on success.
    EXPECT_EQ(ConnectionPool::instance().inUse(), 0u);
}

// A database that records this version but lacks part of its structure (a restore or upgrade
// that never finished) is named in the answer, which still lets the client in to restore it.
TEST_P(SystemInfo, ADatabaseLackingPartOfItsVersionsStructureIsNamedInTheAnswer) {
    // The pool is cleared after the column is dropped, so the call does not reuse a connection
    // opened before the change.
    run("alter table do_interior_catalog drop column ftimes");
    ConnectionPool::instance().clear();
    const Answer answer = getInfo();
    ASSERT_EQ(answer.result, 1) << answer.rststr;
    // The problem text is read through a parameter bag built from the answer.
    TOvParameters bag;
    bag.SetData(answer.sysParams);
    const std::string problem = bag.GetParam("StructureProblem").toText();
    // Only the fragment naming the missing column is required; the rest of the text is free.
    EXPECT_NE(problem.find("却没有字段do_interior_catalog.ftimes。"), std::string::npos) << problem;
    // The rest of the answer is still produced: the company is still read and trimmed.
    EXPECT_EQ(answer.value("company"), "澄岳信息技术有限公司");
    EXPECT_EQ(ConnectionPool::instance().inUse(), 0u);
}

// Four different ways of making the company unreadable must all give the same refusal. The refusal
// is rstno 600001 with kDatabaseUnreadable, empty outputs, and no connection left in use.
TEST_P(SystemInfo, RefusesWhenTheCompanyCannotBeReadFromTheDatabase) {
    struct Case {
        const char* behaviour;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no row named 公司名称", [this] { run("delete from sm_parameter where name='公司名称'"); }},
        {"NULL hvalue",
         [this] {
             // The real table is renamed aside. A minimal table with the same name holds the
             // company row with a NULL hvalue.
             putTableAside();
             run("create table sm_parameter (rid integer, orderno integer, name varchar(60), hvalue varchar(255))");
             run("insert into sm_parameter(rid,orderno,name,hvalue) values(1,1,'公司名称',null)");
         }},
        {"no sm_parameter table", [this] { putTableAside(); }},
        {"unreachable database",
         [this] {
             // Only Data Source is changed: port 1 on the local host for PostgreSQL, and a file in
             // a folder that does not exist for SQLite. The string is saved through the settings,
             // so the server reads it from there.
             auto parsed = orvex::ado::ConnectionString::parse(connectionString());
             parsed.setValue("Data Source",
                             onPostgres() ? "127.0.0.1:1" : (folder() / "missing" / "orvex.db").string());
             TOvRegister settings;
             settings.SetProductKey("Orvex");
             settings.Console().SetDBconnStr(parsed.toString());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case starts from a full installation and the real parameter table, so one case's
        // arrangement never leaks into the next.
        install();
        resetParameters();
        c.arrange();
        Answer answer = getInfo();
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(answer.rstno, 600001);
        EXPECT_EQ(answer.rststr, kDatabaseUnreadable);
        EXPECT_TRUE(answer.sysParams.isEmpty());
        EXPECT_TRUE(answer.rstrs.isEmpty());
        EXPECT_EQ(ConnectionPool::instance().inUse(), 0u);
    }
    // Puts back the real table and its rows after the last case, in case an arrangement left them
    // changed.
    resetParameters();
}

// Cases are listed in the order the routine checks its settings. A case that breaks two settings
// at once expects the refusal of the one checked first. Every case must run no statement at all.
TEST_P(SystemInfoSettings, RefusesAnIncompleteInstallationInTheOrderOfItsChecksWithoutTouchingTheDatabase) {
    struct Case {
        const char* behaviour;
        std::string product;
        std::function<void()> arrange;
        std::int32_t rstno;
        std::string rststr;
    };
    auto nothing = [] {};
    auto removeConsole = [this] { Registry(RegistryRoot::CurrentUser).deleteKey(consolePath()); };
    const Case cases[] = {
        {"empty product", "", nothing, 600000, kVersionLost},
        {"product key absent", "Tessera", nothing, 600000, kVersionLost},
        {"VersionType absent",
         "Orvex",
         [this] {
             Registry registry(RegistryRoot::CurrentUser);
             registry.openKey(productPath(), false);
             registry.deleteValue("VersionType");
         },
         600000, kVersionLost},
        {"VersionType empty, before Console\\ is looked at",
         "Orvex",
         [&] {
             writeProductValue("VersionType", "");
             removeConsole();
         },
         600000, kVersionLost},
        {"VersionType neither single nor net", "Orvex",
         [this] { writeProductValue("VersionType", "cluster"); }, 600000, kVersionLost},
        {"VersionType with a trailing blank", "Orvex",
         [this] { writeProductValue("VersionType", "single "); }, 600000, kVersionLost},
        {"Console\\ absent", "Orvex", removeConsole, 600002, kNoServer},
        {"CopyRight blank", "Orvex", [this] { writeConsoleValue("CopyRight", " \t "); }, 600000,
         kSystemLost},
        {"CopyRight absent",
         "Orvex",
         [this] {
             Registry registry(RegistryRoot::CurrentUser);
             registry.openKey(consolePath(), false);
             registry.deleteValue("CopyRight");
         },
         600000, kSystemLost},
        {"VersionType stored as a number",
         "Orvex",
         [this] {
             Registry registry(RegistryRoot::CurrentUser);
             registry.openKey(productPath(), false);
             registry.writeInteger("VersionType", 1);
         },
         kUnwritten, "Key \"VersionType\" not Exist or not a Validata"},
        {"Caption stored as a number", "Orvex", [this] { writeConsoleInteger("Caption", 1); },
         kUnwritten, "Invalid data type for 'Caption'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        install();
        c.arrange();
        // The trace is cleared after the arrangement, so only statements run by getinfo itself
        // would show.
        StatementTrace::clear();
        Answer answer = getInfo(c.product);
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(answer.rstno, c.rstno);
        EXPECT_EQ(answer.rststr, c.rststr);
        EXPECT_TRUE(answer.sysParams.isEmpty());
        EXPECT_TRUE(answer.rstrs.isEmpty());
        // An empty trace means the settings were judged without touching the database.
        EXPECT_EQ(statementsRun(), std::vector<std::string>{});
    }
}

// Either installation kind is accepted in any letter case.
TEST_P(SystemInfoSettings, AcceptsEitherInstallationKindInAnyCase) {
    for (const char* kind : {"single", "SINGLE", "Single", "net", "Net", "NET"}) {
        SCOPED_TRACE(kind);
        writeProductValue("VersionType", kind);
        Answer answer = getInfo();
        EXPECT_EQ(answer.result, 1) << answer.rststr;
    }
}

// Blanks and tabs are trimmed from both ends. Exactly one trailing backslash remains, whether or
// not the stored path already had one. An empty path becomes a lone backslash. Forward slashes are
// left as they are, and a backslash is still appended.
TEST_P(SystemInfoSettings, ServerPathEndsWithOneBackslashAndHasNoSurroundingBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\Orvex\\Server", "D:\\Orvex\\Server\\"},
        {"D:\\Orvex\\Server\\", "D:\\Orvex\\Server\\"},
        {"", "\\"},
        {"  D:\\Orvex\\Server \t", "D:\\Orvex\\Server\\"},
        {" D:\\Orvex\\Server\\ ", "D:\\Orvex\\Server\\"},
        {"/srv/orvex", "/srv/orvex\\"},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        writeConsoleValue("InstallPath", stored);
        EXPECT_EQ(getInfo().value("svrpath"), expected);
    }
}

// The version argument has no effect: any version, even empty, gives the same rows as the first
// answer.
TEST_P(SystemInfoSettings, TheProductComesBackAsSentAndTheVersionDoesNotMatter) {
    Answer first = getInfo("Orvex", "3.1.0");
    ASSERT_EQ(first.result, 1) << first.rststr;
    for (const char* version : {"", "0.9", "任意版本"}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(getInfo("Orvex", version).rows(), first.rows());
    }
    // Registry keys ignore case, so another spelling finds the product and is returned as sen
    EXPECT_EQ(getInfo("ORVEX").value("product"), "ORVEX");
}

// Two failing calls, one failing on the settings and one failing on the database, must leave the
// process's short date format alone. Only a success sets it to "yyyy-mm-dd", and the last line
// shows that formatting anywhere in the process then follows it.
TEST_P(SystemInfoSettings, SetsTheProcessShortDateFormatOnlyWhenItSucceeds) {
    formats::setShortDateFormat("dd/MM/yyyy");
    // An empty product fails at the first settings check.
    EXPECT_EQ(getInfo("").result, 0);
    run("delete from sm_parameter where name='公司名称'");
    EXPECT_EQ(getInfo().rstno, 600001);
    EXPECT_EQ(formats::shortDateFormat(), "dd/MM/yyyy");

    resetParameters();
    Answer answer = getInfo();
    ASSERT_EQ(answer.result, 1) << answer.rststr;
    EXPECT_EQ(answer.value("serverdate"), "2026-12-11");
    EXPECT_EQ(formats::shortDateFormat(), "yyyy-mm-dd");
    EXPECT_EQ(formats::formatDate(formats::encodeDate(2027, 1, 5)), "2027-01-05");
}

// Cases that read the database run on both databases.
INSTANTIATE_ON_BOTH_DATABASES(SystemInfo);
// Cases that only depend on the settings need one database, so they run on SQLite alone.
INSTANTIATE_TEST_SUITE_P(Databases, SystemInfoSettings, ::testing::Values(TestDatabase::SQLite), testDatabaseName);

}  // namespace
