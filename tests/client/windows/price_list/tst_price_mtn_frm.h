#pragma once

#include "client/windows/maintenance_window_over.h"
#include "tests/client/windows/price_list/cio_tst_price.h"

// A price list kept in the window pattern: a code, a name and a price in the money entry. A
// window of the tests only, registered by RegisterTestWindows.
class Tfrm_tst_price_mtn : public MaintenanceWindowOver<Tcio_tst_price> {
    Q_OBJECT
public:
    explicit Tfrm_tst_price_mtn(QWidget* owner = nullptr);
};

// Registers the tests' own windows with the launcher and the list of maintenance windows, as
// RegisterProgramWindows registers the program's (each time: a test may start a new registry).
void RegisterTestWindows();
