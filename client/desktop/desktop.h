#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

class QAction;
class QEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TCallPgmFrm;
class TOvDeskTop;

// A desktop entry that opens a program window by form name: the 管理 menu's window rows, then the
// tool bar's window buttons, in their order. Read from the very tables the desktop builds its
// menu and tool bar from, so a walk over them or a check of them never misses a new row.
struct DesktopWindowEntry {
    std::string control;  // the item's or button's objectName (N_Right, sb_doss)
    std::string caption;
    std::string formName;  // the launcher's class is "T" + formName (letter case ignored)
};
std::vector<DesktopWindowEntry> DesktopWindowEntries();

// The client's MDI main window after login: the menus and tool buttons that open the maintenance
// windows by form name, lock the screen, change the password, give help and the support site; the
// status bar with the server date, the workstation, the operator and the installation kind; the
// administration items enabled only for the super user on the server machine; and the relogin.
// Every control carries its name as objectName (N_Right, sb_doss, stb_state ...): the tool bar is
// the QToolBar tlb_desktop with QToolButtons, the status bar's panels are the labels
// stb_state_panel0 to stb_state_panel3, hints of the items under the mouse show in the label
// stb_state_hint beside them, and M_Window lists the open children below N_CloseAll.
// Main thread only.
class Tfrm_DeskTop : public QMainWindow {
    Q_OBJECT
public:
    // The window reads the session's settings, global bag and texts; it keeps no data of its own.
    explicit Tfrm_DeskTop(TOvDeskTop& session, QWidget* parent = nullptr);
    ~Tfrm_DeskTop() override;

    // Caption, status bar and rights after a login, and every child window asked to close.
    bool InitAfterLogin();
    void InitCaptionAndStatus();
    void DisableAdminItems();
    void EnableByRights(const std::string& DBType, const std::string& OprType);

    // Brings the open window of the form's class ("T" + name, letter case included) to the front,
    // restored, or opens a new one through the launcher with the caption and the global bag.
    // Throws std::runtime_error "没有找到T<name>程序模块" when the class is not registered.
    void OpenProgramWindow(const std::string& caption, const std::string& name);
    // Logs the operator in again with the session's client objects; false when the login dialog
    // was cancelled, which leaves the window, its children and the global keys as they were.
    bool Relogin();
    // After the server ended the session: the login dialog is offered until the operator logs in
    // or cancels (false; everything stays as it was and the next call offers it again). Logged
    // in as the same operator, the open windows go on with the new session; as another, they are
    // closed and the user is told so. Runs when a call of any window finds the session ended.
    bool RenewSession();

    QMdiArea* MdiArea() const { return mdiArea_; }

public slots:
    void sb_keyClick();
    void sb_RestClick();
    void sb_exitClick();
    void N_DBSafeClick();
    void N_DBChgClick();
    void N_ExitClick();
    void N_CloseAllClick();
    void N_HelpClick();
    void N_SurportClick();
    void N_QuestionClick();
    void N_AboutClick();

protected:
    // Hints (status tips) go to stb_state_hint, so the panels stay in sight.
    bool event(QEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void setPanelText(int index, const QString& text);
    void closeAllChildren();
    // The login dialog until the operator logs in (true) or cancels (false).
    bool OfferLogin();
    // The window menu's list of open children, rebuilt below N_CloseAll each time it opens.
    void rebuildWindowList();
    // Enables or disables the named menu items and tool buttons.
    void setItemsEnabled(const std::vector<const char*>& names, bool enabled);
    // Opens the window of the form name with the caption (OpenProgramWindow), reporting a failure.
    void openWindow(const char* caption, const char* formName);
    // Shows the dialog of the registered class modally and returns its result; a failure to make
    // it is reported and counts as rejected.
    int showDialog(const char* className);

    TOvDeskTop& session_;
    QMdiArea* mdiArea_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    // stb_state's panels 0 to 3.
    std::array<QLabel*, 4> panels_{};
    QLabel* hint_ = nullptr;
    // The launchers whose windows are open, the last one made at the back. A launcher goes only
    // with the desktop or once its window has gone, since freeing a launcher frees its window.
    std::vector<std::unique_ptr<TCallPgmFrm>> launchers_;
    std::function<void()> previousRenewal_;
};
