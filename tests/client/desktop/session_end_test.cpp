// The desktop program itself (orvex-desktop) on an X server of the test's own (Xvfb), logged in by
// the X server's keys (xdotool) on the single-user edition (SQLite in its process) and the network
// edition (PostgreSQL through orvex-host), then ended as the system ends it: SIGTERM, SIGHUP, or
// its X server killed. Each time the operator's session is gone from sm_session, read back from
// the database, as after 退出.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "tests/client/desktop/desktop_fixture.h"

namespace {

enum class Edition { SingleUser, NetworkThroughHost };
enum class Ending { Sigterm, Sighup, XServerKilled };

struct EndCase {
    Edition edition;
    Ending ending;
};

// Found by GoogleTest's printer next to the type.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << (c.edition == Edition::SingleUser ? "single-user, " : "network, ")
         << (c.ending == Ending::Sigterm ? "SIGTERM" : c.ending == Ending::Sighup ? "SIGHUP" : "X server killed");
}

std::string caseName(const testing::TestParamInfo<EndCase>& info) {
    const char* edition = info.param.edition == Edition::SingleUser ? "SQLite" : "PostgresHost";
    const char* ending = info.param.ending == Ending::Sigterm   ? "SIGTERM"
                         : info.param.ending == Ending::Sighup  ? "SIGHUP"
                                                                : "XServerKilled";
    return std::string(edition) + "_" + ending;
}

class SessionEndTest : public DesktopTest, public testing::WithParamInterface<EndCase> {
protected:
    void TearDown() override {
        desktop_.reset();
        xServer_.reset();
        if (host_) host_->stop();
        host_.reset();
        DesktopTest::TearDown();
    }

    // The database the desktop's servers use: the fixture's SQLite file, or a new PostgreSQL
    // database served by orvex-host with this machine its client. False when PostgreSQL is missing.
    bool prepareEdition() {
        if (GetParam().edition == Edition::SingleUser) {
            database_ = connectionString();
            return true;
        }
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (server == nullptr || *server == '\0') return false;
        auto pg = orvex::ado::ConnectionString::parse(server);
        pg.setValue("Initial Catalog", "orvex_end" + std::to_string(::getpid()) + "_" + caseName({GetParam(), 0}));
        database_ = pg.toString();
        createDatabase(database_);
        host_ = startHost(database_);
        becomeClientOf(host_->address());
        return true;
    }

    std::string sessions() {
        orvex::ado::Connection connection(database_);
        connection.open();
        return connection.query("select count(*) from sm_session")->cell(0, 0).toText();
    }
    bool waitForSessions(const std::string& count) {
        for (int i = 0; i < 600; ++i) {
            if (sessions() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Xvfb on a display number it chooses itself.
    void startXServer() {
        xServer_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        const std::string number = xServer_->waitFor("^([0-9]+)$");
        ASSERT_FALSE(number.empty()) << xServer_->output();
        display_ = ":" + number;
    }
    // Runs xdotool on the test's X server and waits for its end; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + display_, "xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ChildProcess tool(argv);
        return tool.stopWithin(std::chrono::seconds(60), 0) == 0;
    }

    // orvex-desktop copied beside the installation's ini file, where it looks for it, started on
    // the test's X server, and logged in as admin by the keys typed into its login dialog.
    void startDesktopLoggedIn() {
        const std::filesystem::path built(ORVEX_DESKTOP_PROGRAM);
        const std::filesystem::path program = programFolder() / "orvex-desktop";
        std::filesystem::copy_file(built, program, std::filesystem::copy_options::overwrite_existing);
        // Its libraries are found beside its folder, as in the build and the installation.
        if (!std::filesystem::exists(programFolder().parent_path() / "lib"))
            std::filesystem::create_directory_symlink(built.parent_path().parent_path() / "lib",
                                                      programFolder().parent_path() / "lib");
        desktop_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/env", "DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8", program.string()});
        // The dialog opens with "admin" preset and the focus in 口令.
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "用户登录", "windowfocus", "--sync"}))
            << desktop_->output();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(xdotool({"type", "--delay", "30", kAdminPassword}));
        ASSERT_TRUE(xdotool({"key", "alt+o"}));
        ASSERT_TRUE(waitForSessions("1")) << desktop_->output();
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "澄岳", "getwindowname"}))
            << desktop_->output();
    }

    std::string database_;
    std::string display_;
    std::unique_ptr<HostProcess> host_;
    std::unique_ptr<ChildProcess> xServer_;
    std::unique_ptr<ChildProcess> desktop_;
};

INSTANTIATE_TEST_SUITE_P(
    Endings, SessionEndTest,
    testing::Values(EndCase{Edition::SingleUser, Ending::Sigterm}, EndCase{Edition::SingleUser, Ending::Sighup},
                    EndCase{Edition::SingleUser, Ending::XServerKilled},
                    EndCase{Edition::NetworkThroughHost, Ending::Sigterm},
                    EndCase{Edition::NetworkThroughHost, Ending::Sighup},
                    EndCase{Edition::NetworkThroughHost, Ending::XServerKilled}),
    caseName);

}  // namespace

TEST_P(SessionEndTest, TheSessionEndsWhenTheSystemEndsTheDesktop) {
    if (!prepareEdition()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    ASSERT_NO_FATAL_FAILURE(startXServer());
    ASSERT_NO_FATAL_FAILURE(startDesktopLoggedIn());
    switch (GetParam().ending) {
        case Ending::Sigterm: desktop_->signal(SIGTERM); break;
        case Ending::Sighup: desktop_->signal(SIGHUP); break;
        case Ending::XServerKilled: xServer_->stop(SIGKILL); break;
    }
    const int status = desktop_->stopWithin(std::chrono::seconds(60), 0);
    EXPECT_NE(status, -1) << "the desktop did not end: " << desktop_->output();
    EXPECT_EQ(sessions(), "0") << "exit status " << status << ": " << desktop_->output();
}
