/*
 * Builds the operator maintenance window from one WindowDeclaration and adds a rights button to
 * the base pattern. A row delete is refused for the super user. The rights button and a grid
 * double click both open the rights window for the current operator. btn_roleClick passes that
 * window the operator's rid through the invokable SetOpr, then passes the global parameters, then
 * shows it modally. The same declaration also drives the exported operator query dialog.
 */
#include "client/sm/sm_opr_mtn_frm.h"

#include <QBoxLayout>
#include <QMetaObject>
#include <QPushButton>

#include "client/forms/application.h"
#include "client/forms/callpgmfrm.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

namespace {

// Passwords and the operator type are not edited here: an insert leaves the server's defaults,
// an update leaves them as stored.
WindowDeclaration operators() {
    WindowDeclaration d;
    d.table = "sm_opr";
    d.entityCaption = "人员";
    d.formCaption = "人员维护";
    d.dialogCaption = "人员维护";
    d.buttons = AllRowButtons | ButtonPrint;
    d.edits = {
        PlainEdit("code", "登录名称", 12).Required(),
        PlainEdit("name", "姓名", 16).Required(),
        MemoryEdit("sex", "性别", "性别", 2),
        MemoryEdit("duty", "职务", "人员职务", 16),
        MemoryEdit("dept", "部门", "部门", 18),
        PlainEdit("tel", "电话", 20),
        PlainEdit("mobile", "手机", 20),
        PlainEdit("email", "电子邮件", 30),
        PlainEdit("addr", "家庭地址", 30),
        DateEdit("birthday", "出生日期"),
        PlainEdit("remark", "备注", 60),
    };
    d.queryCaption = "模糊查询人员";
    // The query offers only the login name and the name, with the same widths as their edits
    // above.
    d.queryFields = {PlainEdit("code", "登录名称", 12), PlainEdit("name", "姓名", 16)};
    d.queryFunction = &sm_opr_gbf;
    d.printItems = {{"一览表", "人员一览表"}};
    return d;
}

}  // namespace

Tfrm_sm_opr_mtn::Tfrm_sm_opr_mtn(QWidget* owner) : MaintenanceWindowOver(operators(), owner) {}

void Tfrm_sm_opr_mtn::AddOwnButtons(QBoxLayout* bar) {
    auto* role = new QPushButton(QStringLiteral("权限"), this);
    role->setObjectName(QStringLiteral("btn_role"));
    role->setToolTip(QStringLiteral("权限"));
    role->setAutoDefault(false);
    bar->addWidget(role);
    connect(role, &QPushButton::clicked, this, [this] { orvex::client::Guarded([this] { btn_roleClick(); }); });
}

// The rights button is enabled only while a row is selected, so neither a click nor a double click
// can open rights for no operator.
void Tfrm_sm_opr_mtn::SetOwnButtonStates(bool rowSelected) { Button("btn_role")->setEnabled(rowSelected); }

bool Tfrm_sm_opr_mtn::CanDeleteCurrentRow() {
    // Deletion is blocked only when oprtype reads exactly "超户"; any other value, an empty one
    // included, lets the delete go ahead.
    if (Part().FieldValue("oprtype").toText() != "超户") return true;
    utl_public::ShowMessageDlg("系统超级用户不能被删除", orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
    return false;
}

void Tfrm_sm_opr_mtn::GridDoubleClicked() {
    // The double click goes through the button, so a disabled button also blocks it and both paths
    // run btn_roleClick.
    if (QPushButton* role = Button("btn_role"); role->isEnabled()) role->click();
}

void Tfrm_sm_opr_mtn::btn_roleClick() {
    // If AfterHotkeyPress returns false, no rights window opens.
    if (!AfterHotkeyPress(Button("btn_role"))) return;
    Part().SetRID();
    TCallPgmFrm rights(this, "Tfrm_sm_opr_subsystem_mtn");
    // SetOpr is found by name and int argument; if the call does not match, the window keeps
    // OprRid 0 and shows no operator's rights.
    QMetaObject::invokeMethod(rights.Window(), "SetOpr", Q_ARG(int, CurRid()));
    // Without the global parameters, the rights window has no "Server" to create its client
    // objects on.
    rights.SetGlobalParamstr(GlobalParams().GetData());
    rights.ShowModalFrm();
}

ORVEX_QUERY_EXPORTS(sm_opr_gbf, QueryExport, DeclaredQuery<operators>{})
