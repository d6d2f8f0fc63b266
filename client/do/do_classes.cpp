#include "client/do/do_classes.h"

#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/forms/callpgmfrm.h"

namespace orvex::client {

void RegisterDoClasses() { RegisterClass<Tfrm_do_dossier_catalog_mtn>(); }

}  // namespace orvex::client
