#include "client/desktop/startup.h"

#include <QCoreApplication>

#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/transtion_frm.h"
#include "client/forms/callpgmfrm.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "client/sm/sm_opr_mtn_frm.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "client/sm/sm_partaker_mtn_frm.h"
#include "client/sm/sm_parameter_mtn_frm.h"
#include "client/sm/sm_seqno_mtn_frm.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "client/windows/window_catalogue.h"

void RegisterProgramWindows() {
    // The maintenance windows that the desktop and other windows open by name register here by
    // class name (RegisterClass<T>()). A name with no class behind it makes the launcher say
    // that the program module was not found.
    RegisterClass<Tfrm_sm_datadic_desc_mtn>();
    RegisterClass<Tfrm_sm_glossary_desc_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_opr_mtn>();
    RegisterClass<Tfrm_sm_opr_subsystem_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_partaker_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_parameter_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_seqno_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_sysctrl_mtn>();
    RegisterMaintenanceWindow<Tfrm_do_dossier_catalog_mtn>();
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
        // A failing step has told the user why; the login dialog comes back.
        if (session.ConnectServer() && session.LoadSystemInfo() && session.LoginOperator()) break;
    }
    splash.HideFading();
    auto desktop = std::make_unique<Tfrm_DeskTop>(session);
    desktop->showMaximized();
    desktop->InitAfterLogin();
    return desktop;
}
