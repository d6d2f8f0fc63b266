/*
 * Keeps the registered window classes in two function-local statics: entries pairs each name with
 * its part count for lookups, classes holds the names in registration order for
 * MaintenanceWindowClasses.
 */
#include "client/windows/window_catalogue.h"

#include <utility>

namespace {
std::vector<std::pair<QString, int>>& entries() {
    static std::vector<std::pair<QString, int>> all;
    return all;
}
std::vector<QString>& classes() {
    static std::vector<QString> names;
    return names;
}
}  // namespace

void AddMaintenanceWindowClass(const QString& className, int parts) {
    // Names compare ignoring letter case, so a second registration of "TFoo" as "tfoo" is dropped
    // and the first part count stays.
    for (const auto& entry : entries())
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0) return;
    entries().emplace_back(className, parts);
    classes().push_back(className);
}

const std::vector<QString>& MaintenanceWindowClasses() { return classes(); }

int MaintenanceWindowParts(const QString& className) {
    for (const auto& entry : entries())
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0) return entry.second;
    return 0;
}
