#include "client/windows/window_catalogue.h"

namespace {
std::vector<QString>& classes() {
    static std::vector<QString> names;
    return names;
}
}  // namespace

void AddMaintenanceWindowClass(const QString& className) {
    for (const QString& name : classes())
        if (name.compare(className, Qt::CaseInsensitive) == 0) return;
    classes().push_back(className);
}

const std::vector<QString>& MaintenanceWindowClasses() { return classes(); }
