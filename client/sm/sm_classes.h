#pragma once

namespace orvex::client {

// Registers the system-management windows by class name with the launcher's registry, the
// maintenance windows among them also as such (MaintenanceWindowClasses). A later call replaces
// the earlier registrations. Main thread only.
void RegisterSmClasses();

}  // namespace orvex::client
