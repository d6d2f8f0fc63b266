/*
 * Makes the dossier maintenance window openable by class name, through the shared
 * maintenance-window registration.
 */
#include "client/do/do_classes.h"

#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/windows/window_catalogue.h"

namespace orvex::client {

void RegisterDoClasses() { RegisterMaintenanceWindow<Tfrm_do_dossier_catalog_mtn>(); }

}  // namespace orvex::client
