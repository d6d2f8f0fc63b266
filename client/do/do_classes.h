#pragma once

namespace orvex::client {

// Registers the dossier windows by class name with the launcher's registry. A later call replaces
// the earlier registrations. Main thread only.
void RegisterDoClasses();

}  // namespace orvex::client
