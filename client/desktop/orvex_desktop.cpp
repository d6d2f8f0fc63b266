// orvex-desktop: the desktop client. Starts the session, runs the login loop behind the splash
// window, then the desktop main window until it closes; the session then releases every server
// object it holds.
#include <exception>
#include <memory>

#include <QApplication>

#include "client/controls/guarded_application.h"
#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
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
    int exitCode = 0;
    try {
        TOvDeskTop session;
        std::unique_ptr<Tfrm_DeskTop> desktop = StartUp(session);
        if (!desktop) return 0;
        exitCode = QApplication::exec();
        // The main window goes before the session, which then frees the server objects.
        desktop.reset();
    } catch (const std::exception& error) {
        orvex::client::HandleException(error);
        return 1;
    }
    return exitCode;
}
