#pragma once

#include <memory>
#include <string>

#include "client/windows/maintenance_window.h"
#include "platform/export.h"
#include "platform/variant.h"

// The address book (sm_partaker): each operator's own contacts. The maintenance pattern for a
// table whose rows belong to the operator who entered them: the grid shows only the signed-in
// operator's contacts, every insert, update and imported row names him as creator, and the query
// dialog reads the dictionary and glossary lists from the server. Prints the list (通讯录一览表,
// every row) and cards (通讯录档案卡, the selected rows); imports from and exports to Excel.
class Tfrm_sm_partaker_mtn : public TMaintenanceWindow {
    Q_OBJECT
public:
    explicit Tfrm_sm_partaker_mtn(QWidget* owner = nullptr);

    // The pattern's preparation; the Excel button's hint says what it offers.
    bool InitForm() override;

protected:
    std::unique_ptr<TableOperations> CreateClientObjects(const std::string& host) override;
};

// The address book's query dialog (Tfrm_sm_partaker_gbf), exported by the desktop program by
// these names: the window's global parameter string, the caption and the defaults (their columns
// shown and fixed) by value, Params in and out; 1 after OK with the filled conditions, 2 after
// cancel. While the dialog is open it holds an address-book and an operator object on the server.
extern "C" ORVEX_EXPORT int sm_partaker_gbf(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption,
                                            const orvex::Variant& Defaults, orvex::Variant& Params);
// Writes "V1.0.0".
extern "C" ORVEX_EXPORT void sm_partaker_gbf_getversion(std::string& Version);
