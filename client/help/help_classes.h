#pragma once

#include "shared/g_register.h"
#include "shared/ovparameters.h"

namespace orvex::client {

// Registers the help menu's dialogs by class name with the launcher's registry ("Tfrm_Question",
// "Tfrm_About"), each made over the session's settings (and, for the about box, its global bag),
// which must outlive every dialog made from them. A later call replaces the earlier registrations.
// Main thread only.
void RegisterHelpClasses(TOvRegister& settings, TOvParameters& globals);

}  // namespace orvex::client
