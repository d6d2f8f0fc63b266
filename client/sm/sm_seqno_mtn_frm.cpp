/*
 * Configures the window that edits prefixes of the voucher numbering rules. btn_updateClick caps
 * the prefix edit's length from the selected row before the base dialog opens. RefreshGrid clears
 * the grid's column parameters before the base re-read.
 */
#include "client/sm/sm_seqno_mtn_frm.h"

#include "client/controls/ovcustomwincontrol.h"
#include "client/grid/ovdbgrids.h"

namespace {

// The servers draw their own numbers from rules of other seqtypes; those are not the operator's.
WindowDeclaration rules() {
    WindowDeclaration d;
    d.table = "sm_seqno";
    d.formCaption = "流水号控制表维护";
    d.dialogCaption = "流水号控制表维护";
    d.buttons = ButtonUpdate | ButtonUp | ButtonDown | ButtonHelp | ButtonExit;
    d.edits = {PlainEdit("prefixstr", "编号前缀", 6).Required()};
    d.rowScope = {{"seqtype", "单据流水号"}};
    return d;
}

}  // namespace

Tfrm_sm_seqno_mtn::Tfrm_sm_seqno_mtn(QWidget* owner) : MaintenanceWindowOver(rules(), owner) {}

void Tfrm_sm_seqno_mtn::btn_updateClick() {
    if (DeclaredEdit* prefix = Dialog()->Edit("prefixstr"))
        if (auto* edit = qobject_cast<TOvCustomDBEdit*>(prefix->control()))
            edit->SetMaxLength(Grid()->_RowIsEmpty() ? 0 : Part().FieldValue("prefixlen").toInt32());
    TMaintenanceWindow::btn_updateClick();
}

void Tfrm_sm_seqno_mtn::RefreshGrid() {
    Grid()->ClearColumnParams();
    TMaintenanceWindow::RefreshGrid();
}
