#include "client/desktop/startup.h"

#include <QCoreApplication>

#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/transtion_frm.h"
#include "client/do/do_classes.h"
#include "client/forms/application.h"
#include "client/sm/sm_classes.h"

void RegisterProgramWindows() {
    // Each subsystem registers its own windows by class name; a name with no class behind it
    // makes the launcher say that the program module was not found.
    orvex::client::RegisterSmClasses();
    orvex::client::RegisterDoClasses();
}

std::unique_ptr<Tfrm_DeskTop> StartUp(TOvDeskTop& session) {
    if (!session.LoadStartupSettings()) return nullptr;
    Tfrm_Transtion splash(session.Register().Desktop().GetInstallPath());
    for (;;) {
        // From the second attempt on the splash window is showing, and fades out.
        splash.HideFading();
        if (!session.ShowLoginDialog()) return nullptr;
        // Painted before the blocking server calls begin.
        splash.show();
        splash.repaint();
        QCoreApplication::processEvents();
        // A failing step has told the user why, a failure raised by a call too (the server lost
        // on the way, its database unreachable); the login dialog comes back.
        bool loggedIn = false;
        orvex::client::Guarded(
            [&] { loggedIn = session.ConnectServer() && session.LoadSystemInfo() && session.LoginOperator(); });
        if (loggedIn) break;
    }
    splash.HideFading();
    auto desktop = std::make_unique<Tfrm_DeskTop>(session);
    desktop->showMaximized();
    desktop->InitAfterLogin();
    return desktop;
}
