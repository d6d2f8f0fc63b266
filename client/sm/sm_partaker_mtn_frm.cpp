#include "client/sm/sm_partaker_mtn_frm.h"

#include "client/calls/server_routines.h"
#include "client/calls/ufo_sm_partaker.h"
#include "client/controls/ovbuttons.h"

namespace {

// The sixteen columns a contact is edited by, in the order of both dialogs. The creator is no
// edit: it is always the signed-in operator.
std::vector<EditDeclaration> contactEdits() {
    return {
        PlainEdit("name", "名称", 12).Required(),
        PlainEdit("code", "查询码", 6),
        MemoryEdit("symbol", "称谓", "称谓", 10),
        MemoryEdit("relatype", "关系类型", "关系类型", 10),
        MemoryEdit("relagrade", "关系程度", "关系程度", 10),
        PlainEdit("tel", "电话", 24),
        PlainEdit("mobile", "手机", 24),
        PlainEdit("email", "电子邮件", 20),
        PlainEdit("company", "工作单位", 48),
        MemoryEdit("duty", "职务", "职务", 30),
        GlossaryEdit("precinct", "管辖范围", "管辖范围"),
        GlossaryEdit("kidney", "性格", "性格"),
        GlossaryEdit("fancy", "爱好", "爱好"),
        DateEdit("birthday", "生日"),
        PlainEdit("homeaddr", "家庭地址", 60),
        GlossaryEdit("business", "商业机会", "商业机会"),
    };
}

WindowDeclaration contacts() {
    WindowDeclaration d;
    d.table = "sm_partaker";
    // 增加 and 修改 caption the dialog with the button's caption alone.
    d.entityCaption = "";
    d.formCaption = "通讯录维护";
    d.dialogCaption = "通讯录维护";
    d.buttons = AllRowButtons | ButtonPrint | ButtonExcel;
    d.edits = contactEdits();
    d.queryCaption = "模糊查询通讯录";
    // The query dialog: every column but the name.
    d.queryFields.assign(d.edits.begin() + 1, d.edits.end());
    d.serverQueryFunction = &sm_partaker_gbf;
    d.printItems = {{"一览表", "通讯录一览表", false}, {"档案卡", "通讯录档案卡", true}};
    d.importTitle = "通讯录导入";
    d.creatorColumn = "creator";
    return d;
}

// The query dialog with its own server objects, which live as long as it does.
int contactsQuery(const orvex::Variant& GlobalParamstr, const orvex::Variant& Caption, const orvex::Variant& Defaults,
                  orvex::Variant& Params) {
    const std::string host = orvex::client::serverHostOf(GlobalParamstr);
    Tcio_sm_partaker partaker(host);
    Tufo_sm_partaker helper(host);
    return DeclaredQuery<contacts>{}(GlobalParamstr, Caption, Defaults, Params);
}

}  // namespace

Tfrm_sm_partaker_mtn::Tfrm_sm_partaker_mtn(QWidget* owner) : MaintenanceWindowOver(contacts(), owner) {}

bool Tfrm_sm_partaker_mtn::InitForm() {
    const bool prepared = TMaintenanceWindow::InitForm();
    if (TOvDropButton* excel = ExcelButton()) excel->setToolTip(QStringLiteral("Excel导入导出"));
    return prepared;
}

ORVEX_QUERY_EXPORTS(sm_partaker_gbf, ServerQueryExport, contactsQuery)
