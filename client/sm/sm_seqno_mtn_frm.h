#pragma once

#include "client/calls/cio_sm_seqno.h"
#include "client/windows/maintenance_window_over.h"

// The voucher numbering rules (sm_seqno rows of seqtype "单据流水号"): their prefixes are changed
// and the rules reordered, none added or deleted here. The maintenance pattern reduced to update
// and move, with one departure: the prefix edit takes at most the rule's prefixlen (0: any
// length). The server judges a changed prefix on the rules as stored (its length, and that no
// other rule of whatever seqtype carries it); a prefix confirmed unchanged stores nothing.
class Tfrm_sm_seqno_mtn : public MaintenanceWindowOver<Tcio_sm_seqno, PublishedOperations> {
    Q_OBJECT
public:
    explicit Tfrm_sm_seqno_mtn(QWidget* owner = nullptr);

    // Limits the prefix edit to the selected rule's prefixlen, then opens the dialog.
    void btn_updateClick() override;
    // Every voucher rule: the column parameters a re-read of one row left are cleared first.
    void RefreshGrid() override;
};
