// The desktop main window on a logged-in session: its controls, the caption and status bar, the
// rights of each kind of login, the windows opened by name, the relogin, help and support.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include "client/controls/ovedit.h"
#include "client/controls/controls_common.h"
#include "client/forms/application.h"
#include "client/forms/callpgmfrm.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/desktop/desktop.h"
#include "client/desktop/lockscreen_frm.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/startup.h"
#include "client/forms/ovform.h"
#include "platform/registry.h"
#include "shared/ovparameters.h"
#include "shared/utl_public.h"
#include "tests/client/desktop/desktop_fixture.h"

// Two kinds of maintenance window for the desktop to open by name.
class Tfrm_test_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_test_mtn(QWidget* owner = nullptr) : TOvForm(owner) { setWindowTitle(QStringLiteral("测试维护")); }
};

class Tfrm_other_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_other_mtn(QWidget* owner = nullptr) : TOvForm(owner) {}
};

namespace {

namespace ui = orvex::ui;

// The administration items: in the rows below only the super user on the server machine gets them,
// and a client part apart from its server never does.
const char* const kAdminItems[] = {"N_Right", "N_SysCtrl", "N_Parameter", "N_Seqno", "N_DBSafe"};
// Items every login gets enabled once InitAfterLogin has run, whatever the operator type or the
// machine.
const char* const kLoginItems[] = {"sb_doss", "sb_partaker", "sb_key", "sb_Rest", "N_About"};
// Items found enabled in every row of the rights tests, including before and after a relogin.
const char* const kAlwaysItems[] = {"N_Exit", "sb_exit", "N_CloseAll", "N_Help", "N_Surport", "N_Question"};

// Reads "enabled" as a generic property so one helper serves both QAction items and tool buttons;
// a missing child records a failure and reads as disabled rather than crashing.
bool isEnabled(const Tfrm_DeskTop& desktop, const char* name) {
    QObject* item = desktop.findChild<QObject*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item && item->property("enabled").toBool();
}

// Records a failure for a missing action and then returns nullptr.
QAction* action(const Tfrm_DeskTop& desktop, const char* name) {
    auto* found = desktop.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The status panels are the labels stb_state_panel0 to stb_state_panel3; a missing one records a
// failure and gives an empty string.
QString panelText(const Tfrm_DeskTop& desktop, int index) {
    auto* panel = desktop.findChild<QLabel*>(QStringLiteral("stb_state_panel%1").arg(index));
    EXPECT_NE(panel, nullptr) << index;
    return panel ? panel->text() : QString();
}

// The captions of a menu's entries in order; "-" for a separator.
std::vector<std::string> entries(const QMenu* menu) {
    // Each entry becomes "objectName caption", for example "N_Exit 退出", so one string comparison
    // checks both the name and the text.
    std::vector<std::string> texts;
    for (QAction* entry : menu->actions())
        texts.push_back(entry->isSeparator() ? "-" : entry->objectName().toStdString() + " " + entry->text().toStdString());
    return texts;
}

// Reads one key of the session's live global bag as text, so it sees changes made after a window
// opened.
std::string globalKey(TOvDeskTop& session, const char* name) { return session.GlobalParams().GetParam(name).toText(); }

// Loads serialized bag data, such as a form's global snapshot, into a fresh TOvParameters, only to
// read one key from it.
std::string paramOf(const orvex::Variant& data, const char* name) {
    TOvParameters bag;
    bag.SetData(data);
    return bag.GetParam(name).toText();
}

// Records what the desktop hands the shell, opening nothing.
class ShellRecorder {
public:
    // The recording opener reports success for every URL, so the desktop takes each one as opened;
    // the previous opener is kept and reinstalled by the destructor, which ties the recording to
    // this object's scope.
    ShellRecorder() {
        previous_ = orvex::client::InstallShellOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~ShellRecorder() { orvex::client::InstallShellOpener(previous_); }
    // The URLs handed to the shell, in call order.
    std::vector<QUrl> opened;

private:
    orvex::client::ShellOpener previous_;
};

}  // namespace

// Holds the main window in a unique_ptr so started() can replace it and TearDown can destroy it
// before the fixture's own teardown.
class DesktopWindowTest : public DesktopTest {
protected:
    // The session logged in and the main window prepared for that login, as the start-up leaves it.
    Tfrm_DeskTop& started(const std::string& loginName = "admin", const std::string& password = kAdminPassword) {
        // The previous window goes before a new login, so no window outlives the session it was
        // built on.
        desktop.reset();
        TOvDeskTop& desk = loggedIn(loginName, password);
        desktop = std::make_unique<Tfrm_DeskTop>(desk);
        desktop->show();
        // A failed InitAfterLogin fails the test, but the window is still returned, so the checks
        // that follow still run.
        EXPECT_TRUE(desktop->InitAfterLogin());
        return *desktop;
    }
    void TearDown() override {
        // The window is destroyed first, while the session it was built on still exists.
        desktop.reset();
        DesktopTest::TearDown();
    }
    // The MDI sub-windows in Qt's default creation order, so front() is the first one opened.
    QList<QMdiSubWindow*> children() const { return desktop->MdiArea()->subWindowList(); }
    // Lets closed windows go, as the message loop would.
    static void freeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<Tfrm_DeskTop> desktop;
};

TEST_F(DesktopWindowTest, OffersTheDesignedControls) {
    // Built on a session that has never logged in, so only the window's designed state is checked,
    // with no login applied.
    Tfrm_DeskTop& window = *(desktop = std::make_unique<Tfrm_DeskTop>(newSession()));
    EXPECT_EQ(window.objectName(), QStringLiteral("frm_DeskTop"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("澄岳ERP"));
    // While the window lives, the global MDI area is this window's own; the end of the test checks
    // that it is cleared on destruction.
    EXPECT_EQ(orvex::client::MainMdiArea(), window.MdiArea());

    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {
        {"sb_doss", "档案", "档案"},
        {"sb_partaker", "通讯录", "通讯录"},
        {"sb_key", "密码", "修改密码"},
        {"sb_Rest", "锁定", "临时离开时，可以锁定屏幕"},
        {"sb_exit", "退出", "退出系统"},
    };
    auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("tlb_desktop"));
    ASSERT_NE(toolBar, nullptr);
    window.show();
    // Starts at -1 so a first button at x 0 still passes; each later button must lie strictly to
    // the right of the one before.
    int left = -1;
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        auto* button = toolBar->findChild<QToolButton*>(QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(button->size(), QSize(80, 40));
        // Any style but icon-only, so the caption shows beside or below the icon.
        EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_GT(button->x(), left);  // left to right in the table's order
        left = button->x();
    }

    EXPECT_EQ(window.menuBar()->objectName(), QStringLiteral("mm_desktop"));
    const auto menu = [&](const char* name) { return window.menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); };
    ASSERT_NE(menu("M_Manage"), nullptr);
    ASSERT_NE(menu("M_Window"), nullptr);
    ASSERT_NE(menu("M_Help"), nullptr);
    EXPECT_EQ(menu("M_Manage")->title(), QStringLiteral("管理"));
    EXPECT_EQ(menu("M_Window")->title(), QStringLiteral("窗体"));
    EXPECT_EQ(menu("M_Help")->title(), QStringLiteral("帮助"));
    // The designed items of 管理 in their order; a window's item added later may stand among them.
    const std::vector<std::string> manage = entries(menu("M_Manage"));
    // Each search starts after the previous match, so the designed items must come in this order,
    // but other items may sit between them; for example, an item added after N_Seqno is skipped by
    // std::find.
    auto next = manage.begin();
    for (const char* designed : {"N_DBSafe 数据备份与还原", "N_DBChg 数据库升级", "-", "N_Right 用户权限",
                                 "N_SysCtrl 系统选项", "N_Parameter 系统参数", "N_Seqno 系统编号", "-", "N_Exit 退出"}) {
        next = std::find(next, manage.end(), designed);
        ASSERT_NE(next, manage.end()) << designed << " missing or out of order";
        ++next;
    }
    // Whatever has been added, N_Exit stays the last entry of 管理.
    EXPECT_EQ(manage.back(), "N_Exit 退出");
    EXPECT_EQ(entries(menu("M_Window")), (std::vector<std::string>{"N_CloseAll 关闭所有子窗体"}));
    EXPECT_EQ(entries(menu("M_Help")), (std::vector<std::string>{"N_Help 在线帮助", "N_Surport 支持网站",
                                                                 "N_Question 我有问题", "N_About 关于本系统"}));
    // These items show their caption as the status tip.
    for (const char* name : {"N_DBSafe", "N_Help", "N_Surport", "N_Question", "N_About"})
        EXPECT_EQ(action(window, name)->statusTip(), action(window, name)->text()) << name;

    EXPECT_EQ(window.statusBar()->objectName(), QStringLiteral("stb_state"));
    // The designed widths and opening texts of the four panels; the fourth starts empty until
    // login fills it.
    const int widths[] = {100, 150, 120, 70};
    const char* const texts[] = {"日期", "工作站", "操作员", ""};
    for (int i = 0; i < 4; ++i) {
        auto* panel = window.findChild<QLabel*>(QStringLiteral("stb_state_panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), widths[i]);
        EXPECT_EQ(panel->text(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(panel->frameStyle(), QFrame::Panel | QFrame::Sunken);
    }
    EXPECT_TRUE(window.isMaximized());

    desktop.reset();
    // Destroying the window clears the global MDI area pointer.
    EXPECT_EQ(orvex::client::MainMdiArea(), nullptr);
}

TEST_F(DesktopWindowTest, LoginSetsTheCaptionAndTheStatusBar) {
    // The default login, admin, is the super user whose name appears in panel 2.
    Tfrm_DeskTop& window = started();
    EXPECT_EQ(orvex::client::ApplicationTitle(), QStringLiteral("澄岳ERP"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("澄岳ERP"));
    // Captions stay exactly as given ("锁定", "信息"): Qt's display name, which the platform would
    // append to every window's caption ("锁定 — 澄岳ERP"), is left unset.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The server date kept in the session's global bag after login; only its length of 10
    // characters is checked.
    const std::string serverDate = globalKey(*session, "ServerDate");
    EXPECT_EQ(serverDate.size(), 10u);
    EXPECT_EQ(panelText(window, 0), QString::fromStdString("日期: " + serverDate));
    EXPECT_EQ(panelText(window, 1), QString::fromStdString("工作站: " + utl_public::GetLocalHostName()));
    EXPECT_EQ(panelText(window, 2), QStringLiteral("操作员:系统管理员"));
    // The installation kind as the fixture's settings leave it; the next test shows how it is
    // read.
    EXPECT_EQ(panelText(window, 3), QStringLiteral("【单机版】"));
    // A panel keeps at least its set width and is never narrower than its text in this font.
    const int widths[] = {100, 150, 120, 70};
    for (int i = 0; i < 4; ++i) {
        auto* panel = window.findChild<QLabel*>(QStringLiteral("stb_state_panel%1").arg(i));
        EXPECT_GE(panel->width(), widths[i]) << i;
        // The label's usable width, less its indent, must hold the whole text, so a panel grows
        // past its set width whenever its text needs more room.
        EXPECT_GE(panel->contentsRect().width() - panel->indent(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << i;
    }
}

TEST_F(DesktopWindowTest, HintsShowBesideThePanelsWithoutHidingThem) {
    Tfrm_DeskTop& window = started();
    std::vector<QString> before;
    for (int i = 0; i < 4; ++i) before.push_back(panelText(window, i));
    // The hint has a label of its own, apart from the four panels.
    auto* hint = window.findChild<QLabel*>(QStringLiteral("stb_state_hint"));
    ASSERT_NE(hint, nullptr);
    // The mouse entering a tool button, as the user moves over it: the button sends its hint.
    auto* button = window.findChild<QToolButton*>(QStringLiteral("sb_Rest"));
    // A synthetic enter event with local, scene and global positions is sent straight to the
    // button, so the real cursor is never moved.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(hint->text(), QStringLiteral("临时离开时，可以锁定屏幕"));
    for (int i = 0; i < 4; ++i) {
        auto* panel = window.findChild<QLabel*>(QStringLiteral("stb_state_panel%1").arg(i));
        EXPECT_TRUE(panel->isVisible()) << i;
        EXPECT_EQ(panel->text(), before[static_cast<std::size_t>(i)]) << i;
    }
    // The hint does not go through the status bar's temporary message, which would otherwise show
    // as currentMessage.
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    // Leaving it clears the hint.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(hint->text().isEmpty());
}

// Writes VersionType into the product key and reruns InitCaptionAndStatus without a new login;
// among these rows only "Single" gives 单机版, while NET, net, trial and an empty value all give 网络版.
TEST_F(DesktopWindowTest, InstallationKindIsReadAfreshForPanelThree) {
    Tfrm_DeskTop& window = started();
    struct Case {
        const char* versionType;
        const char* panel;
    };
    // Each row starts from the panel the row before left.
    const Case cases[] = {
        {"NET", "【网络版】"},
        {"Single", "【单机版】"},
        {"net", "【网络版】"},
        {"trial", "【网络版】"},
        {"", "【网络版】"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionType);
        orvex::Registry settings(orvex::RegistryRoot::CurrentUser);
        // If the product key cannot be opened, the loop stops here rather than checking a value
        // that was never written.
        ASSERT_TRUE(settings.openKey(session->Register().ProductPath(), false));
        settings.writeString("VersionType", c.versionType);
        // Called again directly, to show that panel 3 is read afresh each time and is not cached
        // from login.
        window.InitCaptionAndStatus();
        EXPECT_EQ(panelText(window, 3), QString::fromUtf8(c.panel));
    }
}

// The super user on the server machine gets the admin items; N_DBChg also needs DBType to be
// Access, compared without regard to case. Any other operator, or a client machine, gets neither.
TEST_F(DesktopWindowTest, RightsFollowTheLoginAndTheMachine) {
    addOperator("zhang", "张三", "操作员", "pw1");
    struct Case {
        const char* behaviour;
        const char* login;
        const char* password;
        bool serverMachine;
        const char* dbType;
        bool admin;
        bool upgrade;
    };
    const Case cases[] = {
        {"super user on the server machine, Access", "admin", kAdminPassword, true, "Access", true, true},
        {"database type without regard to case", "admin", kAdminPassword, true, "access", true, true},
        {"super user on the server machine, SQL", "admin", kAdminPassword, true, "SQL", true, false},
        {"another operator on the server machine", "zhang", "pw1", true, "Access", false, false},
        {"super user on a client machine", "admin", kAdminPassword, false, "Access", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each row logs in anew, so every row starts from its own session.
        TOvDeskTop& desk = loggedIn(c.login, c.password);
        // The in-process server reads its database from this machine's Console key, so a login
        // needs it; a client machine is what the desktop sees once the key is gone.
        if (!c.serverMachine) {
            ASSERT_TRUE(orvex::Registry(orvex::RegistryRoot::CurrentUser)
                            .deleteKey(desk.Register().ProductPath() + "\\Console"));
        }
        // Set after login but before InitAfterLogin, which reads it when it decides the rights.
        desk.GlobalParams().SetParam("DBType", orvex::Variant(c.dbType));
        Tfrm_DeskTop window(desk);
        // The result is not checked here; only the enabled states that follow matter.
        window.InitAfterLogin();
        for (const char* name : kAdminItems) EXPECT_EQ(isEnabled(window, name), c.admin) << name;
        EXPECT_EQ(isEnabled(window, "N_DBChg"), c.upgrade);
        for (const char* name : kLoginItems) EXPECT_TRUE(isEnabled(window, name)) << name;
        for (const char* name : kAlwaysItems) EXPECT_TRUE(isEnabled(window, name)) << name;
        // Rewrites the installation, including the Console key deleted above, so later logins find
        // their database again.
        if (!c.serverMachine) writeInstallation(true);
    }

    // The operator type is compared without its surrounding blanks.
    TOvDeskTop& desk = loggedIn();
    Tfrm_DeskTop window(desk);
    // Everything administrative is disabled first, so the states checked below come from
    // EnableByRights alone.
    window.DisableAdminItems();
    // " 超户 " with its blanks still counts as the super user; the "SQL" type keeps N_DBChg off.
    window.EnableByRights("SQL", " 超户 ");
    for (const char* name : kAdminItems) EXPECT_TRUE(isEnabled(window, name)) << name;
    EXPECT_FALSE(isEnabled(window, "N_DBChg"));
}

// Each control is clicked twice: while its class is unregistered, which gives an error and no
// window, and again after registration, which opens one window under the item's caption and sets
// JobName.
TEST_F(DesktopWindowTest, WindowItemsOpenTheirWindowByFormName) {
    Tfrm_DeskTop& window = started();
    struct Case {
        const char* control;
        const char* caption;
        const char* formName;
    };
    const Case cases[] = {
        {"N_Right", "用户权限", "frm_sm_opr_mtn"},
        {"N_SysCtrl", "系统选项", "frm_sm_SysCtrl_mtn"},
        {"N_Parameter", "系统参数", "frm_sm_parameter_mtn"},
        {"N_Seqno", "系统编号", "frm_sm_seqno_mtn"},
        {"sb_partaker", "通讯录", "frm_sm_partaker_mtn"},
        {"sb_doss", "档案", "frm_do_dossier_catalog_mtn"},
    };
    // As the user does: the tool button clicked, or the 管理 menu opened from the menu bar with
    // the mouse and its item clicked in the popup.
    const auto click = [&](const char* control) {
        // Tool buttons are clicked in place; any other control is taken to be an item of the 管理
        // menu.
        if (auto* button = window.findChild<QToolButton*>(QString::fromLatin1(control))) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            return;
        }
        auto* manage = window.findChild<QMenu*>(QStringLiteral("M_Manage"));
        ASSERT_NE(manage, nullptr);
        QMenuBar* bar = window.menuBar();
        // Clicks the menu's title in the bar, which opens the popup.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(manage->menuAction()).center());
        // The popup appears asynchronously; waiting until it is exposed keeps the next click from
        // landing on a menu that is not shown yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(manage)) << "the 管理 menu did not open";
        QTest::mouseClick(manage, Qt::LeftButton, {}, manage->actionGeometry(action(window, control)).center());
        EXPECT_FALSE(manage->isVisible()) << "the menu closes once its item is chosen";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The class looked up is "T" plus the form name; for example, frm_sm_opr_mtn gives
        // Tfrm_sm_opr_mtn, the name the error message carries.
        const std::string className = std::string("T") + c.formName;
        // Not registered: the platform's report of the launcher's message, and no window.
        recorder->clear();
        click(c.control);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].caption, "澄岳ERP");
        EXPECT_EQ(shown()[0].text, "没有找到" + className + "程序模块");
        EXPECT_EQ(shown()[0].flags, ui::MB_ICONERROR | ui::MB_OK);
        EXPECT_TRUE(children().isEmpty());

        // Every form name is served by the same test class; the captions checked below still
        // differ, because the desktop sets the caption.
        RegisterClass(QString::fromStdString(className), [](QWidget* owner) { return new Tfrm_test_mtn(owner); });
        click(c.control);
        ASSERT_EQ(children().size(), 1);
        EXPECT_EQ(children()[0]->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(children()[0]->widget()->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(globalKey(*session, "JobName"), c.formName);
        // Closed and freed so the next case starts with no sub-windows.
        children()[0]->close();
        freeClosed();
    }
}

// A second request for a class already open activates and restores that window and does not change
// JobName, which keeps the name of the last window actually created.
TEST_F(DesktopWindowTest, AnOpenWindowIsBroughtBackInsteadOfOpenedAgain) {
    Tfrm_DeskTop& window = started();
    RegisterClass<Tfrm_test_mtn>();
    RegisterClass<Tfrm_other_mtn>();
    window.OpenProgramWindow("测试", "frm_test_mtn");
    EXPECT_EQ(globalKey(*session, "JobName"), "frm_test_mtn");
    QPointer<QMdiSubWindow> first = children().front();
    // Minimized, so the test can see that bringing it back also restores it.
    first->showMinimized();
    window.OpenProgramWindow("其他", "frm_other_mtn");
    ASSERT_EQ(children().size(), 2);
    // The newly opened window takes the focus from the minimized one.
    EXPECT_NE(window.MdiArea()->activeSubWindow(), first);

    window.OpenProgramWindow("测试", "frm_test_mtn");
    EXPECT_EQ(children().size(), 2);
    EXPECT_EQ(window.MdiArea()->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());
    // Still the second window's form name: bringing a window back does not count as opening it.
    EXPECT_EQ(globalKey(*session, "JobName"), "frm_other_mtn");

    // The open windows are compared by class name without regard to letter case, as the launcher
    // finds classes: a name spelt otherwise brings the same window back, no second one.
    first->showMinimized();
    window.OpenProgramWindow("测试", "FRM_Test_mtn");
    EXPECT_EQ(children().size(), 2);
    EXPECT_EQ(window.MdiArea()->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(globalKey(*session, "JobName"), "frm_other_mtn");
}

// The form gets empty call parameters and a copy of the global bag taken when it opens; later
// changes to the session's bag do not reach that copy.
TEST_F(DesktopWindowTest, AWindowGetsASnapshotOfTheGlobalBagAndNoCallParameters) {
    Tfrm_DeskTop& window = started();
    RegisterClass<Tfrm_test_mtn>();
    window.OpenProgramWindow("测试", "frm_test_mtn");
    auto* form = qobject_cast<TOvForm*>(children().front()->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->CallParamstr().isEmpty());
    // The company name and operator name the fixture's login left in the global bag.
    EXPECT_EQ(paramOf(form->GlobalParamstr(), "Company"), "澄岳信息技术有限公司");
    EXPECT_EQ(paramOf(form->GlobalParamstr(), "OprName"), "系统管理员");

    session->GlobalParams().SetParam("Company", orvex::Variant("新公司"));
    // The form still holds the value from its opening, so its bag is a copy, not a view.
    EXPECT_EQ(paramOf(form->GlobalParamstr(), "Company"), "澄岳信息技术有限公司");
}

// The factory returns a plain QLabel instead of a form; the launcher reports it as not found, the
// label it made has been deleted by the time trigger returns, and no sub-window opens.
TEST_F(DesktopWindowTest, AClassThatIsNoWindowBaseIsRefused) {
    Tfrm_DeskTop& window = started();
    QPointer<QWidget> made;
    RegisterClass(QStringLiteral("Tfrm_sm_opr_mtn"), [&made](QWidget* owner) -> QWidget* {
        made = new QLabel(owner);
        return made;
    });
    recorder->clear();
    action(window, "N_Right")->trigger();
    // Gives the same message as an unregistered class.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"没有找到Tfrm_sm_opr_mtn程序模块"});
    EXPECT_TRUE(made.isNull());
    EXPECT_TRUE(children().isEmpty());
}

// The Window menu is rebuilt on aboutToShow: after N_CloseAll and a separator come the open
// windows, numbered &1, &2 in opening order, with the active one checked.
TEST_F(DesktopWindowTest, WindowMenuListsTheOpenWindows) {
    Tfrm_DeskTop& window = started();
    RegisterClass<Tfrm_test_mtn>();
    RegisterClass<Tfrm_other_mtn>();
    window.OpenProgramWindow("测试", "frm_test_mtn");
    window.OpenProgramWindow("其他", "frm_other_mtn");
    auto* menu = window.menuBar()->findChild<QMenu*>(QStringLiteral("M_Window"));
    ASSERT_NE(menu, nullptr);
    // Showing the menu twice must replace the window entries, not append them; a second pass with
    // 6 items would fail at the size check.
    for (int opened = 0; opened < 2; ++opened) {  // a second opening lists them once
        emit menu->aboutToShow();
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0]->objectName(), QStringLiteral("N_CloseAll"));
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2]->text(), QStringLiteral("&1 测试"));
        EXPECT_EQ(items[3]->text(), QStringLiteral("&2 其他"));
        EXPECT_FALSE(items[2]->isChecked());
        // The last window opened is the active one, so it carries the check.
        EXPECT_TRUE(items[3]->isChecked());
    }
    // Choosing an entry activates its window.
    menu->actions()[2]->trigger();
    EXPECT_EQ(window.MdiArea()->activeSubWindow(), children().front());

    action(window, "N_CloseAll")->trigger();
    EXPECT_TRUE(children().isEmpty());
    emit menu->aboutToShow();
    // With no windows open, the separator goes as well, leaving only N_CloseAll.
    EXPECT_EQ(menu->actions().size(), 1);
}

TEST_F(DesktopWindowTest, ReloginClosesEveryWindowAndShowsTheNewOperator) {
    Tfrm_DeskTop& window = started();
    addOperator("zhang", "张三", "操作员", "pw1");
    RegisterClass<Tfrm_test_mtn>();
    window.OpenProgramWindow("测试", "frm_test_mtn");
    QPointer<QWidget> opened = children().front()->widget();

    // A wrong password brings the dialog back; the second attempt logs another operator in.
    int dialogs = 0;
    // The inner handler is installed while the first dialog is being handled, so it serves the
    // second dialog, which the wrong password brings back.
    whenModal<Tfrm_login>([&](Tfrm_login* dialog) {
        ++dialogs;
        // Only the password is typed here; whatever the name field holds is submitted with
        // "wrong".
        type(dialog->edt_password, QStringLiteral("wrong"));
        whenModal<Tfrm_login>([&](Tfrm_login* again) {
            ++dialogs;
            // Cleared first so the field holds exactly zhang after typing.
            again->edt_name->clear();
            type(again->edt_name, QStringLiteral("zhang"));
            again->edt_password->clear();
            type(again->edt_password, QStringLiteral("pw1"));
            again->btn_Ok->click();
        });
        dialog->btn_Ok->click();
    });
    // Returns true once a login has succeeded.
    EXPECT_TRUE(window.Relogin());
    EXPECT_EQ(dialogs, 2);
    // The wrong password gives exactly one message before the dialog returns.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"用户密码输入错误！"});

    EXPECT_TRUE(children().isEmpty());
    // The relogin closes the windows at once; their deletion waits for this pass, after which the
    // QPointer is null.
    freeClosed();
    EXPECT_TRUE(opened.isNull());
    EXPECT_EQ(panelText(window, 2), QStringLiteral("操作员:张三"));
    EXPECT_EQ(globalKey(*session, "OprName"), "张三");
    // zhang is an 操作员, not a super user, so the admin items are switched off for the new login.
    for (const char* name : kAdminItems) EXPECT_FALSE(isEnabled(window, name)) << name;
}

// Cancelling returns false and changes nothing: the window stays open, and the operator and rights
// stay those of the earlier login.
TEST_F(DesktopWindowTest, ACancelledReloginKeepsTheDesktopAsItWas) {
    Tfrm_DeskTop& window = started();
    RegisterClass<Tfrm_test_mtn>();
    window.OpenProgramWindow("测试", "frm_test_mtn");
    whenModal<Tfrm_login>([](Tfrm_login* dialog) { dialog->btn_Cancel->click(); });
    EXPECT_FALSE(window.Relogin());
    EXPECT_EQ(children().size(), 1);
    EXPECT_EQ(panelText(window, 2), QStringLiteral("操作员:系统管理员"));
    EXPECT_EQ(globalKey(*session, "OprName"), "系统管理员");
    for (const char* name : kAdminItems) EXPECT_TRUE(isEnabled(window, name)) << name;
}

// With no help folder, an information dialog names the missing path and nothing reaches the shell;
// once the folder exists, its index.htm is handed over as a local file URL and no further message
// appears.
TEST_F(DesktopWindowTest, HelpOpensTheProductsPagesOrSaysTheyAreMissing) {
    Tfrm_DeskTop& window = started();
    ShellRecorder shell;
    // The installation's own pages, named as a path of this machine.
    const std::string helpFile = (folder() / "install" / "Desktop" / "Help" / "Orvex.chm").string();

    action(window, "N_Help")->trigger();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].isDialog);
    EXPECT_EQ(shown()[0].text, "找不到帮助文件" + helpFile);
    // The path in the message has no backslashes.
    EXPECT_EQ(shown()[0].text.find('\\'), std::string::npos) << shown()[0].text;
    EXPECT_EQ(shown()[0].kind, ui::DialogKind::mtInformation);
    EXPECT_EQ(shown()[0].buttons, unsigned{ui::mbOK});
    EXPECT_TRUE(shell.opened.empty());

    // The help "file" is a directory that holds the pages; the desktop opens index.htm inside it
    // without checking that the page exists, and the recorder opens nothing.
    const std::filesystem::path pages = folder() / "install" / "Desktop" / "Help" / "Orvex.chm";
    std::filesystem::create_directories(pages);
    action(window, "N_Help")->trigger();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(QString::fromStdString((pages / "index.htm").string())));
    EXPECT_EQ(shown().size(), 1u);
}

// The help pages as the installation puts them: the desktop's contents and every subsystem's
// window pages in the one folder of the help file.
void installShippedHelp(const std::filesystem::path& pages) {
    std::filesystem::create_directories(pages);
    for (const char* source : {"help", "sm/help", "do/help"})
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ORVEX_CLIENT_SOURCE) / source))
            if (entry.path().extension() == ".htm")
                std::filesystem::copy_file(entry.path(), pages / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// A link of the page a browser shows: its text, its target as written, and where that leads.
struct PageLink {
    QString text;
    QString href;
    QUrl target;
    // The middle character of the link, so a click there falls inside the link and not on its
    // edge.
    int position;  // of the link's middle in the page's text
};

// Walks every fragment of every block; anchors with an empty href are skipped, and each href is
// resolved against the browser's current source, so a relative "a.htm" becomes a file URL beside
// the current page.
std::vector<PageLink> linksOf(const QTextBrowser& browser) {
    std::vector<PageLink> links;
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.charFormat().isAnchor() || piece.charFormat().anchorHref().isEmpty()) continue;
            const QString href = piece.charFormat().anchorHref();
            links.push_back({piece.text(), href, browser.source().resolved(QUrl(href)),
                             piece.position() + piece.length() / 2});
        }
    return links;
}

// The link clicked with the mouse where the browser shows it.
void clickLink(QTextBrowser& browser, const PageLink& link) {
    QTextCursor cursor(browser.document());
    cursor.setPosition(link.position);
    browser.setTextCursor(cursor);
    browser.ensureCursorVisible();
    const QRect at = browser.cursorRect(cursor);
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at.center());
    QApplication::processEvents();
}

// 在线帮助 opens the contents, which lead to the page of every window the installation has help
// for; each link, clicked, opens its page (the page its text names), and each page leads back.
TEST_F(DesktopWindowTest, HelpContentsLeadToEveryWindowsPageAndBack) {
    Tfrm_DeskTop& window = started();
    ShellRecorder shell;
    const std::filesystem::path pages = folder() / "install" / "Desktop" / "Help" / "Orvex.chm";
    installShippedHelp(pages);
    action(window, "N_Help")->trigger();
    ASSERT_EQ(shell.opened.size(), 1u);
    // The URL the desktop handed the shell is loaded into a real browser, so the links are
    // followed as a user would follow them.
    const QUrl contents = shell.opened[0];

    QTextBrowser browser;
    browser.resize(900, 1000);
    browser.setSource(contents);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    ASSERT_EQ(browser.documentTitle(), QStringLiteral("澄岳ERP 在线帮助"));
    // A screenshot is saved only when the variable is set and not empty.
    if (const char* shots = std::getenv("ORVEX_SHOTS"); shots && *shots) {
        EXPECT_TRUE(browser.grab().save(QString::fromUtf8(shots) + QStringLiteral("/help_contents.png")));
    }

    // Each installed page other than index.htm must be the target of some local link on the
    // contents page.
    std::set<std::string> linked;
    for (const PageLink& link : linksOf(browser))
        if (link.target.isLocalFile()) linked.insert(link.target.fileName().toStdString());
    for (const auto& entry : std::filesystem::directory_iterator(pages)) {
        const std::string name = entry.path().filename().string();
        if (name != "index.htm") { EXPECT_TRUE(linked.count(name)) << name << " is in the contents"; }
    }
    const std::vector<PageLink> contentsLinks = linksOf(browser);
    for (const PageLink& link : contentsLinks) {
        // Only links to .htm pages are followed; other anchors are skipped.
        if (!link.href.endsWith(QStringLiteral(".htm"))) continue;  // a heading of the contents page
        SCOPED_TRACE(link.text.toStdString());
        EXPECT_TRUE(std::filesystem::is_regular_file(link.target.toLocalFile().toStdString())) << "the page is installed";
        // Every link starts from a freshly loaded contents page, so its recorded position is
        // valid.
        browser.setSource(contents);
        clickLink(browser, link);
        EXPECT_EQ(browser.source(), link.target) << "the click opened the page";
        // The page's title begins with the link's text, so each link opens the page it names.
        EXPECT_TRUE(browser.documentTitle().startsWith(link.text)) << browser.documentTitle().toStdString();
        const std::vector<PageLink> back = linksOf(browser);
        ASSERT_FALSE(back.empty());
        // The first link of each page leads back to the contents.
        EXPECT_EQ(back.front().target, contents) << "the page leads back to the contents";
        clickLink(browser, back.front());
        EXPECT_EQ(browser.source(), contents);
    }
}

// A client part installed on its own, its server elsewhere (a host with a folder and settings of
// its own): the machine is no server machine whatever else its Console key holds, and help opens
// the pages this client installed.
TEST_F(DesktopWindowTest, AClientPartApartFromItsServerShowsNoAdministrationItems) {
    std::unique_ptr<HostProcess> host = startHost(connectionString());
    struct Case {
        const char* behaviour;
        std::vector<std::pair<const char*, std::string>> console;  // what the Console key holds
    };
    const Case cases[] = {
        {"a support address set, as orvex-install --support-email writes it", {{"Email", "support@orvex.example"}}},
        {"a support web address set", {{"Http", "https://www.orvex.example/"}}},
        {"what a single-user installation left once the client part took its place",
         {{"InstallPath", (folder() / "install").string() + "/"}, {"Caption", "澄岳ERP"}, {"CopyRight", "(C)"}}},
        {"a database type without its connection", {{"DBType", "SQL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        becomeClientOf(host->address());
        orvex::Registry registry(orvex::RegistryRoot::CurrentUser);
        // Opened with true, unlike the read-only opening above, so the values can be written
        // whether or not the key exists.
        ASSERT_TRUE(registry.openKey(std::string("software\\Orvex Information Technology\\") + kProduct + "\\Console", true));
        for (const auto& [name, value] : c.console) registry.writeString(name, value);
        // The previous window is destroyed before the new login.
        desktop.reset();
        TOvDeskTop& desk = loggedIn();
        // The super user indeed, so the missing admin items are due to the machine alone.
        ASSERT_EQ(globalKey(desk, "OprType"), "超户");
        Tfrm_DeskTop window(desk);
        window.InitAfterLogin();
        for (const char* name : kAdminItems) EXPECT_FALSE(isEnabled(window, name)) << name;
        EXPECT_FALSE(isEnabled(window, "N_DBChg"));
        for (const char* name : kLoginItems) EXPECT_TRUE(isEnabled(window, name)) << name;
    }
}

// On a client of a separate host, help opens the index.htm in the client's own folder and shows no
// message, even though the server path differs from the client path.
TEST_F(DesktopWindowTest, AClientPartApartFromItsServerOpensItsOwnHelpPages) {
    std::unique_ptr<HostProcess> host = startHost(connectionString());
    becomeClientOf(host->address());
    // Only the client's folder holds the pages; the server's folder is another machine's.
    const std::filesystem::path pages = folder() / "install" / "Desktop" / "Help" / "Orvex.chm";
    std::filesystem::create_directories(pages);
    // A page exists only in the client's folder.
    std::ofstream(pages / "index.htm") << "<html></html>";
    Tfrm_DeskTop& window = started();
    // The server and client paths differ, so opening the client's page shows which one the desktop
    // used.
    ASSERT_NE(globalKey(*session, "SvrPath"), globalKey(*session, "ClientPath"));
    ShellRecorder shell;
    action(window, "N_Help")->trigger();
    EXPECT_TRUE(shownTexts().empty()) << testing::PrintToString(shownTexts());
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(QString::fromStdString((pages / "index.htm").string())));
}

// An opener that refuses, and a launcher script that exits with a failure, each show the single
// "failed to open" message naming the help page; a launcher that succeeds adds no message.
TEST_F(DesktopWindowTest, APageThatNoProgramOpensIsToldOnceWithWhereItIs) {
    Tfrm_DeskTop& window = started();
    const std::filesystem::path pages = folder() / "install" / "Desktop" / "Help" / "Orvex.chm";
    std::filesystem::create_directories(pages);
    const std::string index = (pages / "index.htm").string();
    session->GlobalParams().SetParam("Http", orvex::Variant("https://www.orvex.example/"));
    {
        SCOPED_TRACE("an opener that takes nothing");
        // The refusing opener is reinstalled before any assertion, so a failure here does not
        // leave it in place for later tests.
        orvex::client::ShellOpener previous = orvex::client::InstallShellOpener([](const QUrl&) { return false; });
        action(window, "N_Help")->trigger();
        action(window, "N_Surport")->trigger();
        orvex::client::InstallShellOpener(previous);
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[0].text, "打开" + index + "失败,请检查是否安装了浏览器");
        EXPECT_EQ(shown()[0].kind, ui::DialogKind::mtInformation);
        EXPECT_EQ(shown()[0].buttons, unsigned{ui::mbOK});
        // Support reports its own address in the same message form.
        EXPECT_EQ(shown()[1].text, "打开https://www.orvex.example/失败,请检查是否安装了浏览器");
    }
    // The desktop's own launcher: a stand-in xdg-open on the path that finds a browser or not,
    // and leaves a mark when it has ended.
    const std::filesystem::path bin = folder() / "fakebin";
    std::filesystem::create_directories(bin);
    const std::string path = std::getenv("PATH");
    // The script's folder goes first in PATH, so the desktop's own launcher finds this script
    // before any real one.
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    struct Case {
        const char* name;
        int exitCode;
        std::size_t messages;
    };
    // Both rows expect 3 messages in all: the two from above plus one for exit code 3, and none
    // for exit code 0, so the count stays 3.
    for (const Case& c : {Case{"no browser", 3, 3}, Case{"a browser", 0, 3}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path ended = folder() / "ended";
        std::filesystem::remove(ended);
        {
            std::ofstream script(bin / "xdg-open");
            // The script writes its first argument to the mark file and exits with the row's code.
            script << "#!/bin/sh\necho \"$1\" > '" << ended.string() << "'\nexit " << c.exitCode << "\n";
        }
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        action(window, "N_Help")->trigger();
        // Polls for the mark file for up to 500 × 10 ms, that is 5 seconds.
        for (int i = 0; i < 500 && !std::filesystem::exists(ended); ++i) QTest::qWait(10);
        ASSERT_TRUE(std::filesystem::exists(ended));
        // An extra wait so that a message reported after the script ends can still arrive before
        // the count is checked.
        QTest::qWait(300);
        EXPECT_EQ(shown().size(), c.messages);
        EXPECT_EQ(shown().back().text, "打开" + index + "失败,请检查是否安装了浏览器");
    }
    // Puts back the PATH read above.
    setenv("PATH", path.c_str(), 1);
}

// Only http and https addresses, in any letter case, reach the shell; other schemes and plain
// paths are dropped without a message, and an empty or blank address gives its own message.
TEST_F(DesktopWindowTest, SupportOpensOnlyWebAddresses) {
    Tfrm_DeskTop& window = started();
    struct Case {
        const char* http;
        bool opened;
        const char* told;  // the message shown instead, "" for none
    };
    const Case cases[] = {
        {"https://www.orvex.example/", true, ""},
        {"http://support.orvex.example/faq", true, ""},
        {"HTTPS://WWW.ORVEX.EXAMPLE/", true, ""},
        {"file:///etc/passwd", false, ""},
        {"/usr/bin/xterm", false, ""},
        {"mailto:support@orvex.example", false, ""},
        {"javascript:alert(1)", false, ""},
        {"", false, "没有设置支持网站的地址"},
        {"  ", false, "没有设置支持网站的地址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.http);
        // A fresh recorder per row, so each row counts only its own openings.
        ShellRecorder shell;
        recorder->clear();
        session->GlobalParams().SetParam("Http", orvex::Variant(c.http));
        action(window, "N_Surport")->trigger();
        EXPECT_EQ(shownTexts(), *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        ASSERT_EQ(shell.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            // The URL is handed over as parsed from the setting, with its original case.
            EXPECT_EQ(shell.opened[0], QUrl(QString::fromUtf8(c.http)));
        }
    }
}

// Cancelling keeps the session's stored password; a confirmed change stores the scrambled form of
// the new password, not the plain text.
TEST_F(DesktopWindowTest, PasswordChangeKeepsTheNewScrambledPassword) {
    Tfrm_DeskTop& window = started();
    const std::string before = session->Password();
    auto* key = window.findChild<QToolButton*>(QStringLiteral("sb_key"));
    ASSERT_NE(key, nullptr);

    whenModal<Tchgpw_frm>([](Tchgpw_frm* dialog) { dialog->btn_cancel->click(); });
    key->click();
    EXPECT_EQ(session->Password(), before);

    whenModal<Tchgpw_frm>([](Tchgpw_frm* dialog) {
        type(dialog->edt_oldps, QString::fromLatin1(kAdminPassword));
        type(dialog->edt_newps, QStringLiteral("newpass"));
        type(dialog->edt_Renewps, QStringLiteral("newpass"));
        dialog->btn_ok->click();
        // If the dialog is still open after OK, it is rejected, so the modal loop ends and the
        // test fails instead of hanging.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the password dialog did not accept the change";
            dialog->reject();
        }
    });
    key->click();
    EXPECT_EQ(session->Password(), session->Mystery().ScramblePassword("newpass"));
}

// The lock dialog unlocks with the password of the current login.
TEST_F(DesktopWindowTest, LockScreenExpectsTheSessionsPassword) {
    Tfrm_DeskTop& window = started();
    bool unlocked = false;
    whenModal<Tfrm_lockscreen>([&unlocked](Tfrm_lockscreen* lock) {
        type(lock->edt_password, QString::fromLatin1(kAdminPassword));
        lock->btn_unlock->click();
        unlocked = lock->Unlocked();
        // If the unlock failed, the dialog is closed so the modal call returns.
        if (!unlocked) lock->done(QDialog::Rejected);
    });
    window.findChild<QToolButton*>(QStringLiteral("sb_Rest"))->click();
    EXPECT_TRUE(unlocked);
}

TEST_F(DesktopWindowTest, ExitClosesTheMainWindow) {
    // Each control gets a freshly started window, because started() destroys the previous one.
    for (const char* control : {"N_Exit", "sb_exit"}) {
        Tfrm_DeskTop& window = started();
        // sb_exit is a tool button; N_Exit has none, so its action is triggered.
        if (auto* button = window.findChild<QToolButton*>(QString::fromLatin1(control)))
            button->click();
        else
            action(window, control)->trigger();
        EXPECT_FALSE(window.isVisible()) << control;
    }
}

// The windows registered at start-up that are opened only from another window, with that window.
const std::map<std::string, std::string> kOpenedFromAnotherWindow = {
    {"tfrm_sm_opr_subsystem_mtn", "用户权限 (Tfrm_sm_opr_mtn)"},
    {"tfrm_sm_glossary_desc_mtn", "a glossary edit's new-word button"},
    {"tfrm_sm_datadic_desc_mtn", "other programs, by its form name"},
};

// The program windows registered at start-up that no menu row or tool button opens and that are
// not listed above.
std::vector<std::string> unreachableWindows() {
    std::set<std::string> reached;
    for (const DesktopWindowEntry& entry : DesktopWindowEntries())
        reached.insert(QString::fromStdString("T" + entry.formName).toLower().toStdString());
    std::vector<std::string> unreachable;
    for (const QString& name : RegisteredClassNames())
        if (!reached.contains(name.toStdString()) && !kOpenedFromAnotherWindow.contains(name.toStdString()))
            unreachable.push_back(name.toStdString());
    return unreachable;
}

// What to add where so that each of the windows is opened from the desktop.
std::string whatToAdd(const std::vector<std::string>& windows) {
    std::string text;
    for (const std::string& window : windows)
        text += "\n" + window + " is opened from nothing on the desktop: add its menu row {\"N_<Name>\", \"<caption>\", \"" +
                window.substr(1) +
                "\", Offered::ToAdministrator} (or Offered::ToEveryone) to kManageWindows in client/desktop/desktop.cpp; "
                "a window only another window opens goes, with its opener, into kOpenedFromAnotherWindow in "
                "tests/client/desktop/desktop_test.cpp";
    return text;
}

// A window registered but reachable from nothing on the desktop would pass every other test.
TEST(DesktopEntries, EveryRegisteredWindowIsOpenedFromTheMenuOrTheToolBar) {
    // Starts from an empty registry so that only what RegisterProgramWindows adds is checked.
    UnregisterAllClasses();
    RegisterProgramWindows();
    const std::vector<std::string> unreachable = unreachableWindows();
    EXPECT_EQ(unreachable, std::vector<std::string>{}) << whatToAdd(unreachable);
    // An entry that is no longer registered would hide nothing but would linger in the list, so it
    // is reported.
    for (const auto& [name, opener] : kOpenedFromAnotherWindow)
        EXPECT_TRUE(IsClassRegistered(QString::fromStdString(name)))
            << name << " is no longer registered: take it out of kOpenedFromAnotherWindow in "
                       "tests/client/desktop/desktop_test.cpp";
    // The check itself: a window this test registers, which nothing opens, is found among them.
    RegisterClass(QStringLiteral("Tfrm_sm_holiday_scratch_mtn"), [](QWidget*) -> QWidget* { return nullptr; });
    const std::vector<std::string> withScratch = unreachableWindows();
    EXPECT_NE(std::find(withScratch.begin(), withScratch.end(), "tfrm_sm_holiday_scratch_mtn"), withScratch.end())
        << "the test's own window tfrm_sm_holiday_scratch_mtn, which no menu row opens, is not found: the check "
           "above would pass a window the desktop cannot open";
    // The scratch window must be the only addition, so the check does not pick up anything else.
    EXPECT_EQ(withScratch.size(), unreachable.size() + 1) << "the test's own window alone is added";
    // Clears the registrations so later tests start without them.
    UnregisterAllClasses();
}

#include "desktop_test.moc"
