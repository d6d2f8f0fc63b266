#pragma once

#include "client/calls/cio_sm_opr.h"
#include "client/windows/maintenance_window_over.h"
#include "client/windows/query_exports.h"

// The operators (sm_opr): who may log in, with their personal data. The maintenance pattern with
// three departures: super users are never deleted, btn_role and the double click open the
// operator's rights window, and the window prints the list of operators.
class Tfrm_sm_opr_mtn : public MaintenanceWindowOver<Tcio_sm_opr> {
    Q_OBJECT
public:
    explicit Tfrm_sm_opr_mtn(QWidget* owner = nullptr);

    // Opens the rights window (Tfrm_sm_opr_subsystem_mtn, by class name) for the selected operator.
    void btn_roleClick();

protected:
    void AddOwnButtons(QBoxLayout* bar) override;
    void SetOwnButtonStates(bool rowSelected) override;
    bool CanDeleteCurrentRow() override;
    void GridDoubleClicked() override;
};

// The operators' query dialog (Tfrm_sm_opr_gbf), exported by the desktop program with its version:
// 1 after OK with code and name as entered, 2 after cancel.
ORVEX_DECLARE_QUERY_EXPORTS(sm_opr_gbf, QueryExport);
