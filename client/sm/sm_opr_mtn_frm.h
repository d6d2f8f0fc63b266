#pragma once

#include <memory>
#include <string>

#include "client/windows/maintenance_window.h"
#include "platform/export.h"
#include "platform/variant.h"

// The operators (sm_opr): who may log in, with their personal data. The maintenance pattern with
// three departures: super users are never deleted, btn_role and the double click open the
// operator's rights window, and the window prints the list of operators.
class Tfrm_sm_opr_mtn : public TMaintenanceWindow {
    Q_OBJECT
public:
    explicit Tfrm_sm_opr_mtn(QWidget* owner = nullptr);

    // Opens the rights window (Tfrm_sm_opr_subsystem_mtn, by class name) for the selected operator.
    void btn_roleClick();

protected:
    std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) override;
    void AddOwnButtons(QBoxLayout* bar) override;
    void SetOwnButtonStates(bool rowSelected) override;
    bool CanDeleteCurrentRow() override;
    void GridDoubleClicked() override;
};

// The operators' query dialog (Tfrm_sm_opr_gbf), exported by the desktop program by these names:
// Caption by value, Params in and out; 1 after OK with code and name as entered, 2 after cancel.
extern "C" ORVEX_EXPORT int sm_opr_gbf(const orvex::Variant& Caption, orvex::Variant& Params);
// Writes "V1.0.0".
extern "C" ORVEX_EXPORT void sm_opr_gbf_getversion(std::string& Version);
