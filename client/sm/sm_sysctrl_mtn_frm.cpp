/*
 * Turns the maintenance pattern into an option picker. A combo box lists the options read through
 * sysctrl_. Choosing one shows its description and filters the grid to its choices through a
 * column parameter. The update button, captioned "选中", stores the selected choice as the default
 * through SetDefaultItem and then re-reads the grid. CreateClientObjects must run before InitForm,
 * because LoadControlNames and every later call use sysctrl_.
 */
#include "client/sm/sm_sysctrl_mtn_frm.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include "client/calls/cio_sm_sysctrl.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"

using orvex::Variant;

namespace {

// The grid shows the choices of the option chosen in the combo: none before that.
WindowDeclaration options() {
    WindowDeclaration d;
    d.table = "sm_sysctrl_desc";
    d.form = "frm_sm_sysctrl_mtn";
    d.formCaption = "系统控制说明维护";
    d.buttons = ButtonUpdate | ButtonUp | ButtonDown | ButtonHelp | ButtonExit;
    d.updateCaption = "选中";
    d.loadsOnShow = false;
    d.helpKey = false;
    return d;
}

}  // namespace

Tfrm_sm_sysctrl_mtn::Tfrm_sm_sysctrl_mtn(QWidget* owner) : MaintenanceWindowOver(options(), owner) {}

Tfrm_sm_sysctrl_mtn::~Tfrm_sm_sysctrl_mtn() = default;

std::unique_ptr<TableOperations> Tfrm_sm_sysctrl_mtn::CreateClientObjects(const std::string& host) {
    // sysctrl_ is created here, beside the base class's own client object, and lives as long as
    // the window.
    sysctrl_ = std::make_unique<Tcio_sm_sysctrl>(host);
    return MaintenanceWindowOver::CreateClientObjects(host);
}

void Tfrm_sm_sysctrl_mtn::AddOwnPanel(QBoxLayout* form) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setMinimumHeight(72);
    edt_name_ = new TOvComboBox(panel);
    edt_name_->setObjectName(QStringLiteral("edt_name"));
    // Drop-down list style means only listed option names can be chosen.
    edt_name_->setStyle(csDropDownList);
    edt_name_->setGeometry(80, 8, 260, 24);
    edt_name_->_EditLabel()->setCaption(QStringLiteral("控制名称"));
    edt_name_->PlaceLabel();
    edt_desc_ = new TOvEdit(panel);
    edt_desc_->setObjectName(QStringLiteral("edt_desc"));
    edt_desc_->setGeometry(80, 40, 520, 24);
    edt_desc_->_EditLabel()->setCaption(QStringLiteral("说明"));
    edt_desc_->PlaceLabel();
    form->addWidget(panel);
    connect(edt_name_, &QComboBox::currentIndexChanged, this,
            [this] { orvex::client::Guarded([this] { edt_nameChange(); }); });
}

bool Tfrm_sm_sysctrl_mtn::InitForm() {
    TMaintenanceWindow::InitForm();
    LoadControlNames();
    return true;
}

void Tfrm_sm_sysctrl_mtn::LoadControlNames() {
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // A zero result leaves the combo as it was.
    if (sysctrl_->QueryMatchBy(GlobalParamstr(), TOvParameters().GetData(), rstno, rststr, rstrs) == 0) return;
    // Blocking the combo's signals while it is cleared and refilled keeps edt_nameChange from
    // firing for each index change.
    const QSignalBlocker quiet(edt_name_);
    edt_name_->Items().Clear();
    if (rstrs.isRecordset()) {
        const auto& rows = *rstrs.recordset();
        const int name = rows.fieldIndex("name"), rid = rows.fieldIndex("rid");
        for (std::size_t row = 0; row < rows.recordCount(); ++row)
            edt_name_->Items().AddWithKey(QString::fromStdString(rows.cell(row, name).toText()),
                                          rows.cell(row, rid).toInt32());
    }
    // With index -1 no option is chosen, so the grid stays empty until the operator picks one.
    edt_name_->setCurrentIndex(-1);
}

void Tfrm_sm_sysctrl_mtn::edt_nameChange() {
    const Variant key = edt_name_->GetSelectedKey();
    // No selection gives an empty key, and nothing is read.
    if (key.isEmpty()) return;
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    if (sysctrl_->Locate(GlobalParamstr(), key.toInt32(), rstno, rststr, rstrs) == 0) return;
    // Shown only: a description is not changed from here.
    edt_desc_->SetValue(rstrs.isRecordset() ? rstrs.recordset()->value("descr") : Variant());
    Grid()->ClearColumnParams();
    // The grid's query is narrowed to choices whose type equals the trimmed option name, with
    // parameters from an earlier option cleared first.
    Grid()->SetColumnParam(QStringLiteral("sm_sysctrl_desc_sysctrltype"),
                           Variant(edt_name_->currentText().trimmed().toStdString()));
    RefreshGrid();
}

void Tfrm_sm_sysctrl_mtn::RefreshGrid() {
    Variant rows;
    // If the query fails, the grid keeps its previous rows.
    if (!RunServerQuery(GlobalParamstr(), Grid()->_SQLStr().toStdString(), rows)) return;
    Grid()->RebuildDataSet();
    Grid()->LoadRecords(rows);
    Grid()->setFocus(Qt::OtherFocusReason);
    Part().SetButtonState();
}

void Tfrm_sm_sysctrl_mtn::btn_updateClick() {
    // With no row selected, or when AfterHotkeyPress refuses, nothing is stored.
    if (Grid()->_RowIsEmpty() || !AfterHotkeyPress(Button("btn_update"))) return;
    TOvParameters& bag = WorkParams();
    bag.Clear();
    bag.SetParam("sysctrltype", Variant(edt_name_->currentText().toStdString()));
    bag.SetParam("name", Part().FieldValue("name"));
    bag.SetParam("rid", Part().FieldValue("rid"));
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    // A zero result stops here, and the grid is not re-read.
    if (sysctrl_->SetDefaultItem(GlobalParamstr(), bag.GetData(), rstno, rststr, rstrs) == 0) return;
    RefreshGrid();
    Part().SetButtonState();
}
