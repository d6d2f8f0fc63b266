// The desktop as its user meets it on a real X server (xcb under Xvfb; clicks and keys by xdotool
// through XTest, message boxes shown by the program's own box and answered by a click on 确定), on
// the single-user edition (SQLite in this process) and the network edition (PostgreSQL through
// orvex-host): the lock opens with a password with blanks at its ends, set by 修改密码 or typed at
// the login; after a refused password the login dialog takes what is typed next as the password,
// and the settings keep the name; a grant the server refuses leaves the rights tree as stored;
// 退出 ends the session on the server.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "client/calls/cio_sm_opr.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/desktop/desktop.h"
#include "client/desktop/lockscreen_frm.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/startup.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "shared/password_hash.h"
#include "tests/client/windows/x_window_fixture.h"

namespace {

using Shown = orvex::ui::RecordingUiService::Shown;

class XDesktop : public XWindowTest {
protected:
    void SetUp() override {
        XWindowTest::SetUp();
        if (IsSkipped()) return;
        // Each message is shown in the program's own box, and 确定 is clicked there with the X
        // server's mouse; the recorder keeps its text.
        recorder->onShown([](const Shown& shown) {
            QTimer::singleShot(300, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    xClick(box->buttons().first());
            });
            if (shown.isDialog) QtUiService().messageDialog(shown.text, shown.kind, shown.buttons);
            else QtUiService().messageBox(shown.caption, shown.text, shown.flags);
        });
    }
    void TearDown() override {
        if (recorder) recorder->onShown(nullptr);
        desktop_.reset();
        XWindowTest::TearDown();
    }

    // The desktop of the fixture's session, shown as after the login.
    Tfrm_DeskTop& showDesktop() {
        desktop_ = std::make_unique<Tfrm_DeskTop>(*session);
        desktop_->show();
        desktop_->InitAfterLogin();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(desktop_.get()));
        return *desktop_;
    }
    QToolButton* toolButton(const char* name) const {
        return desktop_->findChild<QToolButton*>(QString::fromLatin1(name));
    }

    // Runs the action on each new login dialog as soon as it is the active modal window; its
    // number counts from 1. Active while the returned timer lives.
    static std::unique_ptr<QTimer> onEachLoginDialog(std::function<void(Tfrm_login*, int)> action) {
        auto watch = std::make_unique<QTimer>();
        watch->setInterval(20);
        auto count = std::make_shared<int>(0);
        QObject::connect(watch.get(), &QTimer::timeout, [action, count] {
            auto* dialog = qobject_cast<Tfrm_login*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("orvexTestSeen").toBool() || !dialog->isActiveWindow()) return;
            dialog->setProperty("orvexTestSeen", true);
            action(dialog, ++*count);
        });
        watch->start();
        return watch;
    }

    // Locks with 锁定 and types each of the attempts into the lock, each ended by Enter; true when
    // the lock was gone after the last one.
    bool lockAndType(const std::vector<std::string>& attempts) {
        bool unlocked = false;
        whenModal<Tfrm_lockscreen>([&](Tfrm_lockscreen* lock) {
            for (const std::string& attempt : attempts) {
                // The lock gives its edit the focus, after a refusal too; the click gives the X
                // server's keyboard to the window, which a window manager would do on its own.
                EXPECT_EQ(lock->focusWidget(), lock->edt_password);
                xClick(lock->edt_password);
                xKeys({"ctrl+a"});
                xType(attempt);
                EXPECT_EQ(lock->edt_password->text().toStdString(), attempt);
                xKeys({"Return"});
            }
            unlocked = !lock->isVisible();
            // Not left locked when the test fails: the refusals are passed by.
            if (!unlocked) lock->done(QDialog::Rejected);
        });
        xClick(toolButton("sb_Rest"));
        return unlocked;
    }

    // Until no modal window is open any more (at most 10 s): a click's box has been answered.
    static void settle() {
        for (int i = 0; i < 500 && QApplication::activeModalWidget(); ++i) QTest::qWait(20);
        QApplication::processEvents();
    }

    void setStoredPassword(const std::string& password) {
        run("update sm_opr set passwd = :H_passwd where code = 'admin'",
            {{"H_passwd", orvex::Variant(orvex::hashPassword(TMystery().ScramblePassword(password)))}});
    }

    std::unique_ptr<Tfrm_DeskTop> desktop_;
};

INSTANTIATE_TEST_SUITE_P(Backends, XDesktop, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

}  // namespace

// A password that 修改密码 set with a blank after it, or that the login took with blanks at both
// ends, opens the lock typed as it is, and only so: without its blanks it is refused.
TEST_P(XDesktop, TheLockOpensWithAPasswordWithBlanksAtItsEndsAsTheLoginTakesIt) {
    // Set by 修改密码, typed with the X server's keys.
    showDesktop();
    whenModal<Tchgpw_frm>([](Tchgpw_frm* dialog) {
        xClick(dialog->edt_oldps);
        xType(kAdminPassword);
        xClick(dialog->edt_newps);
        xType("Pw2 ");
        xClick(dialog->edt_Renewps);
        xType("Pw2 ");
        xClick(dialog->btn_ok);
    });
    xClick(toolButton("sb_key"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"密码修改成功"});
    recorder->clear();
    EXPECT_TRUE(lockAndType({"Pw2", "Pw2 "}));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"密码错误!"});
    screenPicture("lock-opened-with-a-blank-after-the-password");

    // Typed at the login into the real login dialog, blanks at both ends.
    desktop_.reset();
    setStoredPassword(" Sp-Pw 1 ");
    recorder->clear();
    newSession();
    const auto login = onEachLoginDialog([](Tfrm_login* dialog, int number) {
        if (number > 1) {
            dialog->reject();
            return;
        }
        xClick(dialog->edt_password);
        xType(" Sp-Pw 1 ");
        xClick(dialog->btn_Ok);
    });
    desktop_ = StartUp(*session);
    ASSERT_NE(desktop_, nullptr) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    EXPECT_TRUE(lockAndType({"Sp-Pw 1", " Sp-Pw 1", " Sp-Pw 1 "}));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"密码错误!", "密码错误!"}));
}

// After a wrong password and 确定 on the refusal, the dialog is back with the name and host as last
// saved and the focus in 口令, empty: what is typed next is the password, the name stays, and the
// settings keep the name as the next start shows it.
TEST_P(XDesktop, AfterARefusedPasswordWhatIsTypedNextIsThePasswordAndTheNameIsKept) {
    const std::string host = session->Register().Desktop().GetRemoteHost();
    newSession();
    struct Seen {
        std::string focus, name, password, server;
    };
    std::vector<Seen> seen;
    const auto login = onEachLoginDialog([&](Tfrm_login* dialog, int number) {
        if (number == 1) {
            xClick(dialog->edt_password);
            xType("wrong-pw");
            xClick(dialog->btn_Ok);
            return;
        }
        if (number > 2) {
            dialog->reject();
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        seen.push_back({focus ? focus->objectName().toStdString() : "", dialog->GetLoginName(),
                        dialog->GetPassword(), dialog->GetServer()});
        xType("abc");
        seen.push_back({"", dialog->GetLoginName(), dialog->GetPassword(), dialog->GetServer()});
        screenPicture("login-after-a-refused-password-abc-typed");
        xKeys({"ctrl+a"});
        xType(kAdminPassword);
        xClick(dialog->btn_Ok);
    });
    desktop_ = StartUp(*session);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].focus, "edt_password");
    EXPECT_EQ(seen[0].name, "admin");
    EXPECT_EQ(seen[0].password, "");
    EXPECT_EQ(seen[0].server, host);
    EXPECT_EQ(seen[1].name, "admin") << "typed into 用户名";
    EXPECT_EQ(seen[1].password, "abc");
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"用户密码输入错误！"});
    ASSERT_NE(desktop_, nullptr);
    EXPECT_EQ(session->GlobalParams().GetParam("LoginName").toText(), "admin");
    // The settings as the next start reads them.
    TOvRegister settings;
    settings.SetProductKey(kProduct);
    settings.LoadDesktopSettings();
    EXPECT_EQ(settings.Desktop().GetLoginName(), "admin");
}

// The keys by which a password could reach 用户名, typed on the real login dialog with the focus in
// 口令 and "admin" preset: Backspace past the start of the password and Ctrl+A with Backspace keep
// the focus in 口令; a text the server refuses as a name (a password typed after Shift+Tab, a
// mistyped name) is neither shown again nor kept, and the next dialog starts in 用户名, so the
// corrected name lands there. The settings read back hold only names the server accepted.
TEST_P(XDesktop, NoRouteOfKeysPutsThePasswordWhereItIsShownOrKept) {
    addServerOperator("zhang", "张三", "Zh-Pw 3");
    // The field with the focus, the name and the password.
    using Seen = std::tuple<std::string, std::string, std::string>;
    const auto seenIn = [](Tfrm_login* dialog) {
        QWidget* focus = QApplication::focusWidget();
        return Seen{focus ? focus->objectName().toStdString() : "", dialog->GetLoginName(), dialog->GetPassword()};
    };
    struct Route {
        const char* what;
        // The keys of each dialog in turn; each gets the dialog's state at its start and after the
        // keys that ended in it before Alt+O.
        std::vector<std::function<void()>> dialogs;
        std::vector<Seen> seen;  // at the start of each dialog, then after its keys
        std::vector<std::string> refusals;
        std::string loggedInAs;
    };
    const std::vector<Route> routes = {
        {"Backspace once more than the password has characters",
         {[] {
             xType("Wrong1");
             xKeys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
             xType(kAdminPassword);
         }},
         {{"edt_password", "admin", ""}, {"edt_password", "admin", kAdminPassword}},
         {},
         "admin"},
        {"Ctrl+A, Backspace and Backspace in the empty field",
         {[] {
             xType("Wrong1");
             xKeys({"ctrl+a", "BackSpace", "BackSpace", "ctrl+Up"});
             xType(kAdminPassword);
         }},
         {{"edt_password", "admin", ""}, {"edt_password", "admin", kAdminPassword}},
         {},
         "admin"},
        {"Shift+Tab, then the password typed over the name",
         {[] {
              xKeys({"shift+Tab"});
              xType("Secret-9");
          },
          [] {
              xKeys({"Tab"});
              xType(kAdminPassword);
          }},
         {{"edt_password", "admin", ""},
          {"edt_name", "Secret-9", ""},
          {"edt_name", "admin", ""},
          {"edt_password", "admin", kAdminPassword}},
         {"用户名输入错误！"},
         "admin"},
        {"a mistyped name refused, then the corrected one",
         {[] {
              xKeys({"shift+Tab"});
              xType("zhnag");
              xKeys({"Tab"});
              xType("Zh-Pw 3");
          },
          [] {
              xType("zhang");
              xKeys({"Tab"});
              xType("Zh-Pw 3");
          }},
         {{"edt_password", "admin", ""},
          {"edt_password", "zhnag", "Zh-Pw 3"},
          {"edt_name", "admin", ""},
          {"edt_password", "zhang", "Zh-Pw 3"}},
         {"用户名输入错误！"},
         "zhang"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        desktop_.reset();
        recorder->clear();
        TOvRegister preset;
        preset.SetProductKey(kProduct);
        preset.Desktop().SetLoginName("admin");
        newSession();
        std::vector<Seen> seen;
        const auto login = onEachLoginDialog([&](Tfrm_login* dialog, int number) {
            seen.push_back(seenIn(dialog));
            if (number > static_cast<int>(route.dialogs.size())) {
                dialog->reject();
                return;
            }
            route.dialogs[number - 1]();
            seen.push_back(seenIn(dialog));
            screenPicture(std::string("login-keys-") + std::to_string(&route - routes.data()) + "-dialog-" +
                          std::to_string(number));
            xKeys({"alt+o"});
        });
        desktop_ = StartUp(*session);
        EXPECT_EQ(seen, route.seen) << testing::PrintToString(shownTexts());
        EXPECT_EQ(shownTexts(), route.refusals);
        ASSERT_NE(desktop_, nullptr);
        EXPECT_EQ(session->GlobalParams().GetParam("LoginName").toText(), route.loggedInAs);
        // The settings as the next start reads them, and as the database's tool reads the session.
        TOvRegister settings;
        settings.SetProductKey(kProduct);
        settings.LoadDesktopSettings();
        EXPECT_EQ(settings.Desktop().GetLoginName(), route.loggedInAs);
    }
}

// The administrator who opened 张三's rights is no super user any more when he ticks or unticks a
// node: the server refuses the first call with one message, the walk goes no further, and after
// 确定 the tree shows 张三's rights as stored, read again.
TEST_P(XDesktop, ARefusedGrantOrRevokeLeavesTheRightsTreeAsStored) {
    //   系统管理
    //   档案管理 ── 借阅
    //           └─ 归还  (granted before the window opened, so opening it stores 档案管理 too)
    run("insert into sm_subsystem(orderno,pid,name) values(1,0,'系统管理')");
    run("insert into sm_subsystem(orderno,pid,name) values(2,0,'档案管理')");
    const orvex::Variant archive = rows("select rid from sm_subsystem where name='档案管理'")->value("rid");
    run("insert into sm_subsystem(orderno,pid,name) values(3,:H_pid,'借阅')", {{"H_pid", archive}});
    run("insert into sm_subsystem(orderno,pid,name) values(4,:H_pid,'归还')", {{"H_pid", archive}});
    const orvex::Variant clerk(addServerOperator("zhang", "张三", "pw"));
    run("insert into sm_opr_subsystem(orderno,opr,subsystemid) values(1,:H_opr,(select rid from sm_subsystem where "
        "name='归还'))",
        {{"H_opr", clerk}});
    const auto stored = [&] {
        std::set<std::string> names;
        auto found = rows("select s.name from sm_opr_subsystem r join sm_subsystem s on s.rid=r.subsystemid "
                          "where r.opr=:H_opr",
                          {{"H_opr", clerk}});
        for (std::size_t i = 0; i < found->recordCount(); ++i) names.insert(found->cell(i, 0).toText());
        return names;
    };

    Tfrm_sm_opr_subsystem_mtn window;
    window.SetGlobalParamstr(global());
    window.SetOpr(clerk.toInt32());
    ASSERT_TRUE(window.InitForm());
    ASSERT_NO_FATAL_FAILURE(bringUp(&window));
    TOvCheckBoxTreeView& tree = *window.tree_subsystem;
    const auto checked = [&] {
        std::set<std::string> names;
        for (int i = 0; i < tree.NodeCount(); ++i)
            if (tree.GetChecked(i) == 2) names.insert(tree.NodeAt(i)->Text().toStdString());
        return names;
    };
    const std::set<std::string> before{"档案管理", "归还"};
    ASSERT_EQ(stored(), before);
    ASSERT_EQ(checked(), before);

    run("update sm_opr set oprtype='操作员' where code='admin'");
    for (const char* name : {"借阅", "系统管理", "档案管理"}) {
        SCOPED_TRACE(name);
        recorder->clear();
        TOvTreeNode* node = nullptr;
        for (int i = 0; i < tree.NodeCount(); ++i)
            if (tree.NodeAt(i)->Text() == QString::fromUtf8(name)) node = tree.NodeAt(i);
        ASSERT_NE(node, nullptr);
        const QPoint at = tree.viewport()->mapToGlobal(tree.StateRect(node).center());
        ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
        QTest::qWait(250);
        settle();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"只有系统超级用户才能执行此操作"});
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(checked(), before);
    }
    screenPicture("rights-tree-as-stored-after-a-refused-grant");
}

// 退出 closes the desktop, and the program's end logs the operator out: the server holds no session
// any more (read by the database's own client), and the token the desktop had is refused.
TEST_P(XDesktop, ExitEndsTheSessionOnTheServer) {
    ASSERT_EQ(toolAnswer("select count(*) from sm_session"), "1");
    showDesktop();
    TOvParameters global;
    global.SetData(session->GlobalParams().GetData());
    ASSERT_FALSE(global.GetParam("Session").toText().empty());
    xClick(toolButton("sb_exit"));
    EXPECT_FALSE(desktop_->isVisible());
    // What the program does once its main window has closed.
    desktop_.reset();
    session.reset();
    EXPECT_EQ(toolAnswer("select count(*) from sm_session"), "0");
    Tcio_sm_opr other(global.GetParam("Server").toText());
    TOvParameters change;
    change.SetParam("oldpasswd", orvex::Variant(TMystery().ScramblePassword(kAdminPassword)));
    change.SetParam("newpasswd", orvex::Variant(TMystery().ScramblePassword("new")));
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
    EXPECT_THROW(other.ChgPasswd(global.GetData(), change.GetData(), rstno, rststr, rstrs), orvex::client::SessionEnded);
}
