#pragma once

#include <memory>
#include <string>

#include "client/windows/maintenance_window.h"
#include "client/windows/published_operations.h"
#include "client/windows/table_operations.h"

// A maintenance window whose table is kept through the client object Cio on the window's server
// host: the client-object factory that every window would otherwise write, declared by naming
// the base class. OperationsOf is ClientObjectOperations for a client object with every standard
// member, PublishedOperations for one that publishes only some.
//     class Tfrm_sm_opr_mtn : public MaintenanceWindowOver<Tcio_sm_opr> { ... };
// Main thread only, as TMaintenanceWindow.
template <class Cio, template <class> class OperationsOf = ClientObjectOperations>
class MaintenanceWindowOver : public TMaintenanceWindow {
public:
    using TMaintenanceWindow::TMaintenanceWindow;

protected:
    // The window's client object; valid once InitForm has made it, owned by the window.
    Cio& ClientObject() { return clientObject_->object(); }

    // A window that holds further client objects makes them in its override and returns this.
    std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) override {
        auto operations = std::make_unique<OperationsOf<Cio>>(host);
        clientObject_ = operations.get();
        return operations;
    }

private:
    OperationsOf<Cio>* clientObject_ = nullptr;
};
