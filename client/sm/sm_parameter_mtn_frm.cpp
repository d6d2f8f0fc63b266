#include "client/sm/sm_parameter_mtn_frm.h"

namespace {

// A parameter's name is its key for the programs that read it, so only its value is edited.
WindowDeclaration parameters() {
    WindowDeclaration d;
    d.table = "sm_parameter";
    d.formCaption = "参数设置维护";
    d.dialogCaption = "参数设置维护";
    d.buttons = ButtonUpdate | ButtonUp | ButtonDown | ButtonHelp | ButtonExit;
    d.edits = {PlainEdit("hvalue", "参数值", 20)};
    d.queryCaption = "模糊查询参数设置";
    d.queryFields = {PlainEdit("name", "名称", 40), PlainEdit("hvalue", "值", 60)};
    return d;
}

}  // namespace

Tfrm_sm_parameter_mtn::Tfrm_sm_parameter_mtn(QWidget* owner) : MaintenanceWindowOver(parameters(), owner) {}

ORVEX_QUERY_EXPORTS(sm_parameter_gbf, ServerQueryExport, DeclaredQuery<parameters>{})
