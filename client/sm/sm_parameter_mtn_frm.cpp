#include "client/sm/sm_parameter_mtn_frm.h"

#include "client/calls/cio_sm_parameter.h"
#include "client/windows/published_operations.h"
#include "client/windows/query_dialog.h"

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

const WindowDeclaration& declaration() {
    static const WindowDeclaration d = parameters();
    return d;
}

}  // namespace

Tfrm_sm_parameter_mtn::Tfrm_sm_parameter_mtn(QWidget* owner) : TMaintenanceWindow(parameters(), owner) {}

std::unique_ptr<TableOperations> Tfrm_sm_parameter_mtn::CreateClientObjects(const std::string& host) {
    return std::make_unique<PublishedOperations<Tcio_sm_parameter>>(host);
}

extern "C" int sm_parameter_gbf(const orvex::Variant&, const orvex::Variant& Caption, const orvex::Variant& Defaults,
                                orvex::Variant& Params) {
    return RunQueryDialog(declaration(), Caption, Defaults, Params);
}

extern "C" void sm_parameter_gbf_getversion(std::string& Version) { Version = "V1.0.0"; }
