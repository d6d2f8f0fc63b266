#pragma once

#include <vector>

#include <QString>

#include "client/forms/callpgmfrm.h"

// The maintenance windows the program registers, by class name, so that whatever must hold for
// every such window (the conformance tests, for one) can walk them. Main thread only.
void AddMaintenanceWindowClass(const QString& className);
const std::vector<QString>& MaintenanceWindowClasses();

// Registers the window class with the launcher under its class name and lists it as a
// maintenance window.
template <class T>
void RegisterMaintenanceWindow() {
    RegisterClass<T>();
    AddMaintenanceWindowClass(QString::fromLatin1(T::staticMetaObject.className()));
}
