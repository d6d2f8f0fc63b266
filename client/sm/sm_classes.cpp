/*
 * Registers eight system-management forms with the window catalogue: five through
 * RegisterMaintenanceWindow and three through RegisterClass alone.
 */
#include "client/sm/sm_classes.h"

#include "client/forms/callpgmfrm.h"
#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "client/sm/sm_opr_mtn_frm.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "client/sm/sm_partaker_mtn_frm.h"
#include "client/sm/sm_parameter_mtn_frm.h"
#include "client/sm/sm_seqno_mtn_frm.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "client/windows/window_catalogue.h"

namespace orvex::client {

void RegisterSmClasses() {
    // The two value-grid windows and the operator subsystem form take plain class registration
    // rather than the maintenance-window one.
    RegisterClass<Tfrm_sm_datadic_desc_mtn>();
    RegisterClass<Tfrm_sm_glossary_desc_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_opr_mtn>();
    RegisterClass<Tfrm_sm_opr_subsystem_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_partaker_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_parameter_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_seqno_mtn>();
    RegisterMaintenanceWindow<Tfrm_sm_sysctrl_mtn>();
}

}  // namespace orvex::client
