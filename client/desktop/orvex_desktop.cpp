// orvex-desktop: the desktop client. Starts the session, runs the login loop behind the splash
// window, then the desktop main window until it closes or the system ends the program (a signal,
// the X display lost); the session then logs out and releases every server object it holds.
#include <exception>
#include <memory>

#include <QApplication>

#include "client/controls/guarded_application.h"
#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/session_end.h"
#include "client/desktop/startup.h"
#include "client/forms/application.h"
#include "client/forms/application_icon.h"
#include "platform/ui_service.h"

int main(int argc, char** argv) {
    // An exception that a handler lets through is reported as the desktop reports its errors (a
    // session found ended then offers the login), and the desktop goes on.
    orvex::client::GuardedApplication application(argc, argv, orvex::client::HandleException);
    // The program speaks Chinese; so do Qt's own dialogs.
    orvex::client::LoadQtTranslations();
    // From the splash and the login on, every frame carries the program's own icon.
    orvex::client::InstallApplicationIcon();
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    RegisterProgramWindows();
    // SIGTERM, SIGHUP and SIGINT end the program as 退出 does: the session is logged out.
    TerminationWatch termination;
    int exitCode = 0;
    try {
        TOvDeskTop session;
        std::unique_ptr<Tfrm_DeskTop> desktop = StartUp(session);
        if (!desktop) return termination.ExitCode();
        // A lost X display ends the process in Qt through exit(), past this function's end.
        EndSessionAtExit();
        if (!termination.Requested()) exitCode = QApplication::exec();
        // The main window goes before the session, which then logs out and frees the server objects.
        desktop.reset();
    } catch (const std::exception& error) {
        orvex::client::HandleException(error);
        return 1;
    }
    return termination.Requested() ? termination.ExitCode() : exitCode;
}
