// The installation package as a user gets it: build/package/ installed by its own setup without
// pages into a temporary folder, then the desktop's start-up, run from the installed program
// folder with the installed settings, logs the super user in: the single-user edition with the
// installed server library in this process on its SQLite file, the network edition through the
// installed orvex-host on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "client/calls/cio_sm_sql.h"
#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/startup.h"
#include "client/windows/window_catalogue.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/inproc_servers.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "tests/com/host_process.h"
#include "tests/shared/postgres_owner.h"
#include "tests/shared/registry_fixture.h"
#include "tests/setup/unwritable_folder.h"

namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The generated first password of the super user, as orvex-initdb prints it once.
std::string firstPassword(const std::string& output) {
    std::smatch match;
    return std::regex_search(output, match, std::regex("初始密码: ([A-Za-z0-9]+)")) ? match[1].str() : "";
}

// The lines of a run's output that speak English (three words or more in a row) among the
// Chinese ones.
std::vector<std::string> englishLines(const std::string& output) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, std::regex("[A-Za-z]{2,} [a-z]{2,} [a-z]{2,}"))) found.push_back(line);
    return found;
}

// The folders directly inside an installation that are empty, or that another folder there names
// in another letter case: each would be a folder the user finds and nothing uses.
std::vector<std::string> strayFolders(const fs::path& target) {
    std::vector<std::string> names, stray;
    for (const auto& entry : fs::directory_iterator(target))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        const bool twin = std::count_if(names.begin(), names.end(), [&](const std::string& other) {
                              return QString::fromStdString(other).compare(QString::fromStdString(name),
                                                                           Qt::CaseInsensitive) == 0;
                          }) > 1;
        if (twin || fs::is_empty(target / name)) stray.push_back(name);
    }
    return stray;
}

}  // namespace

class PackageInstallTest : public TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        // Shortcuts go to the XDG folders of a home of the test's own.
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", (folder() / "home").c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"}) unsetenv(name);
        // setup's single-instance lock of its own, so a setup run elsewhere on the machine does not meet it.
        if (const char* temp = std::getenv("TMPDIR")) oldTemp_ = temp;
        setenv("TMPDIR", folder().c_str(), 1);
        fs::create_directories(folder() / "home");
        recorder_ = std::make_shared<orvex::ui::RecordingUiService>();
        previous_ = orvex::ui::installUiService(recorder_);
    }
    void TearDown() override {
        desktop_.reset();
        session_.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
        orvex::ui::installUiService(previous_);
        orvex::ado::ConnectionPool::instance().clear();
        setenv("HOME", oldHome_.c_str(), 1);
        if (oldTemp_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTemp_.c_str(), 1);
        TempRegistry::TearDown();
    }

    // The installation folder, with a blank and an "&" in its name as users' folders may have.
    fs::path target() const { return target_.empty() ? folder() / "R&D inst" : target_; }
    void setTarget(const fs::path& folder) { target_ = folder; }

    // Runs the action with the settings of another machine (a registry folder of its own).
    static void onOtherMachine(const fs::path& registry, const std::function<void()>& action) {
        const std::string own = std::getenv("ORVEX_REGISTRY");
        setenv("ORVEX_REGISTRY", registry.c_str(), 1);
        action();
        setenv("ORVEX_REGISTRY", own.c_str(), 1);
    }

    // The value of the product's settings, "" when it is not there.
    static std::string setting(const std::string& key, const std::string& name) {
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        if (!registry.openKey("software\\Orvex Information Technology\\Orvex" + key, false)) return "";
        return registry.valueExists(name) ? registry.readString(name) : "";
    }

    // Runs a program to its end; its exit code and merged output.
    static int run(const QString& program, const QStringList& arguments, std::string& output) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(180000)) return -1;
        output = process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The package's setup without pages into the target folder; its exit code and output.
    int runSetup(const QStringList& arguments, std::string& output) {
        return run(QString(ORVEX_PACKAGE_DIR) + "/setup",
                   QStringList{"--unattended", "--target", QString::fromStdString(target().string())} + arguments, output);
    }
    // The same, expected to install; its output.
    std::string runSetup(const QStringList& arguments) {
        std::string output;
        EXPECT_EQ(runSetup(arguments, output), 0) << output;
        return output;
    }

    // Starts the installed orvex-host on a free port of 127.0.0.1. `address` is where it listens,
    // or empty when it did not say (its output tells why).
    std::unique_ptr<ChildProcess> startInstalledHost(std::string& address) {
        auto host = std::make_unique<ChildProcess>(
            std::vector<std::string>{(target() / "bin/orvex-host").string(), "--listen", "127.0.0.1:0"});
        const std::string port = host->waitFor("listening on [^ ]*:([0-9]+)");
        address = port.empty() ? "" : "127.0.0.1:" + port;
        return host;
    }

    // The package's setup without pages and without --target, as the README's command line runs
    // it. The default folder is the test's own: under its home, or as root (whose default is
    // /opt) a folder of the test mounted over /opt for setup alone. Its exit code and output;
    // -1, with the reason, when that mount cannot be made.
    int runSetupWithoutTarget(const QStringList& arguments, std::string& output) {
        const QString setup = QString(ORVEX_PACKAGE_DIR) + "/setup";
        const QStringList command = QStringList{setup, "--unattended"} + arguments;
        if (::geteuid() != 0) return run(setup, command.mid(1), output);
        fs::create_directories(folder() / "opt");
        const QString mounted = "mount --bind \"$0\" /opt && exec \"$@\"";
        if (run("unshare", {"--mount", "--propagation", "private", "true"}, output) != 0) return -1;
        return run("unshare", QStringList{"--mount", "--propagation", "private", "sh", "-c", mounted,
                                          QString::fromStdString((folder() / "opt").string())} + command,
                   output);
    }
    // Where setup proposes a first installation (see runSetupWithoutTarget).
    fs::path defaultFolder() const {
        return (::geteuid() == 0 ? folder() / "opt" : folder() / "home/.local/opt") / "澄岳ERP";
    }

    // The rows sqlite3 reads from the database for the statement.
    static std::string query(const fs::path& database, const std::string& sql) {
        std::string output;
        EXPECT_EQ(run("sqlite3", {QString::fromStdString(database.string()), QString::fromStdString(sql)}, output), 0)
            << output;
        return output;
    }

    // Every single-user database file and every installation record under the folder.
    static std::vector<std::string> filesNamed(const fs::path& under, const std::string& name) {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(under))
            if (entry.path().filename() == name) found.push_back(entry.path().string());
        return found;
    }

    // The menu entries and desktop shortcuts of the test's home.
    std::vector<std::string> shortcuts() const {
        std::vector<std::string> found;
        for (const fs::path& place : {folder() / "home/Desktop", folder() / "home/.local/share/applications"})
            if (fs::exists(place))
                for (const auto& entry : fs::recursive_directory_iterator(place))
                    if (entry.path().extension() == ".desktop") found.push_back(fs::relative(entry.path(), folder()).string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Each menu entry and desktop shortcut of the test's home with its text.
    std::map<std::string, std::string> shortcutTexts() const {
        std::map<std::string, std::string> texts;
        for (const std::string& name : shortcuts()) texts[name] = fileText(folder() / name);
        return texts;
    }

    // Each settings file of the test (the registry's hives) with its bytes.
    std::map<std::string, std::string> settingsFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().extension() == ".reg") files[entry.path().filename().string()] = fileText(entry.path());
        return files;
    }

    std::string runInstalled(const char* program, const QStringList& arguments) {
        std::string output;
        EXPECT_EQ(run(QString::fromStdString((target() / "bin" / program).string()), arguments, output), 0) << output;
        return output;
    }

    // scripts/run over the build the package came from, into the target folder with the test's
    // settings, without a display (it ends once set up), in a session of its own, so that a step
    // named by `stopAt` stops the whole run; its exit code (-1 when it was stopped) and output.
    int runScript(const QStringList& arguments, const char* stopAt, std::string& output) {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("ORVEX_BUILD_DIR", QString::fromStdString(fs::path(ORVEX_PACKAGE_DIR).parent_path().string()));
        environment.insert("ORVEX_HOME", QString::fromStdString(target().string()));
        if (*stopAt != '\0') environment.insert("ORVEX_SETUP_STOP_AT", stopAt);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("setsid", QStringList{QString(ORVEX_CLIENT_SOURCE) + "/../scripts/run"} + arguments);
        if (!process.waitForFinished(600000)) return -2;
        output = process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Ends the orvex-host that scripts/run --network left running in the target folder.
    void stopScriptHost() {
        const std::string pid = fileText(target() / "orvex-host.pid");
        if (pid.empty() || std::stoi(pid) <= 0) return;
        ::kill(std::stoi(pid), SIGTERM);
        for (int i = 0; i < 200 && ::kill(std::stoi(pid), 0) == 0; ++i) QTest::qWait(50);
    }

    // The desktop's start-up from the installed program folder, its login dialog answered with
    // the super user and the password; the desktop window, or nullptr.
    Tfrm_DeskTop* logIn(const std::string& password) {
        auto started = std::chrono::steady_clock::now();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, password, started] {
            if (auto* dialog = qobject_cast<Tfrm_login*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                QApplication::setActiveWindow(dialog);
                dialog->SetLoginName("admin");
                dialog->edt_password->setText(QString::fromStdString(password));
                dialog->btn_Ok->click();
            } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no login dialog was shown";
            }
        });
        timer->start();
        session_ = std::make_unique<TOvDeskTop>(target() / "bin");
        desktop_ = StartUp(*session_);
        return desktop_.get();
    }

    // Drops the test's PostgreSQL database once nothing holds it.
    void dropDatabase(orvex::ado::ConnectionString database, const std::string& catalog) {
        desktop_.reset();
        session_.reset();
        orvex::ado::ConnectionPool::instance().clear();
        database.setValue("Initial Catalog", "postgres");
        orvex::ado::Connection admin(database.toString());
        admin.open();
        admin.executeRaw("drop database if exists " + catalog + " with (force)");
    }

    // One pass of the desktop's login loop: the first login dialog answered with the super user
    // and the password, the next one (after a refusal) cancelled; the desktop window, or nullptr.
    Tfrm_DeskTop* logInOnce(const std::string& password) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        auto dialogs = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, password, dialogs] {
            auto* dialog = qobject_cast<Tfrm_login*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->property("answered").toBool()) return;
            dialog->setProperty("answered", true);
            if (++*dialogs == 2) {
                timer->stop();
                timer->deleteLater();
                dialog->reject();
                return;
            }
            QApplication::setActiveWindow(dialog);
            dialog->SetLoginName("admin");
            dialog->edt_password->setText(QString::fromStdString(password));
            dialog->btn_Ok->click();
        });
        timer->start();
        const QPointer<QTimer> answering(timer);
        session_ = std::make_unique<TOvDeskTop>(target() / "bin");
        desktop_ = StartUp(*session_);
        // A login that succeeded leaves the timer running: it must not answer a later start-up's dialog.
        if (answering) answering->deleteLater();
        return desktop_.get();
    }

    // The wizard's begin page run as setup_demo runs it (page 4: a first installation into
    // <temp>/setup-demo/澄岳ERP; page 10: over that one, into <temp>/setup-demo-other/澄岳ERP), its
    // questions answered OK, stopped at `stopAt` unless that is empty. Its exit code (-1 when it
    // was stopped) and output, which ends with the password the page showed.
    int runWizard(int page, const fs::path& temp, const char* stopAt, std::string& output) {
        fs::create_directories(temp);
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(temp.string()));
        if (*stopAt != '\0') environment.insert("ORVEX_SETUP_STOP_AT", stopAt);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ORVEX_SETUP_DEMO_PROGRAM, {ORVEX_PACKAGE_DIR, QString::number(page),
                                                 QString::fromStdString((temp / "page.png").string())});
        if (!process.waitForFinished(180000)) return -2;
        output = process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Ends the desktop a test logged in with, so the next one starts afresh.
    void logOut() {
        desktop_.reset();
        session_.reset();
        orvex::ado::ConnectionPool::instance().clear();
        recorder_->clear();
    }

    void recorderClear() { recorder_->clear(); }

    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : recorder_->shown()) texts.push_back(message.text);
        return texts;
    }

    std::unique_ptr<TOvDeskTop> session_;
    std::unique_ptr<Tfrm_DeskTop> desktop_;

private:
    fs::path target_;
    std::string oldHome_, oldTemp_;
    std::shared_ptr<orvex::ui::RecordingUiService> recorder_;
    std::shared_ptr<orvex::ui::UiService> previous_;
};

TEST_F(PackageInstallTest, TheSingleUserEditionInstalledByItsSetupLogsInWithTheInstalledServer) {
    std::error_code ignored;  // a folder the windows do not have yet holds nothing to install
    const std::string output = runSetup({"--edition", "Single"});
    const std::string password = firstPassword(output);
    ASSERT_FALSE(password.empty()) << output;
    EXPECT_NE(output.find("感谢您选择泓岭市澄岳信息技术有限公司的产品"), std::string::npos) << output;
    // The password stands once, last, framed, after every line of the copy.
    const std::string border(74, '=');
    const std::size_t shown = output.find("初始密码: ");
    EXPECT_EQ(output.rfind("初始密码: "), shown) << output;
    EXPECT_GT(shown, output.rfind("正在拷贝")) << output;
    EXPECT_GT(shown, output.find("感谢您选择")) << output;
    EXPECT_EQ(output.rfind(border + "\n", shown), output.find(border)) << output;
    EXPECT_TRUE(output.ends_with("\n" + border + "\n")) << output;
    EXPECT_EQ(englishLines(output), std::vector<std::string>{}) << output;
    for (const char* file : {"bin/orvex-desktop", "bin/Orvex_desktop.ini", "lib/libTessaly.so", "lib/libQuillan.so",
                             "Console/orvex.db", "Desktop/Help/Orvex.chm/index.htm", "Uninstall.txt"})
        EXPECT_TRUE(fs::exists(target() / file)) << file;
    EXPECT_TRUE(fs::is_directory(target() / "Console/RunTimeData/grid"));
    // Every grid layout of the windows' folders arrives as it is written, every report template
    // compiled, beside the sample template.
    const fs::path runTime = target() / "Console/RunTimeData";
    EXPECT_TRUE(fs::exists(runTime / "Report/sample.rept"));
    for (const char* windows : {"sm", "do"}) {
        const fs::path source = fs::path(ORVEX_CLIENT_SOURCE) / windows;
        for (const auto& entry : fs::directory_iterator(source / "grid", std::filesystem::directory_options::none, ignored))
            EXPECT_EQ(fileText(runTime / "grid" / entry.path().filename()), fileText(entry.path())) << entry.path();
        for (const auto& entry : fs::directory_iterator(source / "reports", std::filesystem::directory_options::none, ignored)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(fs::exists(runTime / "Report" / name.substr(0, name.size() - std::string(".txt").size()))) << name;
        }
    }
    // The windows' help pages, kept beside each subsystem's windows, arrive with the desktop's own
    // page, the page of every window the program registers among them (frm_<table>_mtn.htm of
    // Tfrm_<table>_mtn).
    const fs::path help = target() / "Desktop/Help/Orvex.chm";
    for (const char* windows : {"sm", "do"}) {
        const fs::path source = fs::path(ORVEX_CLIENT_SOURCE) / windows / "help";
        ASSERT_TRUE(fs::is_directory(source)) << source;
        for (const auto& entry : fs::directory_iterator(source))
            EXPECT_EQ(fileText(help / entry.path().filename()), fileText(entry.path())) << entry.path();
    }
    RegisterProgramWindows();
    std::vector<QString> windowClasses = MaintenanceWindowClasses();
    windowClasses.push_back(QStringLiteral("Tfrm_do_dossier_catalog_mtn"));
    for (const QString& className : windowClasses)
        EXPECT_TRUE(fs::exists(help / (className.mid(1) + QStringLiteral(".htm")).toStdString())) << className.toStdString();
    EXPECT_FALSE(fs::exists(target() / "Install.txt")) << "the expanded script stays only for the run";
    EXPECT_EQ(strayFolders(target()), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(folder() / "home/Desktop/澄岳ERP.desktop"));
    // Both server libraries registered by the script's commands, by their installed paths.
    const std::string classes = fileText(folder() / "HKEY_CLASSES_ROOT.reg");
    for (const char* library : {"lib/libTessaly.so", "lib/libQuillan.so"})
        EXPECT_NE(classes.find((target() / library).string()), std::string::npos) << library;

    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(desktop_->isVisible());
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(session_->GlobalParams().GetParam("DBType").toText(), "Access");
    bool installedServer = false;
    for (const auto& server : orvex::com::loadedServers())
        installedServer = installedServer || server.path == (target() / "lib/libTessaly.so").string();
    EXPECT_TRUE(installedServer) << "the session runs the installed libTessaly.so";
    desktop_.reset();
    session_.reset();

    // Installing again keeps the database, its super user and password.
    const std::string again = runSetup({"--edition", "Single"});
    EXPECT_EQ(firstPassword(again), "") << again;
    EXPECT_NE(again.find("保留数据库"), std::string::npos) << again;
    // Nothing was copied, and one line says so instead of a line per file.
    EXPECT_EQ(again.find("正在拷贝"), std::string::npos) << again;
    EXPECT_NE(again.find("setup: 没有需要更新的文件: 每个文件都已就位\n"), std::string::npos) << again;
    EXPECT_EQ(englishLines(again), std::vector<std::string>{}) << again;
    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts());
    desktop_.reset();
    session_.reset();

    // A file that cannot be put in place fails the run: a folder in the desktop program's place,
    // then a program folder nobody may write with the program missing.
    const fs::path program = target() / "bin/orvex-desktop";
    fs::remove(program);
    fs::create_directories(program / "keep");
    for (const bool folderInPlace : {true, false}) {
        SCOPED_TRACE(folderInPlace ? "a folder in the file's place" : "a folder nobody may write");
        std::unique_ptr<UnwritableFolder> unwritable;
        if (!folderInPlace) {
            fs::remove_all(program);
            unwritable = std::make_unique<UnwritableFolder>((target() / "bin").string());
            if (!unwritable->usable()) GTEST_SKIP() << unwritable->why();
        }
        std::string stopped;
        EXPECT_EQ(runSetup({"--edition", "Single"}, stopped), 1) << stopped;
        EXPECT_NE(stopped.find("拷贝文件orvex-desktop失败"), std::string::npos) << stopped;
        EXPECT_EQ(stopped.find("正在拷贝orvex-desktop"), std::string::npos) << "said copied, though it is not: " << stopped;
        EXPECT_NE(stopped.find("setup: 安装未完成: 文件" + program.string() + "没有放到位"), std::string::npos) << stopped;
        EXPECT_EQ(stopped.find("感谢您选择"), std::string::npos) << stopped;
        EXPECT_FALSE(fs::is_regular_file(program));
    }
}

// Installing again without pages: a target that is the installed folder or lies inside it means
// that installation, which keeps its database and rows (read back by sqlite3); another folder is
// said, before any file is copied, to leave the installed data behind.
TEST_F(PackageInstallTest, AReinstallInsideTheInstallationKeepsItsDatabaseAndAnotherFolderIsToldFirst) {
    const fs::path installed = target();
    const std::string database = (installed / "Console/orvex.db").string();
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    const auto sqlite = [&](const std::string& sql) { return query(database, sql); };
    sqlite("insert into sm_partaker(name, creator) values('甲方', 1)");
    for (const fs::path& inside : {installed, installed / "bin", installed / "Console/RunTimeData/grid"}) {
        SCOPED_TRACE(inside.string());
        setTarget(inside);
        const std::string output = runSetup({"--edition", "Single"});
        EXPECT_NE(output.find("安装到" + installed.string() + "/\n"), std::string::npos) << output;
        EXPECT_EQ(firstPassword(output), "") << output;
        EXPECT_EQ(output.find("本产品已经安装在"), std::string::npos) << output;
        EXPECT_EQ(setting("\\Console", "InstallPath"), installed.string() + "/");
        EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database);
        EXPECT_EQ(sqlite("select name from sm_partaker"), "甲方\n");
        EXPECT_FALSE(fs::exists(inside / "Uninstall.txt") && inside != installed) << "no installation nested inside";
    }
    const fs::path other = folder() / "other place";
    setTarget(other);
    const std::string output = runSetup({"--edition", "Single"});
    const std::size_t told = output.find("本产品已经安装在" + installed.string() + "/, 原有的数据(数据库和服务器文件)在这个文件夹中");
    ASSERT_NE(told, std::string::npos) << output;
    EXPECT_LT(told, output.find("正在拷贝")) << output;
    EXPECT_EQ(sqlite("select name from sm_partaker"), "甲方\n") << "the installed data stay where they are";
}

// The README's command line without --target on a machine where the product is installed: the
// run goes to the installed folder, as the wizard proposes it, and keeps its database and rows,
// asking nothing; the default folder is not made.
TEST_F(PackageInstallTest, WithoutATargetAReinstallGoesWhereTheProductIsInstalled) {
    const fs::path installed = target();
    const fs::path database = installed / "Console/orvex.db";
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    query(database, "insert into sm_partaker(name, creator) values('甲方', 1)");
    std::string output;
    const int status = runSetupWithoutTarget({"--edition", "Single"}, output);
    if (status == -1) GTEST_SKIP() << "no mount namespace for root's default folder: " << output;
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("安装到" + installed.string() + "/, 即它现在安装的文件夹(要安装到别处, 请用 --target 给出文件夹)\n"),
              std::string::npos) << output;
    EXPECT_EQ(output.find("本产品已经安装在"), std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_EQ(setting("\\Console", "InstallPath"), installed.string() + "/");
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database.string());
    EXPECT_EQ(query(database, "select name from sm_partaker"), "甲方\n");
    EXPECT_FALSE(fs::exists(defaultFolder())) << output;
}

// A link into the installation, or to it, is the installation on its real path: the run installs
// there again, keeps its one database with its rows, writes the real path into the settings and
// keeps its one shortcut; nothing is nested inside.
TEST_F(PackageInstallTest, ALinkIntoTheInstallationReinstallsItOnItsRealPath) {
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    const fs::path installed = fs::canonical(target());
    const fs::path database = installed / "Console/orvex.db";
    query(database, "insert into sm_partaker(name, creator) values('甲方', 1)");
    const std::vector<std::string> ownShortcuts = shortcuts();
    ASSERT_EQ(ownShortcuts.size(), 2u) << "a menu entry and a desktop shortcut";
    fs::create_directories(folder() / "links");
    for (const fs::path& inside : {installed, installed / "bin", installed / "Console/RunTimeData/grid"}) {
        const fs::path link = folder() / "links" / inside.filename();
        fs::create_directory_symlink(inside, link);
        SCOPED_TRACE(link.string() + " -> " + inside.string());
        setTarget(link);
        const std::string output = runSetup({"--edition", "Single"});
        EXPECT_NE(output.find("安装到" + installed.string() + "/\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("本产品已经安装在"), std::string::npos) << output;
        EXPECT_EQ(firstPassword(output), "") << output;
        EXPECT_EQ(setting("\\Console", "InstallPath"), installed.string() + "/");
        EXPECT_EQ(setting("\\Desktop", "InstallPath"), installed.string() + "/");
        EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database.string());
        EXPECT_EQ(filesNamed(installed, "orvex.db"), std::vector<std::string>{database.string()});
        EXPECT_EQ(filesNamed(installed, "Uninstall.txt"), std::vector<std::string>{(installed / "Uninstall.txt").string()});
        EXPECT_EQ(shortcuts(), ownShortcuts) << "no second shortcut for the same installation";
        EXPECT_EQ(query(database, "select name from sm_partaker"), "甲方\n");
    }
}

// Another folder that holds another installation of the product: the notice says that the run
// uses that installation's own database with its rows, the unattended run says it answered yes and
// how to have it otherwise, and both databases keep their rows.
TEST_F(PackageInstallTest, AnotherInstallationsFolderIsToldToKeepItsOwnDatabase) {
    const std::string installed = fs::canonical(folder()).string() + "/first/";
    const std::string other = fs::canonical(folder()).string() + "/second/";
    setTarget(other);
    onOtherMachine(folder() / "other-machine", [&] { runSetup({"--edition", "Single"}); });
    query(other + "Console/orvex.db", "insert into sm_partaker(name, creator) values('乙方', 1)");
    setTarget(installed);
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    query(installed + "Console/orvex.db", "insert into sm_partaker(name, creator) values('甲方', 1)");

    setTarget(other);
    const std::string output = runSetup({"--edition", "Single"});
    const std::string told =
        "setup: 澄岳软件: 本产品已经安装在" + installed + ", 原有的数据(数据库和服务器文件)在这个文件夹中, 不会随安装移到新的文件夹。" +
        other + "中已有数据库" + other + "Console/orvex.db, 安装到" + other + "后, 系统将使用这个数据库和其中的数据, 看不到" +
        installed + "中的数据。要继续使用原有的数据, 请安装到" + installed + "。\n\n仍然安装到" + other + "吗?\n"
        "setup: 无人值守的安装已回答\"确定\", 继续安装。要安装到" + installed + "并继续使用那里原有的数据, 请不给 --target 或用 --target " +
        installed + " 重新运行。\n";
    EXPECT_NE(output.find(told), std::string::npos) << output;
    EXPECT_LT(output.find(told), output.find("保留数据库")) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + other + "Console/orvex.db");
    EXPECT_EQ(query(other + "Console/orvex.db", "select name from sm_partaker"), "乙方\n");
    EXPECT_EQ(query(installed + "Console/orvex.db", "select name from sm_partaker"), "甲方\n");
}

// A database file that is no database stops setup at the database step, said once and in Chinese
// with what to do; the single-user desktop then names the file and what to do, not a connection.
TEST_F(PackageInstallTest, ASetupStoppedAtADamagedDatabaseIsToldAsSuchBySetupAndTheDesktop) {
    const std::string database = target().string() + "/Console/orvex.db";
    fs::create_directories(target() / "Console");
    std::ofstream(database) << "a letter, not a database\n";
    std::string output;
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
    const std::string told = "文件" + database + "不是本系统的数据库, 或者已经损坏(file is not a database)。请把它移开或改名, "
                             "再重新运行安装程序, 它会在原处建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" +
                             database + "。";
    const std::size_t once = output.find(told);
    EXPECT_NE(once, std::string::npos) << output;
    EXPECT_EQ(output.find(told, once + 1), std::string::npos) << "said twice: " << output;
    EXPECT_EQ(fileText(database), "a letter, not a database\n");

    // The desktop of an installation whose file is damaged since: the run that stopped wrote no
    // setting, so an installation is made first and its file replaced by the letter.
    fs::rename(database, database + ".letter");
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    orvex::ado::ConnectionPool::instance().clear();
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(database + suffix);
    fs::rename(database + ".letter", database);
    EXPECT_EQ(logInOnce("whatever"), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{told});
}

// A run into another folder that stops halfway (a folder stands where a grid layout goes) changes
// no setting and no shortcut and makes no database there: the settings still name the installed
// folder and its database, the output says so, and the installed desktop logs in with its password.
TEST_F(PackageInstallTest, ARunStoppedHalfwayIntoAnotherFolderChangesNoSetting) {
    const fs::path installed = fs::canonical(folder()) / "first";
    setTarget(installed);
    const std::string password = firstPassword(runSetup({"--edition", "Single"}));
    ASSERT_FALSE(password.empty());
    const fs::path database = installed / "Console/orvex.db";
    query(database, "insert into sm_partaker(name, creator) values('甲方', 1)");
    const auto settings = settingsFiles();
    const auto ownShortcuts = shortcutTexts();
    ASSERT_EQ(ownShortcuts.size(), 2u);

    const fs::path other = fs::canonical(folder()) / "second";
    const fs::path grid = *fs::directory_iterator(fs::path(ORVEX_PACKAGE_DIR) / "grid");
    fs::create_directories(other / "Console/RunTimeData/grid" / grid.filename() / "keep");
    setTarget(other);
    std::string output;
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
    EXPECT_NE(output.find("setup: 安装未完成: 文件" + (other / "Console/RunTimeData/grid" / grid.filename()).string() + "没有放到位"),
              std::string::npos) << output;
    EXPECT_NE(output.find("setup: 设置和快捷方式都没有改变: 系统仍是安装在" + installed.string() + "/的那一套, 使用数据库" +
                          database.string() + "。\n"),
              std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_FALSE(fs::exists(other / "Console/orvex.db")) << "no database is made by a run that stopped";
    EXPECT_EQ(settingsFiles(), settings) << "no setting changed";
    EXPECT_EQ(shortcutTexts(), ownShortcuts) << "no shortcut changed";
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database.string());

    setTarget(installed);
    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(query(database, "select name from sm_partaker"), "甲方\n");
}

// The steps of a run from the new database on, each where a run may stop (kill -9): the command
// that made it, the rest of the commands, the shortcuts, the registry, between two settings files,
// after the settings, before the password is shown.
const char* const kStepsAfterTheDatabase[] = {"initdb", "database", "commands", "shortcuts", "registry",
                                              "settings-file", "committed", "password"};

// A run without pages stopped at any of those steps, on a first installation and into another
// folder: run again, the user logs in to the database the settings name with a password that
// was shown, and a database whose password nobody saw is not kept silently: the run says it gave
// the super user a new password.
TEST_F(PackageInstallTest, AnUnattendedRunStoppedAfterTheDatabaseWasMadeLeavesOneTheUserLogsInTo) {
    int number = 0;
    for (const bool another : {false, true})
        for (const std::string step : kStepsAfterTheDatabase) {
            SCOPED_TRACE(step + (another ? ", into another folder" : ", a first installation"));
            const fs::path place = fs::canonical(folder()) / ("case" + std::to_string(++number));
            setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
            std::string shown;
            if (another) {
                setTarget(place / "first");
                shown = firstPassword(runSetup({"--edition", "Single"}));
                ASSERT_FALSE(shown.empty());
            }
            setTarget(place / "new");
            std::string output;
            setenv("ORVEX_SETUP_STOP_AT", step.c_str(), 1);
            const int stopped = runSetup({"--edition", "Single"}, output);
            unsetenv("ORVEX_SETUP_STOP_AT");
            // orvex-install stopped after orvex-initdb fails setup's run, which still shows the password.
            EXPECT_EQ(stopped, step == "initdb" ? 1 : -1) << output;
            if (!firstPassword(output).empty()) shown = firstPassword(output);
            // The stopped run's own copy of the settings goes with the next run.
            const auto runFolders = [&] {
                int found = 0;
                for (const auto& entry : fs::directory_iterator(place / "settings"))
                    found += entry.path().filename().string().starts_with(".setup-run-");
                return found;
            };
            const bool beforeTheSettings = step != "initdb" && step != "committed" && step != "password";
            EXPECT_EQ(runFolders(), beforeTheSettings ? 1 : 0);
            const std::string again = runSetup({"--edition", "Single"});
            EXPECT_EQ(runFolders(), 0);
            if (step != "initdb") {
                EXPECT_NE(again.find("初始密码从未显示过: 为超级用户 admin 设置新的密码"), std::string::npos) << again;
                EXPECT_FALSE(firstPassword(again).empty()) << again;
            }
            if (!firstPassword(again).empty()) shown = firstPassword(again);
            const fs::path database = place / "new/Console/orvex.db";
            EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database.string());
            EXPECT_FALSE(fs::exists(database.string() + ".password-not-shown"));
            EXPECT_NE(logIn(shown), nullptr) << testing::PrintToString(shownTexts());
            EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
            logOut();
        }
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
}

// The same for the wizard: its run stopped at a step after the database was made, the next run
// shows a password the user logs in with; a wizard that showed its password hands the database
// over as it is.
TEST_F(PackageInstallTest, AWizardStoppedAfterTheDatabaseWasMadeLeavesOneTheUserLogsInTo) {
    int number = 0;
    for (const bool another : {false, true})
        for (const std::string step : {"database", "registry", "settings-file", "password", ""}) {
            SCOPED_TRACE((step.empty() ? "not stopped" : step) + (another ? ", into another folder" : ", a first installation"));
            const fs::path place = fs::canonical(folder()) / ("wizard" + std::to_string(++number));
            setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
            std::string output, shown;
            if (another) {
                ASSERT_EQ(runWizard(4, place, "", output), 0) << output;
                shown = firstPassword(output);
                ASSERT_FALSE(shown.empty()) << output;
            }
            const int stopped = runWizard(another ? 10 : 4, place, step.c_str(), output);
            EXPECT_EQ(stopped, step.empty() ? 0 : -1) << output;
            if (!firstPassword(output).empty()) shown = firstPassword(output);
            setTarget(place / (another ? "setup-demo-other" : "setup-demo") / "澄岳ERP");
            const std::string again = runSetup({"--edition", "Single"});
            EXPECT_EQ(again.find("初始密码从未显示过") == std::string::npos, step.empty()) << again;
            if (!firstPassword(again).empty()) shown = firstPassword(again);
            EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + (target() / "Console/orvex.db").string());
            EXPECT_NE(logIn(shown), nullptr) << testing::PrintToString(shownTexts());
            EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
            logOut();
        }
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
}

// The README's scripts/run stopped at a step after its new database was made, as a kill of the
// whole run would stop it (setup's and orvex-install's steps; network-servers' after the database
// and after the host; the script's own end, after setup and the servers are done, before it prints
// the password it holds): run again with the same command line, it shows a password, says it
// gave the super user a new one (or, for a database stopped before its super user was made, that it
// made it anew), and the user logs in with it. orvex-install stopped alone fails the run, which
// still shows the password it held and so hands the database over: the next run keeps it as it
// is. The single-user edition's SQLite file and the network edition's PostgreSQL database (given
// with --connection) alike.
TEST_F(PackageInstallTest, AScriptRunStoppedAfterTheDatabaseWasMadeShowsAPasswordTheUserLogsInWith) {
    struct Step {
        bool network;
        const char* step;
        bool unfinished = false;  // stopped between the tables and their first rows
    };
    std::vector<Step> steps{{false, "run-end"}};
    if (PostgresOwner::available())
        for (const char* step : {"initdb", "database", "servers", "run-end"}) steps.push_back({true, step});
    if (PostgresOwner::available()) steps.push_back({true, "database", true});
    int number = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.step) + (s.network ? ", the network edition" : ", the single-user edition") +
                     (s.unfinished ? ", without its super user" : ""));
        const fs::path place = fs::canonical(folder()) / ("script" + std::to_string(++number));
        setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
        setTarget(place / "home");
        std::unique_ptr<PostgresOwner> owner;
        QStringList arguments;
        if (s.network) {
            owner = std::make_unique<PostgresOwner>("orvex_stopped");
            arguments = {"--network", "--connection", QString::fromStdString(owner->connectionString())};
        }
        std::string output, again;
        // Stopped orvex-install fails the run, which still shows the password it held.
        const bool handedOver = std::string(s.step) == "initdb";
        EXPECT_EQ(runScript(arguments, s.step, output), handedOver ? 1 : -1) << output;
        std::string shown = firstPassword(output);
        EXPECT_EQ(shown.empty(), !handedOver) << output;
        if (s.unfinished) {
            orvex::ado::Connection database(owner->connectionString());
            database.open();
            for (const char* table : {"sm_opr", "sm_parameter", "sm_seqno", "sm_datadic_desc", "sm_datadic"})
                database.executeRaw(std::string("delete from ") + table);
            database.close();
            orvex::ado::ConnectionPool::instance().clear();
        }
        EXPECT_EQ(runScript(arguments, "", again), 0) << again;
        EXPECT_NE(again.find(s.unfinished ? "上次没有建成(它的初始密码也从未显示过): 重新建立"
                             : handedOver ? "数据库的结构已是"
                                          : "初始密码从未显示过: 为超级用户 admin 设置新的密码"),
                  std::string::npos)
            << again;
        EXPECT_EQ(firstPassword(again).empty(), handedOver) << again;
        if (!firstPassword(again).empty()) shown = firstPassword(again);
        for (const auto& entry : fs::recursive_directory_iterator(target()))
            EXPECT_FALSE(entry.path().string().ends_with(".password-not-shown")) << entry.path();
        EXPECT_NE(logInOnce(shown), nullptr) << again;
        EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
        logOut();
        stopScriptHost();
    }
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set: the network edition was not tried";
}

// A run into another folder stopped between its two settings files (the servers' registration
// and the product's settings): the next program that reads the settings finds both new or both
// old, never one of each; with the new folder's server library gone, the desktop names that
// library and what to do, not the network.
TEST_F(PackageInstallTest, ARunStoppedBetweenTheSettingsFilesLeavesThemTogetherAndAMissingLibraryIsNamed) {
    const fs::path first = fs::canonical(folder()) / "first", second = fs::canonical(folder()) / "second";
    setTarget(first);
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    setTarget(second);
    std::string output;
    setenv("ORVEX_SETUP_STOP_AT", "settings-file", 1);
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), -1) << output;
    unsetenv("ORVEX_SETUP_STOP_AT");
    const std::string library = fileText(folder() / "HKEY_CLASSES_ROOT.reg");
    EXPECT_EQ(setting("\\Console", "InstallPath"), second.string() + "/");
    EXPECT_NE(library.find((second / "lib/libTessaly.so").string()), std::string::npos) << library;
    EXPECT_EQ(library.find((first / "lib/libTessaly.so").string()), std::string::npos) << library;
    EXPECT_TRUE(fs::exists(fs::path(folder() / ".settings-replace")) == false);

    fs::remove(second / "lib/libTessaly.so");
    EXPECT_EQ(logInOnce("any"), nullptr);
    const auto texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("无法载入服务器程序库(" + (second / "lib/libTessaly.so").string()), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("请重新运行安装程序(setup)安装本系统"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("网络"), std::string::npos) << texts[0];
}

// A value set while a run is going (orvex-install --support-email, between the run's commands and
// its settings) is still there after the run, which writes only what it changed; a second run
// meanwhile, with temporary folders of its own, is refused and changes nothing.
TEST_F(PackageInstallTest, AChangeMadeDuringARunIsKeptAndASecondRunMeanwhileIsRefused) {
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    QProcess first;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVEX_SETUP_PAUSE_AT", "commands");
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QString(ORVEX_PACKAGE_DIR) + "/setup", {"--unattended", "--edition", "Single", "--target",
                                                         QString::fromStdString(target().string())});
    ASSERT_TRUE(first.waitForStarted());
    // Held still at that step: the process's state in /proc is "T".
    const auto held = [&] {
        const std::string stat = fileText("/proc/" + std::to_string(first.processId()) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'T';
    };
    for (int i = 0; i < 3600 && !held() && first.state() == QProcess::Running; ++i) QTest::qWait(50);
    ASSERT_TRUE(held()) << first.readAll().toStdString();
    runInstalled("orvex-install", {"--support-email", "help@example.com"});

    const fs::path otherTemp = folder() / "other-temp";
    fs::create_directories(otherTemp);
    QProcess second;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(otherTemp.string()));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QString(ORVEX_PACKAGE_DIR) + "/setup", {"--unattended", "--edition", "Single", "--target",
                                                          QString::fromStdString((folder() / "elsewhere").string())});
    ASSERT_TRUE(second.waitForFinished(180000));
    const std::string refused = second.readAll().toStdString();
    EXPECT_EQ(second.exitCode(), 1) << refused;
    EXPECT_NE(refused.find("另一个安装程序正在运行"), std::string::npos) << refused;
    EXPECT_FALSE(fs::exists(folder() / "elsewhere"));

    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(180000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAll().toStdString();
    EXPECT_EQ(setting("\\Console", "Email"), "help@example.com");
    EXPECT_EQ(setting("\\Console", "InstallPath"), target().string() + "/");
}

// A disk too small for the files, and one the files fit on but the new database does not (small
// file systems of their own, mounted for setup alone): setup says the disk is full, where, and
// how much is wanted; the database that could not be finished is not left as the user's, and a
// run with room makes it and shows its password.
TEST_F(PackageInstallTest, AFullDiskIsNamedWithWhereAndHowMuchAndNoUnfinishedDatabaseIsKept) {
    std::string output;
    if (::geteuid() != 0 || run("unshare", {"--mount", "--propagation", "private", "true"}, output) != 0)
        GTEST_SKIP() << "no private mount namespace as root: " << output;
    std::uintmax_t files = 0;  // what the single-user edition's part copies, in whole pages
    for (const char* part : {"lib", "bin", "server", "database", "servers", "help", "grid", "Report"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORVEX_PACKAGE_DIR) / part))
            if (entry.is_regular_file()) files += (entry.file_size() + 4095) / 4096 * 4096;
    const fs::path disk = fs::canonical(folder()) / "disk";
    fs::create_directories(disk);
    const std::string setup = std::string(ORVEX_PACKAGE_DIR) + "/setup --unattended --edition Single --target \"$0/orvex\"";
    const std::string script =
        "mount -t tmpfs -o size=$1 tmpfs \"$0\" || exit 3\n"
        "echo '=== small'; " + setup + " 2>&1; echo \"=== status $?\"\n"
        "mount -o remount,size=$2 \"$0\"\n"
        "echo '=== files fit'; " + setup + " 2>&1; echo \"=== status $?\"\n"
        "ls -A \"$0/orvex/Console\"\n"
        "mount -o remount,size=$3 \"$0\"\n"
        "echo '=== room'; " + setup + " 2>&1; echo \"=== status $?\"\n"
        "sqlite3 \"$0/orvex/Console/orvex.db\" 'select code from sm_opr'\n";
    const auto kb = [](std::uintmax_t bytes) { return QString::number(bytes / 1024) + "k"; };
    ASSERT_EQ(run("unshare", {"--mount", "--propagation", "private", "sh", "-c", QString::fromStdString(script),
                              QString::fromStdString(disk.string()), "1m", kb(files + (1 << 20)), kb(files + (16 << 20))},
                  output), 0) << output;
    const std::size_t fit = output.find("=== files fit"), room = output.find("=== room");
    ASSERT_NE(room, std::string::npos) << output;
    const std::string small = output.substr(0, fit), fits = output.substr(fit, room - fit), roomy = output.substr(room);
    const std::string where = "所在的磁盘(挂载于" + disk.string() + ")只剩";
    EXPECT_NE(small.find("磁盘已满: " + (disk / "orvex").string() + "/" + where), std::string::npos) << small;
    EXPECT_NE(small.find("安装澄岳ERP的文件需要"), std::string::npos) << small;
    EXPECT_NE(small.find("=== status 1"), std::string::npos) << small;
    EXPECT_EQ(small.find("权限"), std::string::npos) << small;
    EXPECT_NE(fits.find("磁盘已满: " + (disk / "orvex/Console").string() + where), std::string::npos) << fits;
    EXPECT_NE(fits.find("新的数据库" + (disk / "orvex/Console/orvex.db").string() + "需要"), std::string::npos) << fits;
    EXPECT_EQ(fits.find("数据库服务"), std::string::npos) << fits;
    EXPECT_NE(fits.find("=== status 1"), std::string::npos) << fits;
    EXPECT_EQ(fits.find("orvex.db\n"), std::string::npos) << "no unfinished database is left: " << fits;
    EXPECT_NE(roomy.find("=== status 0"), std::string::npos) << roomy;
    EXPECT_FALSE(firstPassword(roomy).empty()) << roomy;
    EXPECT_EQ(roomy.find("保留数据库"), std::string::npos) << roomy;
    EXPECT_NE(roomy.find("\nadmin\n"), std::string::npos) << roomy;
}

// An installation moved with mv: without --target setup says that the settings name a folder
// that no longer holds it and makes nothing there; with --target at the folder it was moved to,
// it finds the installation by its own files, says so truly, keeps its database and moves the
// settings and the shortcut (the one to the old folder starts nothing any more) with it.
TEST_F(PackageInstallTest, AMovedInstallationIsFoundWhereItIsAndNoNewDatabaseIsMadeWhereItWas) {
    const std::string old = fs::canonical(folder()).string() + "/old/", moved = fs::canonical(folder()).string() + "/new/";
    setTarget(old);
    const std::string password = firstPassword(runSetup({"--edition", "Single"}));
    ASSERT_FALSE(password.empty());
    query(old + "Console/orvex.db", "insert into sm_partaker(name, creator) values('甲方', 1)");
    const std::vector<std::string> ownShortcuts = shortcuts();
    fs::rename(old, moved);
    const auto settings = settingsFiles();

    const std::string gone = "设置中的安装目录" + old + "中已经没有本产品的安装(它可能已被移走或删除), 原有的数据不在那里。";
    std::string output;
    const int status = runSetupWithoutTarget({"--edition", "Single"}, output);
    if (status == -1) GTEST_SKIP() << "no mount namespace for root's default folder: " << output;
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("setup: " + gone + "没有给出 --target, 安装程序不在那里建立新的空数据库。"), std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_FALSE(fs::exists(old)) << "nothing is made where the data were";
    EXPECT_EQ(settingsFiles(), settings);

    setTarget(moved);
    output = runSetup({"--edition", "Single"});
    EXPECT_NE(output.find("setup: 澄岳软件: " + gone + moved + "中有本产品的数据库" + moved + "Console/orvex.db, 安装到" + moved +
                          "后, 系统将使用这个数据库和其中的数据。\n"),
              std::string::npos) << output;
    EXPECT_EQ(output.find("本产品已经安装在"), std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(setting("\\Console", "InstallPath"), moved);
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + moved + "Console/orvex.db");
    EXPECT_EQ(shortcuts(), ownShortcuts) << "the shortcuts follow the installation, none is added";
    for (const auto& [name, text] : shortcutTexts()) {
        EXPECT_NE(text.find("\"" + moved + "bin/orvex-desktop\"\n"), std::string::npos) << name << ": " << text;
        EXPECT_EQ(text.find(old), std::string::npos) << name << ": " << text;
    }
    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts());
    EXPECT_EQ(query(moved + "Console/orvex.db", "select name from sm_partaker"), "甲方\n");
}

// The installation reached through a bind mount (in a mount namespace of the test's own) is the
// same installation: the run installs it again where the settings name it, adds no shortcut and
// keeps its database; once the mount is gone, a run without --target still finds it there.
TEST_F(PackageInstallTest, ABindMountOfTheInstallationIsTheSameInstallation) {
    std::string output;
    if (run("unshare", {"-rm", "true"}, output) != 0) GTEST_SKIP() << "no private mount namespace (unshare -rm): " << output;
    const fs::path installed = fs::canonical(folder()) / "inst";
    setTarget(installed);
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    const fs::path database = installed / "Console/orvex.db";
    query(database, "insert into sm_partaker(name, creator) values('甲方', 1)");
    const auto ownShortcuts = shortcutTexts();
    const fs::path bound = fs::canonical(folder()) / "bound";
    fs::create_directories(bound);
    const QString mounted = "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"";
    const int status = run("unshare", {"-rm", "sh", "-c", mounted, QString::fromStdString(installed.string()),
                                       QString::fromStdString(bound.string()), QString(ORVEX_PACKAGE_DIR) + "/setup",
                                       "--unattended", "--edition", "Single", "--target", QString::fromStdString(bound.string())},
                           output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("安装到" + installed.string() + "/"), std::string::npos) << output;
    EXPECT_EQ(output.find("本产品已经安装在"), std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_EQ(setting("\\Console", "InstallPath"), installed.string() + "/");
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database.string());
    EXPECT_EQ(shortcutTexts(), ownShortcuts) << "no second shortcut for the same installation";

    const int again = runSetupWithoutTarget({"--edition", "Single"}, output);
    if (again == -1) GTEST_SKIP() << "no mount namespace for root's default folder: " << output;
    EXPECT_EQ(again, 0) << output;
    EXPECT_NE(output.find("安装到" + installed.string() + "/, 即它现在安装的文件夹"), std::string::npos) << output;
    EXPECT_EQ(firstPassword(output), "") << output;
    EXPECT_EQ(query(database, "select name from sm_partaker"), "甲方\n");
}

// Two installations kept apart (settings folders of their own, one home): a reinstall with the
// first one's settings into the second one's folder leaves the second one's shortcut as it was,
// and that shortcut still starts the second installation with its own settings and password.
TEST_F(PackageInstallTest, AShortcutAlwaysStartsItsOwnInstallationWithItsOwnSettings) {
    const fs::path first = fs::canonical(folder()) / "a", second = fs::canonical(folder()) / "b";
    const fs::path otherSettings = folder() / "b-settings";
    setTarget(first);
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    std::string secondPassword;
    setTarget(second);
    onOtherMachine(otherSettings, [&] { secondPassword = firstPassword(runSetup({"--edition", "Single"})); });
    ASSERT_FALSE(secondPassword.empty());
    query(second / "Console/orvex.db", "insert into sm_partaker(name, creator) values('乙方', 1)");
    std::map<std::string, std::string> secondShortcuts;
    for (const auto& [name, text] : shortcutTexts())
        if (text.find(otherSettings.string()) != std::string::npos) secondShortcuts[name] = text;
    ASSERT_EQ(secondShortcuts.size(), 2u) << testing::PrintToString(shortcutTexts());

    runSetup({"--edition", "Single"});  // the first one's settings, the second one's folder
    for (const auto& [name, text] : secondShortcuts) {
        EXPECT_EQ(fileText(folder() / name), text) << name;
        EXPECT_NE(text.find("Exec=env \"ORVEX_REGISTRY=" + otherSettings.string() + "\" \"" + (second / "bin/orvex-desktop").string() + "\"\n"),
                  std::string::npos) << text;
    }
    onOtherMachine(otherSettings, [&] {
        EXPECT_NE(logIn(secondPassword), nullptr) << testing::PrintToString(shownTexts());
        EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
        desktop_.reset();
        session_.reset();
    });
    EXPECT_EQ(query(second / "Console/orvex.db", "select name from sm_partaker"), "乙方\n");
}

// A database file that holds tables, none of them the system's, and one nobody may write: setup
// (through orvex-install) and the desktop say the same true thing, in Chinese, and the refusing
// run leaves the file byte for byte as it was.
TEST_F(PackageInstallTest, ADatabaseThatCannotServeIsToldAlikeAndLeftByteForByte) {
    const std::string database = target().string() + "/Console/orvex.db";
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    orvex::ado::ConnectionPool::instance().clear();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database + suffix);
    query(database, "create table letters(line text); insert into letters values('dear sir')");
    const std::string foreign = "数据库文件" + database + "中有别的数据表, 却没有本系统的数据表: 它不是本系统的数据库, 安装程序也不会在其中"
                                "建立数据表。请把它移开或改名, 再重新运行安装程序, 它会在原处建立一个新的空数据库; 要继续使用系统数据库的"
                                "备份, 请把备份复制到" + database + "。";
    const std::string bytes = fileText(database);
    std::string output;
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
    EXPECT_NE(output.find(foreign), std::string::npos) << output;
    EXPECT_EQ(output.find("already holds"), std::string::npos) << output;
    EXPECT_EQ(fileText(database), bytes) << "the refusing run wrote to the file";
    EXPECT_EQ(logInOnce("whatever"), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{foreign});
    EXPECT_EQ(fileText(database), bytes);
    desktop_.reset();
    session_.reset();
    orvex::ado::ConnectionPool::instance().clear();

    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(database + suffix);
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    UnwritableFile readOnly(database);
    if (!readOnly.usable()) GTEST_SKIP() << readOnly.why();
    const std::string kept = fileText(database);
    const std::string told = "单机版的数据库文件" + database + "是只读的(" + readOnly.reason() + "), 系统不能在其中保存任何数据。"
                             "请让当前用户可以写这个文件(例如 chmod u+w \"" + database + "\"; 文件所在的文件系统也须可写), "
                             "再启动系统或重新运行安装程序。";
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
    EXPECT_NE(output.find(told), std::string::npos) << output;
    EXPECT_EQ(output.find("数据库服务器"), std::string::npos) << output;
    recorderClear();
    EXPECT_EQ(logInOnce("whatever"), nullptr);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{told});
    EXPECT_EQ(fileText(database), kept);
}

TEST_F(PackageInstallTest, TheNetworkEditionsTwoPartsLogInThroughTheInstalledHost) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto database = orvex::ado::ConnectionString::parse(server);
    const std::string catalog = "orvex_pkg" + std::to_string(::getpid());
    database.setValue("Initial Catalog", catalog);

    runSetup({"--edition", "Net", "--part", "server"});
    runSetup({"--edition", "Net", "--part", "client"});
    EXPECT_TRUE(fs::exists(target() / "bin/orvex-host"));
    EXPECT_TRUE(fs::exists(target() / "bin/orvex-desktop"));
    EXPECT_FALSE(fs::exists(target() / "Console/orvex.db")) << "the network edition keeps no SQLite file";
    EXPECT_EQ(strayFolders(target()), std::vector<std::string>{});
    // The steps the script cannot carry: the server's database and the client's server host.
    const std::string created = runInstalled("orvex-install", {"--database", QString::fromStdString(database.toString())});
    const std::string password = firstPassword(created);
    ASSERT_FALSE(password.empty()) << created;
    std::string address;
    const auto host = startInstalledHost(address);
    ASSERT_FALSE(address.empty()) << host->output();
    runInstalled("orvex-install", {"--remote-host", QString::fromStdString(address)});

    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts()) << host->output();
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(session_->GlobalParams().GetParam("Server").toText(), address);
    EXPECT_EQ(session_->GlobalParams().GetParam("DBType").toText(), "SQL");

    // Setting the same database up again (as every setup of the server runs it) changes nothing,
    // and the desk logged in before goes on working: a query of its session is answered, through
    // the host that confirmed the session before the run.
    const auto query = [&] {
        Tcio_sm_sql sql(address);
        std::int32_t rstno = 0;
        std::string rststr;
        orvex::Variant rstrs;
        const int result = sql.Query(session_->GlobalParams().GetData(), "select code from sm_opr", rstno, rststr, rstrs);
        return std::to_string(result) + " " + rststr;
    };
    EXPECT_EQ(query(), "1 ");
    const std::string again = runInstalled("orvex-install", {"--database", QString::fromStdString(database.toString())});
    EXPECT_NE(again.find("(没有需要补上的)"), std::string::npos) << again;
    EXPECT_EQ(query(), "1 ") << again;

    desktop_.reset();
    session_.reset();
    EXPECT_EQ(host->stop(), 0) << host->output();
    dropDatabase(database, catalog);
}

TEST_F(PackageInstallTest, TheSingleUserEditionInstalledAfterTheNetworkEditionRunsWithoutTheHost) {
    const std::string password = firstPassword(runSetup({"--edition", "Single"}));
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(setting("\\Console", "DBType"), "Access");
    // The network edition on this machine, as scripts/run --network installs it: both parts, and
    // the desktop pointed at the host.
    runSetup({"--edition", "Net", "--part", "server"});
    EXPECT_EQ(setting("\\Console", "DBType"), "") << "the host must not serve the single-user file";
    EXPECT_EQ(setting("\\Console", "DBconnStr"), "");
    runSetup({"--edition", "Net", "--part", "client"});
    runInstalled("orvex-install", {"--remote-host", "127.0.0.1:5135"});
    EXPECT_EQ(setting("\\Desktop", "RemoteHost"), "127.0.0.1:5135");

    // Back to the single-user edition: its servers run in the desktop, no host is running.
    const std::string again = runSetup({"--edition", "Single"});
    EXPECT_NE(again.find("保留数据库"), std::string::npos) << again;
    EXPECT_EQ(setting("\\Desktop", "RemoteHost"), "");
    EXPECT_EQ(setting("", "VersionType"), "single");
    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(session_->GlobalParams().GetParam("Server").toText(), "");
    EXPECT_EQ(session_->GlobalParams().GetParam("DBType").toText(), "Access");
}

// The README's switching, as scripts/run does it: the network edition, the single-user one, the
// network edition again, whose set-up gives the database's role a new password and hands it to
// orvex-install --database over the existing database. The clients' reader logs in with that
// password too, so a window's query through the host reads its rows.
TEST_F(PackageInstallTest, SwitchingBackToTheNetworkEditionWithANewPasswordKeepsTheQueriesWorking) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    PostgresOwner owner("orvex_switch");
    runSetup({"--edition", "Net", "--part", "server"});
    runSetup({"--edition", "Net", "--part", "client"});
    const std::string created =
        runInstalled("orvex-install", {"--database", QString::fromStdString(owner.connectionString())});
    const std::string password = firstPassword(created);
    ASSERT_FALSE(password.empty()) << created;
    runSetup({"--edition", "Single"});

    owner.changePassword("second7Pass");
    runSetup({"--edition", "Net", "--part", "server"});
    runSetup({"--edition", "Net", "--part", "client"});
    const std::string kept = runInstalled("orvex-install", {"--database", QString::fromStdString(owner.connectionString())});
    EXPECT_NE(kept.find("保留数据库"), std::string::npos) << kept;
    std::string address;
    const auto host = startInstalledHost(address);
    ASSERT_FALSE(address.empty()) << host->output();
    runInstalled("orvex-install", {"--remote-host", QString::fromStdString(address)});

    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts()) << host->output();
    Tcio_sm_sql sql(address);
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    ASSERT_EQ(sql.Query(session_->GlobalParams().GetData(), "select code, name from sm_opr", rstno, rststr, rstrs), 1)
        << rststr;
    ASSERT_TRUE(rstrs.isRecordset());
    EXPECT_EQ(rstrs.recordset()->recordCount(), 1);
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(host->stop(), 0) << host->output();

    // A reader the owner's password no longer opens (its password changed behind the settings'
    // back): a new host's query fails, saying first in Chinese what it means and what to do.
    PostgresOwner::adminRun("do $$ begin for seat in 1..256 loop execute format('alter role %I password %L', '" +
                            owner.name() + "_reader_' || seat, 'elsewhere5X'); end loop; end $$");
    ChildProcess again({(target() / "bin/orvex-host").string(), "--listen", "127.0.0.1:0"});
    const std::string otherPort = again.waitFor("listening on [^ ]*:([0-9]+)");
    ASSERT_FALSE(otherPort.empty()) << again.output();
    Tcio_sm_sql refused("127.0.0.1:" + otherPort);
    rststr.clear();
    EXPECT_EQ(refused.Query(session_->GlobalParams().GetData(), "select code from sm_opr", rstno, rststr, rstrs), 0);
    EXPECT_TRUE(rststr.starts_with("服务器不能以查询用户" + owner.name() + "_reader登录数据库")) << rststr;
    EXPECT_NE(rststr.find("orvex-install --database"), std::string::npos) << rststr;
    desktop_.reset();
    session_.reset();
    EXPECT_EQ(again.stop(), 0) << again.output();
}

TEST_F(PackageInstallTest, EachPartOfTheNetworkEditionFollowsTheReadmeStepsOnItsOwnMachine) {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    auto database = orvex::ado::ConnectionString::parse(server);
    const std::string catalog = "orvex_part" + std::to_string(::getpid());
    database.setValue("Initial Catalog", catalog);

    // The server machine: setup's server part, then <target>/bin/orvex-install --database and
    // <target>/bin/orvex-host, with settings of its own.
    const fs::path serverRegistry = folder() / "server-machine";
    std::string password;
    std::unique_ptr<ChildProcess> host;
    std::string address;
    onOtherMachine(serverRegistry, [&] {
        setTarget(folder() / "server part");
        runSetup({"--edition", "Net", "--part", "server"});
        const std::string created =
            runInstalled("orvex-install", {"--database", QString::fromStdString(database.toString())});
        password = firstPassword(created);
        host = startInstalledHost(address);
    });
    ASSERT_FALSE(password.empty());
    ASSERT_FALSE(address.empty()) << host->output();

    // The client machine: setup's client part, then <target>/bin/orvex-install --remote-host.
    setTarget(folder() / "client part");
    runSetup({"--edition", "Net", "--part", "client"});
    EXPECT_FALSE(fs::exists(target() / "bin/orvex-host")) << "the client part installs no server";
    EXPECT_TRUE(fs::is_directory(target() / "Desktop/Help/Orvex.chm"));
    EXPECT_EQ(strayFolders(target()), std::vector<std::string>{});
    runInstalled("orvex-install", {"--remote-host", QString::fromStdString(address)});
    ASSERT_NE(logIn(password), nullptr) << testing::PrintToString(shownTexts()) << host->output();
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_EQ(session_->GlobalParams().GetParam("Server").toText(), address);
    EXPECT_EQ(session_->GlobalParams().GetParam("DBType").toText(), "SQL");

    desktop_.reset();
    session_.reset();
    EXPECT_EQ(host->stop(), 0) << host->output();
    dropDatabase(database, catalog);
}

// scripts/run whose setup fails after it made the database and printed its password (the desktop
// shortcut cannot be written: a file stands where the desktop folder would be) hands the database
// over all the same. The user logs in with the password shown, works, renames his super user or
// deletes admin after making his own, and the same command again keeps every row (read back by
// sqlite3).
TEST_F(PackageInstallTest, ADatabaseWhosePasswordWasShownIsKeptWhateverFailedAfterIt) {
    int number = 0;
    for (const bool deleteAdmin : {false, true}) {
        SCOPED_TRACE(deleteAdmin ? "admin deleted after the user made his own super user" : "admin renamed");
        const fs::path place = fs::canonical(folder()) / ("shown" + std::to_string(++number));
        setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
        setTarget(place / "home");
        // A home of the case's own, with a file where its desktop folder would be.
        const fs::path user = place / "user";
        fs::create_directories(user);
        setenv("HOME", user.c_str(), 1);
        std::ofstream(user / "Desktop") << "a file where the desktop folder would be";
        std::string output, again;
        EXPECT_EQ(runScript({}, "", output), 1) << output;
        const std::string shown = firstPassword(output);
        ASSERT_FALSE(shown.empty()) << output;
        EXPECT_NE(output.find("无法写入快捷方式" + (user / "Desktop").string()), std::string::npos) << output;
        for (const auto& entry : fs::recursive_directory_iterator(target()))
            EXPECT_FALSE(entry.path().string().ends_with(".password-not-shown")) << entry.path();
        ASSERT_NE(logInOnce(shown), nullptr) << testing::PrintToString(shownTexts());
        logOut();

        const fs::path database = target() / "Console/orvex.db";
        query(database, deleteAdmin ? "insert into sm_opr(orderno,code,name,passwd,oprtype) values(2,'boss','老板','','超户');"
                                      "delete from sm_opr where code='admin'"
                                    : "update sm_opr set code='boss' where code='admin'");
        query(database, "insert into sm_partaker(name, creator) values('甲', 1)");
        fs::remove(user / "Desktop");
        EXPECT_EQ(runScript({}, "", again), 0) << again;
        EXPECT_EQ(again.find("重新建立"), std::string::npos) << again;
        EXPECT_EQ(firstPassword(again), "") << again;
        EXPECT_EQ(query(database, "select group_concat(code) from sm_opr; select name from sm_partaker"), "boss\n甲\n");
    }
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
    setenv("HOME", (folder() / "home").c_str(), 1);
}

// Whatever marker stands beside it, a database that holds rows is never removed or emptied by a
// run, on either edition: one whose super user the user renamed, or deleted after making his
// own, is kept as it is; one whose admin stands gets a new password, shown, the rows kept; one
// whose tables hold no row at all is made anew. The password a holder printed takes the marker
// away only from the database whose admin it opens.
TEST_F(PackageInstallTest, AMarkerNeverRemovesADatabaseThatHoldsRowsOnEitherEdition) {
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    const QString install = QString::fromStdString((target() / "bin/orvex-install").string());
    const auto holding = [&](const QStringList& arguments, const std::string& input, std::string& output) {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVEX_SETUP_HOLDS_PASSWORD", "1");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(install, arguments);
        process.write(input.data(), static_cast<qint64>(input.size()));
        process.closeWriteChannel();
        process.waitForFinished(180000);
        output = process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    struct Case {
        const char* behaviour;
        const char* work;  // what the user did in the database, before the marker's run
        const char* said;  // what the run says
        const char* operators;  // sm_opr's codes afterwards
        bool rowKept = true;
    };
    const std::vector<Case> cases{
        {"admin renamed", "update sm_opr set code='boss' where code='admin'", "它已在使用中, 保留数据库", "boss"},
        {"admin deleted after the user made his own",
         "insert into sm_opr(orderno,code,name,passwd,oprtype) values(2,'boss','老板','','超户'); delete from sm_opr where code='admin'",
         "它已在使用中, 保留数据库", "boss"},
        {"admin kept", "", "为超级用户 admin 设置新的密码, 数据库中的数据不变", "admin"},
        {"no row at all", "", "上次没有建成(它的初始密码也从未显示过): 重新建立", "admin", false},
    };
    std::vector<std::pair<std::string, std::unique_ptr<PostgresOwner>>> editions;
    editions.emplace_back("Provider=SQLite;Data Source=" + (fs::canonical(folder()) / "own.db").string(), nullptr);
    if (PostgresOwner::available()) {
        auto owner = std::make_unique<PostgresOwner>("orvex_marker");
        const std::string connection = owner->connectionString();
        editions.emplace_back(connection, std::move(owner));
    }
    // Reads through the edition's own client (sqlite3, psql): one line per row.
    const auto read = [&](const std::string& connection, bool sqlite, const std::string& sql) {
        if (sqlite) return query(orvex::ado::ConnectionString::parse(connection).value("Data Source"), sql);
        const auto parsed = orvex::ado::ConnectionString::parse(connection);
        std::string output;
        auto environment = QProcessEnvironment::systemEnvironment();
        QProcess psql;
        environment.insert("PGPASSWORD", QString::fromStdString(parsed.value("Password")));
        psql.setProcessEnvironment(environment);
        psql.start("psql", {"-XAtq", "-U", QString::fromStdString(parsed.value("User ID")), "-d",
                            QString::fromStdString(parsed.value("Initial Catalog")), "-c", QString::fromStdString(sql)});
        psql.waitForFinished(60000);
        return psql.readAll().toStdString();
    };
    for (const auto& [connection, owner] : editions) {
        const bool sqlite = owner == nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.behaviour) + (sqlite ? ", SQLite" : ", PostgreSQL"));
            std::string output;
            ASSERT_EQ(holding({"--database", QString::fromStdString(connection)}, "", output), 0) << output;
            const std::string shown = firstPassword(output);
            ASSERT_FALSE(shown.empty()) << output;
            std::vector<std::string> markers;
            for (const auto& entry : fs::recursive_directory_iterator(fs::canonical(folder())))
                if (entry.path().string().ends_with(".password-not-shown")) markers.push_back(entry.path().string());
            ASSERT_EQ(markers.size(), 1u) << testing::PrintToString(markers);
            if (std::string(c.work).empty() == false) read(connection, sqlite, c.work);
            if (c.rowKept) read(connection, sqlite, "insert into sm_partaker(name, creator) values('甲', 1)");
            else
                for (const char* table : {"sm_opr", "sm_parameter", "sm_seqno", "sm_datadic_desc", "sm_datadic"})
                    read(connection, sqlite, std::string("delete from ") + table);
            // A password that is not admin's takes no marker away.
            ASSERT_EQ(holding({"--password-shown"}, "not-" + shown + "\n", output), 0) << output;
            EXPECT_TRUE(fs::exists(markers[0]));
            ASSERT_EQ(holding({"--database", QString::fromStdString(connection)}, "", output), 0) << output;
            EXPECT_NE(output.find(c.said), std::string::npos) << output;
            EXPECT_EQ(read(connection, sqlite, sqlite ? "select group_concat(code) from sm_opr" : "select string_agg(code, ',') from sm_opr"),
                      std::string(c.operators) + "\n");
            EXPECT_EQ(read(connection, sqlite, "select count(*) from sm_partaker where name='甲'"), c.rowKept ? "1\n" : "0\n");
            // The new password, shown by its holder, takes the marker away.
            const std::string renewed = firstPassword(output);
            EXPECT_EQ(renewed.empty(), std::string(c.operators) == "boss") << output;
            if (!renewed.empty()) {
                ASSERT_EQ(holding({"--password-shown"}, renewed + "\n", output), 0) << output;
            }
            EXPECT_FALSE(fs::exists(markers[0])) << output;
            // The next case starts from a database made anew.
            if (sqlite) {
                const std::string file = orvex::ado::ConnectionString::parse(connection).value("Data Source");
                for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix);
            } else {
                orvex::ado::Connection database(connection);
                database.open();
                database.executeRaw("drop owned by current_user");
                database.close();
                orvex::ado::ConnectionPool::instance().clear();
            }
        }
    }
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set: the network edition was not tried";
}

// A single-user installation whose database was upgraded to PostgreSQL (数据库升级: the settings
// say DBType SQL and name the PostgreSQL database) installed again by the package's setup keeps
// that database and says so: the settings still name it, and the desktop logs in to it, not to
// the SQLite file as it was before the upgrade.
TEST_F(PackageInstallTest, ASingleUserReinstallAfterTheUpgradeToPostgresKeepsThatDatabase) {
    if (!PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG_ADMIN is not set";
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    PostgresOwner owner("orvex_upgraded");
    // What the upgrade leaves: the database made on the server, the settings naming it.
    std::string output;
    ASSERT_EQ(run(QString::fromStdString((target() / "bin/orvex-initdb").string()),
                  {QString::fromStdString(owner.connectionString()), "--admin-password", "Upgraded1"}, output),
              0)
        << output;
    {
        TOvRegister settings;
        settings.SetProductKey("Orvex");
        settings.Console().SetDBconnStr(owner.connectionString());
        settings.Console().SetDBType("SQL");
    }
    const std::string again = runSetup({"--edition", "Single"});
    EXPECT_NE(again.find("已升级到PostgreSQL数据库"), std::string::npos) << again;
    EXPECT_EQ(firstPassword(again), "") << again;
    ASSERT_EQ(setting("\\Console", "DBType"), "SQL");
    ASSERT_NE(setting("\\Console", "DBconnStr").find("Initial Catalog=" + owner.name()), std::string::npos)
        << setting("\\Console", "DBconnStr");
    ASSERT_NE(logInOnce("Upgraded1"), nullptr) << testing::PrintToString(shownTexts());
    logOut();
}

// An older package over a newer installation (its settings, or its database, record a newer
// version; its programs are that version's): the version is judged before any file is copied,
// the run is refused naming both versions, and every file of the installation stays as it was
// (checksums of all of them), the settings too.
TEST_F(PackageInstallTest, AnOlderPackageOverANewerInstallationCopiesNothing) {
    ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
    const fs::path database = target() / "Console/orvex.db";
    const std::string own = setting("", "CurVersion");
    ASSERT_FALSE(own.empty());
    const auto checksums = [&] {
        std::map<std::string, std::string> sums;
        for (const auto& entry : fs::recursive_directory_iterator(target())) {
            const std::string name = entry.path().string();
            if (!entry.is_regular_file() || name.ends_with("-wal") || name.ends_with("-shm")) continue;
            QFile file(QString::fromStdString(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            sums[fs::relative(entry.path(), target()).string()] = hash.result().toHex().toStdString();
        }
        return sums;
    };
    // The newer version's programs differ from this package's: a copy would replace them.
    for (const char* program : {"bin/orvex-desktop", "lib/libTessaly.so"}) {
        ASSERT_TRUE(fs::exists(target() / program)) << program;
        std::ofstream(target() / program, std::ios::app | std::ios::binary) << "newer";
    }
    struct Case {
        const char* behaviour;
        std::function<void(const char* version)> record;
    };
    const std::vector<Case> cases{
        {"the settings record a newer version",
         [](const char* version) {
             orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
             registry.openKey("software\\Orvex Information Technology\\Orvex", false);
             registry.writeString("CurVersion", version);
         }},
        {"the database records a newer version",
         [&](const char* version) { query(database, std::string("update sm_product_version set version='") + version + "'"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        c.record("99.1");
        const auto before = checksums();
        const auto settingsBefore = settingsFiles();
        std::string output;
        EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
        EXPECT_NE(output.find("已是本系统较新的99.1版, 这个安装包是较旧的" + own + "版"), std::string::npos) << output;
        EXPECT_EQ(checksums(), before) << output;
        EXPECT_EQ(settingsFiles(), settingsBefore);
        c.record(own.c_str());
    }
}

// scripts/run --network whose orvex-host cannot start (its log cannot be opened: a folder stands
// there) stops the cluster it started and still shows the password it held; the next run, the
// host mended, keeps that password (it was handed over though the database was out of reach) and
// the user logs in with it.
TEST_F(PackageInstallTest, APasswordShownByANetworkRunWhoseHostCannotStartStillLogsInAfterTheNextRun) {
    const fs::path place = fs::canonical(folder()) / "voided";
    setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
    setTarget(place / "home");
    fs::create_directories(target() / "orvex-host.log");
    std::string output, again;
    EXPECT_EQ(runScript({"--network"}, "", output), 1) << output;
    const std::string shown = firstPassword(output);
    ASSERT_FALSE(shown.empty()) << output;
    EXPECT_NE(output.find("stopped the PostgreSQL cluster this run started"), std::string::npos) << output;
    fs::remove(target() / "orvex-host.log");
    EXPECT_EQ(runScript({"--network"}, "", again), 0) << again;
    EXPECT_EQ(again.find("初始密码从未显示过"), std::string::npos) << again;
    EXPECT_EQ(firstPassword(again), "") << again;
    EXPECT_NE(logInOnce(shown), nullptr) << again;
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    logOut();
    stopScriptHost();
    // The run's own cluster (as root: the user postgres's, in a folder under its home).
    std::error_code error;
    const fs::path cluster = fs::canonical(target() / "pgdata", error);
    std::string stopped;
    const QStringList stop{"/usr/lib/postgresql/15/bin/pg_ctl", "-D", QString::fromStdString(cluster.string()), "-m",
                           "immediate", "-w", "stop"};
    if (::geteuid() == 0) run("runuser", QStringList{"-u", "postgres", "--"} + stop, stopped);
    else run(stop.front(), stop.mid(1), stopped);
    if (!cluster.empty() && !cluster.string().starts_with(folder().string())) fs::remove_all(cluster, error);
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
}

// A run whose desktop shortcut cannot be written once its settings are in place (a file stands
// where the desktop folder would be) says exactly what it left, a first installation and one into
// another folder alike: the settings name the new installation and its database, the menu entry
// starts its program, the desktop shortcut is not there; each read back against the last line.
TEST_F(PackageInstallTest, ARunThatFailsAfterItsSettingsSaysExactlyWhatItLeft) {
    int number = 0;
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "into another folder" : "a first installation");
        const fs::path place = fs::canonical(folder()) / ("left" + std::to_string(++number));
        setenv("ORVEX_REGISTRY", (place / "settings").c_str(), 1);
        // A home of the case's own: its menu and desktop hold no other case's shortcuts.
        const fs::path home = place / "home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        if (another) {
            setTarget(place / "first");
            ASSERT_FALSE(firstPassword(runSetup({"--edition", "Single"})).empty());
        }
        const fs::path desktopFolder = home / "Desktop";
        fs::remove_all(desktopFolder);
        std::ofstream(desktopFolder) << "a file where the desktop folder would be";
        setTarget(place / "second");
        std::string output;
        EXPECT_EQ(runSetup({"--edition", "Single"}, output), 1) << output;
        const fs::path menu = home / ".local/share/applications/澄岳ERP/澄岳ERP.desktop";
        const std::string database = (target() / "Console/orvex.db").string();
        EXPECT_NE(output.find("setup: 安装程序已写入新的设置: 系统现在是安装在" + target().string() + "/的那一套, 使用数据库" + database +
                              "。已建立快捷方式" + menu.string() + "。没有建立快捷方式" + (desktopFolder / "澄岳ERP.desktop").string() +
                              "。\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("没有改变"), std::string::npos) << output;
        EXPECT_EQ(output.find("没有写入任何设置"), std::string::npos) << output;
        EXPECT_EQ(setting("\\Console", "InstallPath"), target().string() + "/");
        EXPECT_EQ(setting("\\Console", "DBconnStr"), "Provider=SQLite;Data Source=" + database);
        EXPECT_NE(fileText(menu).find((target() / "bin/orvex-desktop").string()), std::string::npos) << fileText(menu);
        EXPECT_TRUE(fs::is_regular_file(desktopFolder));
        EXPECT_FALSE(firstPassword(output).empty()) << output;
        fs::remove(desktopFolder);
    }
    setenv("ORVEX_REGISTRY", folder().c_str(), 1);
    setenv("HOME", (folder() / "home").c_str(), 1);
}

// A first installation stopped after it made its database (the marker of its unshown password
// stands), then the user's own backup put in the database's place (his rows, his super user
// instead of admin), then setup again: the backup is the database, every row kept (read back by
// sqlite3), and nothing more is said of a password.
TEST_F(PackageInstallTest, ARestoredBackupInPlaceOfAStoppedRunsDatabaseIsKept) {
    std::string output;
    setenv("ORVEX_SETUP_STOP_AT", "database", 1);
    EXPECT_EQ(runSetup({"--edition", "Single"}, output), -1) << output;
    unsetenv("ORVEX_SETUP_STOP_AT");
    const fs::path database = target() / "Console/orvex.db";
    ASSERT_TRUE(fs::exists(database.string() + ".password-not-shown"));
    const fs::path backup = folder() / "backup.db";
    EXPECT_EQ(run(QString::fromStdString((target() / "bin/orvex-initdb").string()),
                  {QString::fromStdString("Provider=SQLite;Data Source=" + backup.string()), "--admin-password", "his"}, output),
              0)
        << output;
    query(backup, "update sm_opr set code='boss' where code='admin'; insert into sm_partaker(name, creator) values('甲', 1)");
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(database.string() + suffix);
    fs::copy_file(backup, database, fs::copy_options::overwrite_existing);

    const std::string again = runSetup({"--edition", "Single"});
    EXPECT_NE(again.find("它已在使用中, 保留数据库和其中的数据表与用户"), std::string::npos) << again;
    EXPECT_EQ(firstPassword(again), "") << again;
    EXPECT_EQ(query(database, "select group_concat(code) from sm_opr; select name from sm_partaker"), "boss\n甲\n");
    EXPECT_FALSE(fs::exists(database.string() + ".password-not-shown"));
}

// Two runs into one installation folder from two settings folders at once: the second is
// refused, says why and makes no database of its own, and the first one's password logs in. A
// temporary copy of the record that a killed run left in the folder goes with the next run.
TEST_F(PackageInstallTest, TwoRunsIntoOneFolderFromTwoSettingsFoldersAreOneAfterTheOther) {
    fs::create_directories(target());
    std::ofstream(target() / "Uninstall.txt.Ab12Cd") << "a killed run's half-written record";
    QProcess first;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVEX_SETUP_PAUSE_AT", "commands");
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QString(ORVEX_PACKAGE_DIR) + "/setup", {"--unattended", "--edition", "Single", "--target",
                                                         QString::fromStdString(target().string())});
    ASSERT_TRUE(first.waitForStarted());
    const auto held = [&] {
        const std::string stat = fileText("/proc/" + std::to_string(first.processId()) + "/stat");
        const std::size_t end = stat.rfind(')');
        return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'T';
    };
    for (int i = 0; i < 3600 && !held() && first.state() == QProcess::Running; ++i) QTest::qWait(50);
    ASSERT_TRUE(held()) << first.readAll().toStdString();
    EXPECT_FALSE(fs::exists(target() / "Uninstall.txt.Ab12Cd"));

    std::string refused;
    onOtherMachine(folder() / "other-settings", [&] { EXPECT_EQ(runSetup({"--edition", "Single"}, refused), 1); });
    EXPECT_NE(refused.find("另一个安装程序正在安装到" + target().string() + "/"), std::string::npos) << refused;
    EXPECT_EQ(firstPassword(refused), "") << refused;
    EXPECT_EQ(refused.find("orvex-initdb"), std::string::npos) << refused;

    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(180000));
    const std::string output = first.readAll().toStdString();
    EXPECT_EQ(first.exitCode(), 0) << output;
    ASSERT_NE(logIn(firstPassword(output)), nullptr) << output << testing::PrintToString(shownTexts());
}
