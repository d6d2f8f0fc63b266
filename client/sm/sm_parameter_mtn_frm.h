#pragma once

#include <memory>
#include <string>

#include "client/windows/maintenance_window.h"
#include "platform/export.h"
#include "platform/variant.h"

// The system's named parameters (sm_parameter), such as the company name the server hands out at
// login: their values are changed and the rows reordered, none added or deleted here. The
// maintenance pattern reduced to update and move.
class Tfrm_sm_parameter_mtn : public TMaintenanceWindow {
    Q_OBJECT
public:
    explicit Tfrm_sm_parameter_mtn(QWidget* owner = nullptr);

protected:
    std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) override;
};

// The parameters' query dialog (Tfrm_sm_parameter_gbf), exported by the desktop program by these
// names: GlobalParamstr, Caption and Defaults by value, Params in and out; 1 after OK with name
// and hvalue as entered (a column the defaults hold is shown, cannot be changed and comes back
// as it was), 2 after cancel.
extern "C" ORVEX_EXPORT int sm_parameter_gbf(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                                             const orvex::Variant& Defaults, orvex::Variant& Params);
// Writes "V1.0.0".
extern "C" ORVEX_EXPORT void sm_parameter_gbf_getversion(std::string& Version);
