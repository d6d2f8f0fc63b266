#pragma once

#include <vector>

#include <QString>

#include "client/forms/callpgmfrm.h"

// The windows of the pattern the program registers (windows of table parts), by class name with
// the number of their parts, so that whatever must hold for every such window and every part of
// it (the conformance tests, for one) can walk them. Main thread only.
void AddMaintenanceWindowClass(const QString& className, int parts = 1);
const std::vector<QString>& MaintenanceWindowClasses();
// The number of table parts of the registered class; 0 for a class not registered.
int MaintenanceWindowParts(const QString& className);

// Registers the window class with the launcher under its class name and lists it as a window of
// the pattern; a class with several parts says how many in its static kParts.
template <class T>
void RegisterMaintenanceWindow() {
    RegisterClass<T>();
    int parts = 1;
    if constexpr (requires { T::kParts; }) parts = T::kParts;
    AddMaintenanceWindowClass(QString::fromLatin1(T::staticMetaObject.className()), parts);
}
