// The client's start-up: settings, the login loop behind the splash window, the global bag after
// login and the orderly end that releases every server object.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>

#include <QAction>
#include <QApplication>

#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/startup.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/inproc_servers.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tests/com/host_process.h"
#include "tests/setup/unwritable_folder.h"

namespace ui = orvex::ui;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// True while an object of the server library is alive in this process.
bool serverObjectsAlive() {
    for (const auto& server : orvex::com::loadedServers())
        if (server.path.find("Tessaly") != std::string::npos && !server.canUnload) return true;
    return false;
}

// One pass of the login dialog as a user fills it: name and password typed over the preset.
struct Attempt {
    std::string name;
    std::string password;
    bool cancel = false;
    const char* server = nullptr;  // typed over the preset host when given
};

}  // namespace

class StartUpTest : public DesktopTest {
protected:
    // Answers the login dialogs in order, recording the login name each one was preset with.
    void answerLogins(std::vector<Attempt> attempts) {
        auto remaining = std::make_shared<std::vector<Attempt>>(std::move(attempts));
        std::reverse(remaining->begin(), remaining->end());
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, remaining, next] {
            whenModal<Tfrm_login>([this, remaining, next](Tfrm_login* dialog) {
                presetNames.push_back(dialog->GetLoginName());
                presetServers.push_back(dialog->GetServer());
                if (remaining->empty()) {
                    ADD_FAILURE() << "one login dialog too many";
                    dialog->reject();
                    return;
                }
                Attempt attempt = remaining->back();
                remaining->pop_back();
                if (!remaining->empty()) (*next)();
                if (attempt.cancel) {
                    dialog->reject();
                    return;
                }
                if (attempt.server) dialog->SetServer(attempt.server);
                dialog->SetLoginName(attempt.name);
                dialog->edt_password->setText(QString::fromStdString(attempt.password));
                dialog->btn_Ok->click();
            });
        };
        (*next)();
    }

    std::vector<std::string> presetNames;
    std::vector<std::string> presetServers;
};

TEST_F(StartUpTest, EndsWithTheReasonWhenTheIniFileOrTheProductSettingsAreMissing) {
    const std::filesystem::path ini = programFolder() / "Orvex_desktop.ini";
    struct Case {
        const char* situation;
        const char* iniText;  // nullptr: no file
        std::string message;
        unsigned icon;
    } cases[] = {
        {"no ini file", nullptr, ini.string() + "文件丢失,请重新安装系统", ui::MB_ICONINFORMATION},
        {"no SYS/Product in the ini file", "[Other]\nProduct=Orvex\n", "当前运行的系统信息丢失", ui::MB_ICONERROR},
        {"a product without settings", "[SYS]\nProduct=Elsewhere\n", "当前运行的系统信息丢失", ui::MB_ICONERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        recorder->clear();
        std::filesystem::remove(ini);
        if (c.iniText) std::ofstream(ini) << c.iniText;
        TOvDeskTop& desk = newSession();
        EXPECT_EQ(StartUp(desk), nullptr);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].caption, "信息");
        EXPECT_EQ(shown()[0].text, c.message);
        EXPECT_EQ(shown()[0].flags & ui::MB_ICONMASK, c.icon);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(StartUpTest, TheIniFileIsReadAsTheProfileReaderDoes) {
    std::ofstream(programFolder() / "Orvex_desktop.ini") << "; installed\r\n[sys]\r\n  PRODUCT = Orvex  \r\n";
    EXPECT_TRUE(newSession().LoadStartupSettings());
    EXPECT_EQ(session->Register().ProductKey(), "Orvex");
    EXPECT_TRUE(shown().empty());
}

TEST_F(StartUpTest, TheLoginLoopTellsEachRefusalAndComesBackUntilALoginSucceeds) {
    answerLogins({{"nobody", kAdminPassword, false, nullptr}, {"admin", "wrong", false, nullptr}, {"admin", kAdminPassword, false, nullptr}});
    std::unique_ptr<Tfrm_DeskTop> desktop = StartUp(newSession());
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"用户名输入错误！", "用户密码输入错误！"}));
    // Refusals warn.
    for (const auto& message : shown()) {
        EXPECT_EQ(message.caption, "信息");
        EXPECT_EQ(message.flags & ui::MB_ICONMASK, ui::MB_ICONWARNING) << message.text;
    }
    // A name the server refused is not offered again; a name whose password it refused is.
    EXPECT_EQ(presetNames, (std::vector<std::string>{"admin", "admin", "admin"}));
    EXPECT_TRUE(desktop->isVisible());
    EXPECT_EQ(session->GlobalParams().GetParam("OprName").toText(), "系统管理员");
}

TEST_F(StartUpTest, CancellingTheLoginDialogEndsTheStartUpWithoutAWordAlsoAfterFailures) {
    answerLogins({{"", "", true, nullptr}});
    EXPECT_EQ(StartUp(newSession()), nullptr);
    EXPECT_TRUE(shown().empty());

    answerLogins({{"admin", "wrong", false, nullptr}, {"", "", true, nullptr}});
    EXPECT_EQ(StartUp(newSession()), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"用户密码输入错误！"});
}

TEST_F(StartUpTest, TheGlobalBagHoldsTheServersSettingsAndTheOperatorAfterLogin) {
    TOvDeskTop& desk = newSession();
    ASSERT_TRUE(desk.LoadStartupSettings());
    desk.Register().Desktop().SetLoginName("admin");
    desk.SetPasswordText(desk.Mystery().ScramblePassword(kAdminPassword));
    ASSERT_TRUE(desk.ConnectServer());
    ASSERT_TRUE(desk.LoadSystemInfo());
    TOvParameters& bag = desk.GlobalParams();
    // The operator's keys come with the login only.
    for (const char* key : {"Opr", "LoginName", "OprName", "OprType", "Session"})
        EXPECT_TRUE(bag.GetParam(key).isEmpty()) << key;
    ASSERT_TRUE(desk.LoginOperator());

    const std::string computer = orvex::net::localHostName();
    const std::string installFolder = orvex::setup::settingsFolderText(folder() / "install");
    const std::pair<const char*, std::string> expected[] = {
        {"Product", "Orvex"},
        {"DBconnStr", connectionString()},
        {"SvrPath", installFolder},
        {"Caption", "澄岳ERP"},
        {"Company", "澄岳信息技术有限公司"},
        {"DBType", "Access"},
        {"Client", computer},
        {"Server", ""},
        {"ClientPath", installFolder},
        {"Opr", "1"},
        {"LoginName", "admin"},
        {"OprName", "系统管理员"},
        {"OprType", "超户"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(bag.GetParam(key).toText(), value) << key;
    for (const char* key : {"ServerDate", "Email", "Http"}) EXPECT_FALSE(bag.GetParam(key).toText().empty()) << key;
    EXPECT_EQ(bag.GetParam("Session").toText().size(), 64u);
    EXPECT_EQ(desk.CaptionText(), "澄岳ERP");
    EXPECT_EQ(desk.WorkstationText(), "工作站: " + computer);
    // The password is kept only scrambled.
    EXPECT_NE(desk.Password(), kAdminPassword);
    EXPECT_EQ(desk.Mystery().UnscramblePassword(desk.Password()), kAdminPassword);
    EXPECT_TRUE(shown().empty());
}

TEST_F(StartUpTest, AHostWithBlanksConnectsToTheTrimmedNameWhichIsSaved) {
    TOvDeskTop& desk = newSession();
    ASSERT_TRUE(desk.LoadStartupSettings());
    // Blanks around nothing: the servers of this computer, in this process.
    desk.Register().Desktop().SetRemoteHost("  \t ");
    ASSERT_TRUE(desk.ConnectServer());
    EXPECT_EQ(desk.Register().Desktop().GetRemoteHost(), "");
    EXPECT_TRUE(serverObjectsAlive());
    ASSERT_TRUE(desk.LoadSystemInfo());
    EXPECT_EQ(desk.GlobalParams().GetParam("Server").toText(), "");
}

TEST_F(StartUpTest, AHostThatCannotBeReachedIsToldAndTheLoginDialogComesBack) {
    TOvDeskTop& desk = newSession();
    ASSERT_TRUE(desk.LoadStartupSettings());
    desk.Register().Desktop().SetRemoteHost(" 127.0.0.1:1 ");
    EXPECT_FALSE(desk.ConnectServer());
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"连接127.0.0.1:1失败,请检查网络连接情况"});
    EXPECT_EQ(shown()[0].caption, "信息");
    // The failed host is not saved in place of the one typed.
    EXPECT_EQ(desk.Register().Desktop().GetRemoteHost(), " 127.0.0.1:1 ");
    desk.Register().Desktop().SetRemoteHost("");
    EXPECT_TRUE(desk.ConnectServer());
}

// The single-user edition on a database file that cannot serve (no database, cut short, gone,
// without the system's tables): the file is named with what to do, not a connection or the
// database service, and the login dialog comes back; the file put right, the next login works.
TEST_F(StartUpTest, ASingleUserDatabaseThatCannotServeIsNamedWithWhatToDo) {
    namespace fs = std::filesystem;
    const std::string path = (folder() / "orvex.db").string();
    const fs::path kept = folder() / "kept.db";
    orvex::ado::ConnectionPool::instance().clear();
    fs::copy_file(path, kept);
    std::unique_ptr<UnwritableFile> readOnly;
    const auto notADatabase = [&](const std::string& reason) {
        return "文件" + path + "不是本系统的数据库, 或者已经损坏(" + reason + ")。请把它移开或改名, 再重新运行安装程序, "
               "它会在原处建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" + path + "。";
    };
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string message;
    } cases[] = {
        {"a text file", [&] { std::ofstream(path) << "a letter, not a database\n"; }, notADatabase("file is not a database")},
        {"a database cut after 2 KiB",
         [&] {
             fs::copy_file(kept, path, fs::copy_options::overwrite_existing);
             fs::resize_file(path, 2048);
         },
         notADatabase("database disk image is malformed")},
        {"no file", [&] { fs::remove(path); },
         "单机版的数据库文件" + path + "不存在, 安装没有完成。请重新运行安装程序, 它会在那里建立一个新的空数据库; "
         "要继续使用系统数据库的备份, 请把备份复制到" + path + "。"},
        {"an empty file", [&] { std::ofstream{path}; },
         "数据库文件" + path + "中没有本系统的数据表, 数据库没有建立完成。请重新运行安装程序, 它会在其中建立数据表; "
         "要继续使用系统数据库的备份, 请把备份复制到" + path + "。"},
        {"tables, none of them the system's",
         [&] {
             std::ofstream{path};
             orvex::ado::Connection other("Provider=SQLite;Data Source=" + path);
             other.open();
             other.executeRaw("create table letters(line text)");
             other.close();
             orvex::ado::ConnectionPool::instance().clear();
         },
         "数据库文件" + path + "中有别的数据表, 却没有本系统的数据表: 它不是本系统的数据库, 安装程序也不会在其中建立数据表。"
         "请把它移开或改名, 再重新运行安装程序, 它会在原处建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" +
             path + "。"},
        {"a file nobody may write",
         [&] {
             fs::copy_file(kept, path, fs::copy_options::overwrite_existing);
             readOnly = std::make_unique<UnwritableFile>(path);
         },
         "单机版的数据库文件" + path + "是只读的(" + std::strerror(::geteuid() == 0 ? EPERM : EACCES) +
             "), 系统不能在其中保存任何数据。请让当前用户可以写这个文件(例如 chmod u+w \"" + path +
             "\"; 文件所在的文件系统也须可写), 再启动系统或重新运行安装程序。"},
        {"a folder in the file's place",
         [&] {
             fs::remove(path);
             fs::create_directories(path + "/keep");
         },
         "单机版的数据库文件的位置" + path + "上是一个文件夹, 不是数据库文件。请把这个文件夹移开或改名, 再重新运行安装程序, "
         "它会在那里建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" + path + "。"},
        {"a link to nothing",
         [&] {
             fs::remove_all(path);
             fs::create_symlink(folder() / "gone.db", path);
         },
         "单机版的数据库文件" + path + "是一个链接, 它指向的" + (folder() / "gone.db").string() + "不存在。要继续使用原来的数据库, "
         "请把它(或它的备份)放回" + (folder() / "gone.db").string() + "; 要建立一个新的空数据库, 请删除这个链接, 再重新运行安装程序。"},
    };
    const auto bytes = [&] { return fs::is_regular_file(path) ? fileBytes(path) : std::string(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orvex::ado::ConnectionPool::instance().clear();
        readOnly.reset();
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix);
        c.damage();
        if (readOnly && !readOnly->usable()) {
            std::cout << "skipped \"" << c.what << "\": " << readOnly->why() << "\n";
            continue;
        }
        const std::string before = bytes();
        recorder->clear();
        answerLogins({{"admin", kAdminPassword, false, nullptr}, {"", "", true, nullptr}});
        EXPECT_EQ(StartUp(newSession()), nullptr);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(shown().front().flags & ui::MB_ICONMASK, ui::MB_ICONERROR);
        EXPECT_EQ(bytes(), before) << "the file is judged without a write";
    }
    readOnly.reset();
    fs::remove_all(path);
    fs::copy_file(kept, path, fs::copy_options::overwrite_existing);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path + suffix);
    loggedIn();
}

TEST_F(StartUpTest, TheSessionReleasesEveryServerObjectWhenItEnds) {
    loggedIn();
    EXPECT_TRUE(serverObjectsAlive());
    session.reset();
    EXPECT_FALSE(serverObjectsAlive());
    EXPECT_EQ(TOvDeskTop::Instance(), nullptr);
}

// A client machine of the network edition: the servers run in orvex-host on loopback, with their
// own settings tree and a PostgreSQL database; the client has no server installation.
TEST_F(StartUpTest, AClientMachineLogsInThroughTheHostAfterAnUnreachableOne) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto database = orvex::ado::ConnectionString::parse(server);
    const std::string catalog = "orvex_desk" + std::to_string(::getpid());
    database.setValue("Initial Catalog", catalog);
    createDatabase(database.toString());

    std::unique_ptr<HostProcess> host = startHost(database.toString());
    becomeClientOf("127.0.0.1:1");
    const std::string address = " " + host->address() + " ";
    answerLogins({{"admin", kAdminPassword, false, nullptr}, {"admin", kAdminPassword, false, address.c_str()}});
    std::unique_ptr<Tfrm_DeskTop> desktop = StartUp(newSession());
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"连接127.0.0.1:1失败,请检查网络连接情况"});
    EXPECT_EQ(presetServers, (std::vector<std::string>{"127.0.0.1:1", "127.0.0.1:1"}));
    TOvParameters& bag = session->GlobalParams();
    EXPECT_EQ(bag.GetParam("Server").toText(), host->address());
    EXPECT_EQ(session->Register().Desktop().GetRemoteHost(), host->address());
    EXPECT_EQ(bag.GetParam("DBType").toText(), "SQL");
    EXPECT_EQ(bag.GetParam("OprType").toText(), "超户");
    EXPECT_EQ(bag.GetParam("DBconnStr").toText().find("Password"), std::string::npos);
    // The super user on a machine without the server installation gets no administration items.
    for (const char* item : {"N_Right", "N_SysCtrl", "N_Parameter", "N_Seqno", "N_DBSafe", "N_DBChg"}) {
        auto* action = desktop->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        EXPECT_FALSE(action->isEnabled()) << item;
    }
    EXPECT_TRUE(desktop->findChild<QAction*>("N_About")->isEnabled());

    desktop.reset();
    session.reset();
    EXPECT_EQ(host->stop(), 0) << host->output();
    orvex::ado::ConnectionPool::instance().clear();
    database.setValue("Initial Catalog", "postgres");
    orvex::ado::Connection admin(database.toString());
    admin.open();
    admin.executeRaw("drop database if exists " + catalog + " with (force)");
}

// A database beside which the marker of a first password never shown stands (setup stopped
// before it showed the password) takes no password: the desktop says so and what to do, before
// any login is tried, and the login dialog comes back.
TEST_F(StartUpTest, ADatabaseWhosePasswordWasNeverShownIsToldWithWhatToDo) {
    const std::string marker = (folder() / "orvex.db").string() + ".password-not-shown";
    std::ofstream{marker};
    answerLogins({{"admin", kAdminPassword, false, nullptr}, {"", "", true, nullptr}});
    EXPECT_EQ(StartUp(newSession()), nullptr);
    ASSERT_EQ(shownTexts().size(), 1u) << testing::PrintToString(shownTexts());
    EXPECT_EQ(shownTexts()[0], "数据库Provider=SQLite;Data Source=" + (folder() / "orvex.db").string() +
                                   "的超级用户 admin 的初始密码从未显示过: 安装程序在显示它之前停止了, 所以现在用任何密码都不能登录。"
                                   "请重新运行安装程序(setup, 或 scripts/run): 它会为 admin 设置新的密码并显示出来, 数据库中的数据不变。");
    EXPECT_EQ(shown().front().flags & ui::MB_ICONMASK, ui::MB_ICONERROR);
    std::filesystem::remove(marker);
    answerLogins({{"admin", kAdminPassword, false, nullptr}});
    EXPECT_NE(StartUp(newSession()), nullptr);
}

// A settings folder the desktop cannot write (its write bits taken, and for root the immutable
// flag set) does not end the session: the login goes on to the desktop, the user is told once, in
// Chinese, naming the folder and what to do, however many settings fail to be saved.
TEST_F(StartUpTest, ASettingsFolderThatCannotBeWrittenIsToldOnceAndTheDesktopWorksOn) {
    // Every lock file the hives' writes take is there before the folder is closed to writes.
    orvex::Registry(orvex::RegistryRoot::CurrentUser).openKey("Software\\Warm", true);
    UnwritableFolder readOnly(folder().string());
    if (!readOnly.usable()) GTEST_SKIP() << readOnly.why();
    answerLogins({{"other", kAdminPassword, false, nullptr}, {"admin", kAdminPassword, false, nullptr}});
    std::unique_ptr<Tfrm_DeskTop> desktop = StartUp(newSession());
    ASSERT_NE(desktop, nullptr) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(desktop->isVisible());
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{
                                "桌面程序无法保存设置: 设置文件夹" + folder().string() + "不允许当前用户写入" +
                                    "。程序照常运行, 但这次的登录名和服务器等设置不会保存。请让这个文件夹可以写入(或腾出磁盘空间)后重新启动桌面程序, 设置就会保存。",
                                "用户名输入错误！"}));
    EXPECT_EQ(shown().front().flags & ui::MB_ICONMASK, ui::MB_ICONWARNING);
}
