#include "client/desktop/desktop.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "client/calls/client_object.h"
#include "client/controls/controls_common.h"
#include "client/dbadmin/dbadmin_classes.h"
#include "client/desktop/chgpassword_frm.h"
#include "client/desktop/lockscreen_frm.h"
#include "client/desktop/ovdesktop.h"
#include "client/forms/application.h"
#include "client/forms/application_icon.h"
#include "client/forms/help_pages.h"
#include "client/forms/callpgmfrm.h"
#include "client/help/help_classes.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

struct MenuItem {
    const char* name;  // nullptr: a separator
    const char* caption;
    bool captionAsHint;
    void (Tfrm_DeskTop::*handler)();
};

// The 管理 menu above and below its maintenance windows.
const MenuItem kManageItems[] = {
    {"N_DBSafe", "数据备份与还原", true, &Tfrm_DeskTop::N_DBSafeClick},
    {"N_DBChg", "数据库升级", false, &Tfrm_DeskTop::N_DBChgClick},
};
const MenuItem kManageEndItems[] = {
    {"N_Exit", "退出", false, &Tfrm_DeskTop::N_ExitClick},
};
const MenuItem kWindowItems[] = {
    {"N_CloseAll", "关闭所有子窗体", false, &Tfrm_DeskTop::N_CloseAllClick},
};
const MenuItem kHelpItems[] = {
    {"N_Help", "在线帮助", true, &Tfrm_DeskTop::N_HelpClick},
    {"N_Surport", "支持网站", true, &Tfrm_DeskTop::N_SurportClick},
    {"N_Question", "我有问题", true, &Tfrm_DeskTop::N_QuestionClick},
    {"N_About", "关于本系统", true, &Tfrm_DeskTop::N_AboutClick},
};

// Who may open a window from the desktop.
enum class Offered {
    ToEveryone,        // every operator, once logged in
    ToAdministrator,   // the super user, on the machine that holds the database
};

// The maintenance windows of the 管理 menu, in its order between its separators. A row is all a
// window's menu item takes: the item (its name, caption and the rights it needs) and what it opens
// (the form name the launcher finds the window's class by; the caption replaces the window's own).
struct ManageWindow {
    const char* name;
    const char* caption;
    const char* formName;
    Offered offered;
};
const ManageWindow kManageWindows[] = {
    {"N_Right", "用户权限", "frm_sm_opr_mtn", Offered::ToAdministrator},
    {"N_SysCtrl", "系统选项", "frm_sm_SysCtrl_mtn", Offered::ToAdministrator},
    {"N_Parameter", "系统参数", "frm_sm_parameter_mtn", Offered::ToAdministrator},
    {"N_Seqno", "系统编号", "frm_sm_seqno_mtn", Offered::ToAdministrator},
};

struct ToolButton {
    const char* name;
    const char* caption;
    const char* hint;
    QStyle::StandardPixmap picture;
    void (Tfrm_DeskTop::*handler)();  // nullptr: the button opens the window of formName
    const char* formName;
};

const ToolButton kToolButtons[] = {
    {"sb_doss", "档案", "档案", QStyle::SP_DirIcon, nullptr, "frm_do_dossier_catalog_mtn"},
    {"sb_partaker", "通讯录", "通讯录", QStyle::SP_FileDialogContentsView, nullptr, "frm_sm_partaker_mtn"},
    {"sb_key", "密码", "修改密码", QStyle::SP_DialogApplyButton, &Tfrm_DeskTop::sb_keyClick, nullptr},
    {"sb_Rest", "锁定", "临时离开时，可以锁定屏幕", QStyle::SP_BrowserStop, &Tfrm_DeskTop::sb_RestClick, nullptr},
    {"sb_exit", "退出", "退出系统", QStyle::SP_DialogCloseButton, &Tfrm_DeskTop::sb_exitClick, nullptr},
};

// The items offered to the super user on the server machine alone (N_DBChg besides, on SQLite
// only), and those offered to every operator after the login (the tool bar's windows with the
// password, lock and about items).
std::vector<const char*> administratorItems() {
    std::vector<const char*> names{"N_DBSafe"};
    for (const ManageWindow& window : kManageWindows)
        if (window.offered == Offered::ToAdministrator) names.push_back(window.name);
    return names;
}
std::vector<const char*> loginItems() {
    std::vector<const char*> names{"sb_key", "sb_Rest", "N_About"};
    for (const ManageWindow& window : kManageWindows)
        if (window.offered == Offered::ToEveryone) names.push_back(window.name);
    for (const ToolButton& button : kToolButtons)
        if (button.formName) names.push_back(button.name);
    return names;
}

const char* const kOtherOperatorText = "已用另一操作员登录，原操作员打开的窗口已关闭";

const int kPanelWidths[4] = {100, 150, 120, 70};
const char* const kPanelTexts[4] = {"日期", "工作站", "操作员", ""};

}  // namespace

std::vector<DesktopWindowEntry> DesktopWindowEntries() {
    std::vector<DesktopWindowEntry> entries;
    for (const ManageWindow& window : kManageWindows) entries.push_back({window.name, window.caption, window.formName});
    for (const ToolButton& button : kToolButtons)
        if (button.formName) entries.push_back({button.name, button.caption, button.formName});
    return entries;
}

Tfrm_DeskTop::Tfrm_DeskTop(TOvDeskTop& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setObjectName(QStringLiteral("frm_DeskTop"));
    setWindowTitle(QStringLiteral("澄岳ERP"));
    // The windows it opens, modal or in its MDI area, show the program's icon in their frames.
    orvex::client::InstallApplicationIcon();

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdi_desktop"));
    setCentralWidget(mdiArea_);
    orvex::client::SetMainMdiArea(mdiArea_);
    // The administration and help dialogs are opened by class name like every window, made over
    // this session's settings and global bag.
    orvex::client::RegisterDbAdminClasses(session_.Register(), session_.GlobalParams());
    orvex::client::RegisterHelpClasses(session_.Register(), session_.GlobalParams());

    createMenus();
    createToolBar();
    createStatusBar();
    setWindowState(Qt::WindowMaximized);
    // A session the server ended is followed by this window's login, wherever a call found it.
    previousRenewal_ = orvex::client::InstallSessionRenewal([this] { RenewSession(); });
}

Tfrm_DeskTop::~Tfrm_DeskTop() {
    orvex::client::InstallSessionRenewal(std::move(previousRenewal_));
    if (orvex::client::MainMdiArea() == mdiArea_) orvex::client::SetMainMdiArea(nullptr);
}

void Tfrm_DeskTop::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mm_desktop"));
    const auto addItem = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    const auto addItems = [this, addItem](QMenu* menu, auto& items) {
        for (const MenuItem& item : items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = addItem(menu, item.name, item.caption);
            if (item.captionAsHint) action->setStatusTip(action->text());
            connect(action, &QAction::triggered, this, item.handler);
        }
    };
    const auto addMenu = [bar](const char* name, const char* caption) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    QMenu* manage = addMenu("M_Manage", "管理");
    addItems(manage, kManageItems);
    manage->addSeparator();
    for (const ManageWindow& window : kManageWindows) {
        QAction* action = addItem(manage, window.name, window.caption);
        connect(action, &QAction::triggered, this, [this, &window] { openWindow(window.caption, window.formName); });
    }
    manage->addSeparator();
    addItems(manage, kManageEndItems);
    windowMenu_ = addMenu("M_Window", "窗体");
    addItems(windowMenu_, kWindowItems);
    addItems(addMenu("M_Help", "帮助"), kHelpItems);
    connect(windowMenu_, &QMenu::aboutToShow, this, &Tfrm_DeskTop::rebuildWindowList);
}

void Tfrm_DeskTop::createToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tlb_desktop"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const ToolButton& item : kToolButtons) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(item.name));
        button->setText(QString::fromUtf8(item.caption));
        button->setToolTip(QString::fromUtf8(item.hint));
        button->setStatusTip(button->toolTip());
        button->setIcon(style()->standardIcon(item.picture));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFixedSize(80, 40);
        if (item.handler)
            connect(button, &QToolButton::clicked, this, item.handler);
        else
            connect(button, &QToolButton::clicked, this, [this, &item] { openWindow(item.caption, item.formName); });
        bar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, bar);
}

void Tfrm_DeskTop::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stb_state"));
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(QString::fromUtf8(kPanelTexts[i]), bar);
        panel->setObjectName(QStringLiteral("stb_state_panel%1").arg(i));
        // Each panel sunk in a frame of its own, so that neighbouring texts read apart.
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        bar->addWidget(panel);
        panels_[i] = panel;
        setPanelText(i, panel->text());
    }
    // A message of the bar itself would hide the panels while it shows; the hints have their
    // own place after them.
    hint_ = new QLabel(bar);
    hint_->setObjectName(QStringLiteral("stb_state_hint"));
    hint_->setIndent(2);
    bar->addWidget(hint_, 1);
}

bool Tfrm_DeskTop::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        if (hint_) hint_->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void Tfrm_DeskTop::setPanelText(int index, const QString& text) {
    // A panel keeps its set width, and widens when the font of this machine needs more room, so
    // that the date and the names are never cut off.
    QLabel* panel = panels_[index];
    panel->setText(text);
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() + panel->indent() + 4;
    panel->setFixedWidth(std::max(kPanelWidths[index], needed));
}

bool Tfrm_DeskTop::InitAfterLogin() {
    InitCaptionAndStatus();
    DisableAdminItems();
    EnableByRights(session_.GlobalParams().GetParam("DBType").toText(),
                   session_.GlobalParams().GetParam("OprType").toText());
    closeAllChildren();
    return true;
}

void Tfrm_DeskTop::InitCaptionAndStatus() {
    orvex::client::SetApplicationTitle(qs(session_.CaptionText()));
    setWindowTitle(orvex::client::ApplicationTitle());

    const std::string versionType = orvex::codepage::asciiLower(session_.Register().GetVersionType());
    if (versionType == "net")
        setPanelText(3, QStringLiteral("【网络版】"));
    else if (versionType == "single")
        setPanelText(3, QStringLiteral("【单机版】"));

    setPanelText(0, QStringLiteral("日期: ") + qs(session_.GlobalParams().GetParam("ServerDate").toText()));
    setPanelText(1, qs(session_.WorkstationText()));
    setPanelText(2, QStringLiteral("操作员:") + qs(session_.GlobalParams().GetParam("OprName").toText()));
}

void Tfrm_DeskTop::DisableAdminItems() {
    setItemsEnabled(administratorItems(), false);
    setItemsEnabled(loginItems(), false);
}

void Tfrm_DeskTop::EnableByRights(const std::string& DBType, const std::string& OprType) {
    const bool administrator = session_.Register().Console().HoldsServerDatabase() &&
                               utl_public::VarToTrimmedText(OprType) == "超户";
    setItemsEnabled(administratorItems(), administrator);
    // The upgrade moves an SQLite database; a PostgreSQL one has nothing to move to.
    setItemsEnabled({"N_DBChg"}, administrator && orvex::codepage::asciiLower(DBType) == "access");
    setItemsEnabled(loginItems(), true);
}

void Tfrm_DeskTop::setItemsEnabled(const std::vector<const char*>& names, bool enabled) {
    for (const char* name : names)
        if (QObject* item = findChild<QObject*>(QString::fromLatin1(name))) item->setProperty("enabled", enabled);
}

void Tfrm_DeskTop::OpenProgramWindow(const std::string& caption, const std::string& name) {
    const std::string className = "T" + name;
    // The menus spell some names in another letter case than their classes ("frm_sm_SysCtrl_mtn"
    // for Tfrm_sm_sysctrl_mtn); the launcher ignores case, so this search must too, or each click
    // would open one more window of the kind.
    for (QMdiSubWindow* frame : mdiArea_->subWindowList()) {
        QWidget* window = frame->widget();
        if (window && QString::fromStdString(className).compare(QLatin1String(window->metaObject()->className()),
                                                                Qt::CaseInsensitive) == 0) {
            frame->showNormal();
            mdiArea_->setActiveSubWindow(frame);
            return;
        }
    }
    session_.GlobalParams().SetParam("JobName", orvex::Variant(name));
    // A launcher whose window is gone holds nothing any more; freeing it frees no window.
    std::erase_if(launchers_, [](const std::unique_ptr<TCallPgmFrm>& launcher) { return !launcher->Window(); });
    launchers_.push_back(std::make_unique<TCallPgmFrm>(nullptr, className));
    TCallPgmFrm& launcher = *launchers_.back();
    launcher.SetCaption(caption);
    launcher.SetGlobalParamstr(session_.GlobalParams().GetData());
    launcher.ShowMDIFrm();
}

bool Tfrm_DeskTop::OfferLogin() {
    for (;;) {
        if (!session_.ShowLoginDialog()) return false;
        // A failed attempt has told the user why (the server gone, the database unreachable, a
        // wrong password); the login dialog comes back.
        bool loggedIn = false;
        orvex::client::Guarded([&] { loggedIn = session_.LoadSystemInfo() && session_.LoginOperator(); });
        if (loggedIn) return true;
    }
}

bool Tfrm_DeskTop::Relogin() { return OfferLogin() && InitAfterLogin(); }

bool Tfrm_DeskTop::RenewSession() {
    const std::string ended = session_.GlobalParams().GetParam("Session").toText();
    const std::string operatorBefore = session_.GlobalParams().GetParam("Opr").toText();
    if (!OfferLogin()) return false;
    orvex::client::RenewSession(ended, session_.GlobalParams().GetParam("Session").toText());
    InitCaptionAndStatus();
    DisableAdminItems();
    EnableByRights(session_.GlobalParams().GetParam("DBType").toText(),
                   session_.GlobalParams().GetParam("OprType").toText());
    // The windows were opened with the rights and keys of the operator before; another operator
    // does not inherit them.
    if (session_.GlobalParams().GetParam("Opr").toText() != operatorBefore && !mdiArea_->subWindowList().isEmpty()) {
        closeAllChildren();
        utl_public::ShowMessageDlg(kOtherOperatorText, orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
    }
    return true;
}

void Tfrm_DeskTop::closeAllChildren() {
    // Each frame frees itself, and its window, when it closes.
    for (QMdiSubWindow* frame : mdiArea_->subWindowList()) frame->close();
}

void Tfrm_DeskTop::rebuildWindowList() {
    for (QAction* action : windowListActions_) delete action;
    windowListActions_.clear();
    const QList<QMdiSubWindow*> frames = mdiArea_->subWindowList();
    if (frames.isEmpty()) return;
    windowListActions_.push_back(windowMenu_->addSeparator());
    int number = 0;
    for (QMdiSubWindow* frame : frames) {
        QAction* action = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++number).arg(frame->windowTitle()));
        action->setCheckable(true);
        action->setChecked(frame == mdiArea_->activeSubWindow());
        QPointer<QMdiSubWindow> target(frame);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target) mdiArea_->setActiveSubWindow(target);
        });
        windowListActions_.push_back(action);
    }
}

void Tfrm_DeskTop::openWindow(const char* caption, const char* formName) {
    orvex::client::Guarded([&] { OpenProgramWindow(caption, formName); });
}

void Tfrm_DeskTop::sb_keyClick() {
    std::unique_ptr<Tchgpw_frm> dialog(new Tchgpw_frm(session_, this));
    if (dialog->exec() == QDialog::Accepted) session_.SetPasswordText(dialog->NewPassword());
}

void Tfrm_DeskTop::sb_RestClick() { ShowLockScreen(session_.Password(), &session_.Mystery()); }

void Tfrm_DeskTop::sb_exitClick() { close(); }
void Tfrm_DeskTop::N_ExitClick() { close(); }
void Tfrm_DeskTop::N_CloseAllClick() { closeAllChildren(); }

int Tfrm_DeskTop::showDialog(const char* className) {
    int result = QDialog::Rejected;
    orvex::client::Guarded([&] { result = ShowModalByName(this, className); });
    return result;
}

void Tfrm_DeskTop::N_DBSafeClick() {
    // A restore changed the database under the server: the operator logs in again. A dialog that
    // was not shown counts as rejected.
    if (showDialog("Tfrm_dbsafe") != QDialog::Rejected) Relogin();
}

void Tfrm_DeskTop::N_DBChgClick() {
    if (showDialog("Tfrm_chgdb") == QDialog::Rejected) return;
    utl_public::ShowMessageDlg("数据库升级完毕.", orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
    Relogin();
}

void Tfrm_DeskTop::N_QuestionClick() { showDialog("Tfrm_Question"); }

void Tfrm_DeskTop::N_AboutClick() { showDialog("Tfrm_About"); }

void Tfrm_DeskTop::N_HelpClick() {
    // The pages are this client's own (the server's folder may be on another machine): a folder
    // of HTML pages under the help file's name, entered through its index page.
    const std::filesystem::path folder =
        orvex::client::HelpFolder(session_.GlobalParams().GetParam("ClientPath").toText(),
                                  utl_public::VarToTrimmedText(session_.Register().ProductKey()));
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        orvex::client::ShellOpen(QUrl::fromLocalFile(qs((folder / "index.htm").string())));
        return;
    }
    utl_public::ShowMessageDlg("找不到帮助文件" + folder.string(), orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
}

void Tfrm_DeskTop::N_SurportClick() {
    // The address comes from the server's bag: only a web address is opened, never a file or a
    // program that a changed setting might name.
    const QString text = qs(session_.GlobalParams().GetParam("http").toText()).trimmed();
    if (text.isEmpty()) {
        // The item is always there; without an address it says so rather than doing nothing.
        utl_public::ShowMessageDlg("没有设置支持网站的地址", orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
        return;
    }
    const QUrl address(text);
    const QString scheme = address.scheme().toLower();
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        orvex::client::ShellOpen(address);
}
