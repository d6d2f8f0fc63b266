// The desktop goes on when orvex-host restarts at its address (or another host takes that address
// over): the session's and a window's client objects activate new server objects at their next
// call, once each, without a new login. A call while the host is down tells the user once, in the
// login's words.
#include <optional>
#include <regex>
#include <thread>

#include <signal.h>

#include <QPushButton>

#include "client/controls/ovedit.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/calls/cio_sm_sql.h"
#include "client/calls/cio_sm_system.h"
#include "platform/recordset.h"
#include "tests/client/desktop/desktop_fixture.h"

namespace {

// How many objects the host has activated so far, from its log.
std::size_t activations(HostProcess& host) {
    const std::string log = host.output();
    const std::regex activated("activated [^ ]+ for client");
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(log.begin(), log.end(), activated),
                                                  std::sregex_iterator()));
}

// Waits until a new object can be made at the address: the client's channel to it is back.
bool channelBack(const std::string& address) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            Tcio_sm_system probe(address);
            return true;
        } catch (const orvex::com::ComError&) {
            QTest::qWait(50);
        }
    }
    return false;
}

class HostRestartTest : public DesktopTest {};

}  // namespace

TEST_F(HostRestartTest, TheNextCallAfterTheHostRestartsWorksWithoutANewLogin) {
    std::unique_ptr<HostProcess> host = startHost(connectionString());
    const std::string address = host->address();
    becomeClientOf(address);
    TOvDeskTop& desk = loggedIn();
    // A window's client object, made before the restart.
    Tcio_sm_sql sql(address);
    const std::string lost = "连接" + address + "失败,请检查网络连接情况";

    EXPECT_EQ(host->stop(), 0) << host->output();
    Tchgpw_frm dialog(*session);
    type(dialog.edt_oldps, kAdminPassword);
    type(dialog.edt_newps, "新口令9");
    type(dialog.edt_Renewps, "新口令9");
    // The host is down: the user is told once, and the dialog stays for another try.
    dialog.btn_ok->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{lost});
    EXPECT_TRUE(dialog.NewPassword().empty());

    host = startHost(connectionString(), address);
    ASSERT_TRUE(channelBack(address));
    // The probe's own activation reaches the host's log a moment later: count from after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (activations(*host) == 0 && std::chrono::steady_clock::now() < deadline) QTest::qWait(20);
    const std::size_t before = activations(*host);
    ASSERT_EQ(before, 1u) << host->output();
    dialog.btn_ok->click();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{lost, "密码修改成功"}));
    EXPECT_EQ(dialog.NewPassword(), desk.Mystery().ScramblePassword("新口令9"));

    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    ASSERT_EQ(sql.Query(desk.GlobalParams().GetData(), "select code from sm_opr", rstno, rststr, rstrs), 1) << rststr;
    ASSERT_TRUE(rstrs.isRecordset());
    EXPECT_EQ(rstrs.recordset()->recordCount(), 1);
    // Each lost object was activated again once; later calls use it as it is. The host writes its
    // log line as it answers, so the line may reach the pipe a moment after the answer.
    const auto logged = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (activations(*host) < before + 2 && std::chrono::steady_clock::now() < logged) QTest::qWait(20);
    EXPECT_EQ(activations(*host), before + 2);
    ASSERT_EQ(sql.Query(desk.GlobalParams().GetData(), "select code from sm_opr", rstno, rststr, rstrs), 1) << rststr;
    EXPECT_EQ(activations(*host), before + 2);
    EXPECT_EQ(shownTexts().size(), 2u);

    // The session's login still stands on the new host, and the server keeps the new password.
    desk.SetPasswordText(desk.Mystery().ScramblePassword("新口令9"));
    EXPECT_TRUE(desk.LoadSystemInfo());
    EXPECT_TRUE(desk.LoginOperator());
}

TEST_F(HostRestartTest, ACallUnderWayWhenTheHostDiesFailsWithTheConnectionMessage) {
    std::unique_ptr<HostProcess> host = startHost(connectionString());
    const std::string address = host->address();
    becomeClientOf(address);
    TOvDeskTop& desk = loggedIn();
    Tcio_sm_sql sql(address);

    // The host dies while it counts. The call may have run on the server, so it is not made again
    // on a new object: the transport failure is raised in the login's words.
    std::thread killer([&host] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        host->stop(SIGKILL);
    });
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    std::optional<orvex::com::ComError> failure;
    try {
        sql.Query(desk.GlobalParams().GetData(),
                  "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) "
                  "select count(*) from c",
                  rstno, rststr, rstrs);
    } catch (const orvex::com::ComError& error) {
        failure = error;
    }
    killer.join();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), orvex::com::RPC_S_CALL_FAILED);
    EXPECT_EQ(std::string(failure->what()), "连接" + address + "失败,请检查网络连接情况");
    EXPECT_TRUE(shownTexts().empty());
}
