#pragma once

#include "client/calls/cio_sm_parameter.h"
#include "client/windows/maintenance_window_over.h"
#include "client/windows/query_exports.h"

// The system's named parameters (sm_parameter), such as the company name the server hands out at
// login: their values are changed and the rows reordered, none added or deleted here. The
// maintenance pattern reduced to update and move.
class Tfrm_sm_parameter_mtn : public MaintenanceWindowOver<Tcio_sm_parameter, PublishedOperations> {
    Q_OBJECT
public:
    explicit Tfrm_sm_parameter_mtn(QWidget* owner = nullptr);
};

// The parameters' query dialog (Tfrm_sm_parameter_gbf), exported by the desktop program with its
// version: 1 after OK with name and hvalue as entered (a column the defaults hold is shown, cannot
// be changed and comes back as it was), 2 after cancel.
ORVEX_DECLARE_QUERY_EXPORTS(sm_parameter_gbf, ServerQueryExport);
