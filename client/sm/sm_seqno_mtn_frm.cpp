#include "client/sm/sm_seqno_mtn_frm.h"

#include "client/controls/ovcustomwincontrol.h"
#include "client/grid/ovdbgrids.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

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

bool Tfrm_sm_seqno_mtn::CheckBeforeUpdate() {
    const Variant prefix = WorkParams().GetParam("prefixstr");
    TOvParameters match;
    match.SetParam("prefixstr", prefix);
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (ClientObject().QueryMatchBy(GlobalParamstr(), match.GetData(), rstno, rststr, rstrs) == 0) return false;
    // The rule keeping its own prefix is no clash: confirming unchanged stores what it had.
    if (rstrs.isRecordset()) {
        const auto& found = *rstrs.recordset();
        const int rid = found.fieldIndex("rid");
        for (std::size_t row = 0; row < found.recordCount(); ++row) {
            if (found.cell(row, rid).toInt32() == CurRid()) continue;
            utl_public::ShowMessageDlg("已存在相同的编号字符", orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
            return false;
        }
    }
    WorkParams().Clear();
    WorkParams().SetParam("prefixstr", prefix);
    return true;
}
