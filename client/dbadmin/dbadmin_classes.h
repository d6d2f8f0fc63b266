#pragma once

#include "shared/g_register.h"
#include "shared/ovparameters.h"

namespace orvex::client {

// Registers the database dialogs by class name with the launcher's registry ("Tfrm_dbsafe",
// "Tfrm_chgdb"), each made over the session's settings and global bag, which must outlive every
// dialog made from them. A later call replaces the earlier registrations. Main thread only.
void RegisterDbAdminClasses(TOvRegister& settings, TOvParameters& globals);

}  // namespace orvex::client
