#pragma once

#include "client/calls/cio_sm_partaker.h"
#include "client/windows/maintenance_window_over.h"
#include "client/windows/query_exports.h"

// The address book (sm_partaker): each operator's own contacts. The maintenance pattern for a
// table whose rows belong to the operator who entered them: the grid shows only the signed-in
// operator's contacts, every insert, update and imported row names him as creator, and the query
// dialog reads the dictionary and glossary lists from the server. Prints the list (通讯录一览表,
// every row) and cards (通讯录档案卡, the selected rows); imports from and exports to Excel.
class Tfrm_sm_partaker_mtn : public MaintenanceWindowOver<Tcio_sm_partaker> {
    Q_OBJECT
public:
    explicit Tfrm_sm_partaker_mtn(QWidget* owner = nullptr);

    // The pattern's preparation; the Excel button's hint says what it offers.
    bool InitForm() override;
};

// The address book's query dialog (Tfrm_sm_partaker_gbf), exported by the desktop program with its
// version: 1 after OK with the filled conditions, 2 after cancel. While the dialog is open it
// holds an address-book and an operator object on the server.
ORVEX_DECLARE_QUERY_EXPORTS(sm_partaker_gbf, ServerQueryExport);
