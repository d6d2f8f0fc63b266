/*
 * Shows a glossary's entries in a value grid with a name edit and a selected-mark edit. InitForm
 * needs a "glossarytype" in the call bag; it opens the grid, fixes the glossary and any given
 * name, then fills the mark's choices from a dictionary. SetEdits copies the current grid row into
 * the edits the call bag leaves free, EditValues builds the bag sent for a row, and an empty mark
 * gets the not-selected value when it takes focus.
 */
#include "client/sm/sm_glossary_desc_mtn_frm.h"

#include <QEvent>
#include <QString>

#include "client/calls/cio_sm_glossary_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "platform/recordset.h"

using orvex::Variant;

namespace {

const char* const kSelectedDictionary = "选中标志";
const char* const kNotSelected = "未选中";

}  // namespace

Tfrm_sm_glossary_desc_mtn::Tfrm_sm_glossary_desc_mtn(QWidget* owner)
    : TValueGridWindow({"frm_sm_glossary_desc_mtn", "常用词汇说明维护", "pnl_uio", "glossarytype", "词汇分类",
                        "grd_sm_glossary_desc",
                        {{"name", QStringLiteral("词汇名称"), 80}, {"selected", QStringLiteral("选中标志"), 60}},
                        false, "词汇名称"},
                       owner) {
    // A fixed-size window with a title, a system menu, and minimise and close buttons, but no
    // maximise button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(518, 409);
    edt_glossarytype = KeyEdit();
    grd_sm_glossary_desc = Grid();
    edt_selected = new TOvMemoryEdit(EditPanel());
    edt_selected->setObjectName(QStringLiteral("edt_selected"));
    edt_selected->_EditLabel()->setCaption(QStringLiteral("选中标志"));
    edt_selected->set_CanNew(false);
    edt_selected->setGeometry(72, 46, 176, 25);
    // The filter fills an empty mark with kNotSelected on focus-in.
    edt_selected->installEventFilter(this);
}

std::unique_ptr<TableOperations> Tfrm_sm_glossary_desc_mtn::CreateClient(const std::string& host) {
    return std::make_unique<ClientObjectOperations<Tcio_sm_glossary_desc>>(host);
}

int Tfrm_sm_glossary_desc_mtn::QueryMatchBy(const Variant& params) {
    return static_cast<ClientObjectOperations<Tcio_sm_glossary_desc>&>(Client()).object().QueryMatchBy(
        GlobalParams.GetData(), params, rstno, rststr, rstrs);
}

bool Tfrm_sm_glossary_desc_mtn::InitForm() {
    PrepareCall();
    // Checked before OpenGrid, so a refused call prepares no grid.
    if (CallParams.GetParam("glossarytype").isEmpty()) return false;
    OpenGrid();
    // Setting the glossary reads its entries (the edit's value-changed event).
    edt_glossarytype->SetValue(CallParams.GetParam("glossarytype"));
    // Disabled so the operator cannot switch to another glossary.
    edt_glossarytype->setEnabled(false);
    if (const Variant name = CallParams.GetParam("name"); !name.isEmpty()) {
        NameEdit()->SetValue(name);
        NameEdit()->setEnabled(false);
    }
    edt_selected_Init();
    SetButtonState();
    return true;
}

void Tfrm_sm_glossary_desc_mtn::GetResultParamstr(Variant& result) {
    TOvParameters answer;
    answer.SetParam("GlossaryName", Variant(LastAddedName));
    result = answer.GetData();
}

void Tfrm_sm_glossary_desc_mtn::edt_selected_Init() {
    Variant items;
    if (GetDataDicItems(GlobalParams.GetData(), kSelectedDictionary, items) && items.isRecordset()) {
        const orvex::Recordset& rows = *items.recordset();
        // With no rows the field lookup is skipped and the loop does not run.
        const std::size_t name = rows.recordCount() == 0 ? 0 : rows.fieldIndex("name");
        for (std::size_t row = 0; row < rows.recordCount(); ++row)
            edt_selected->Items().Add(QString::fromStdString(rows.cell(row, name).toText()));
    }
    // The caller's value is fixed whatever the dictionary answers: the entries added here must
    // carry it, and no other value may be chosen instead.
    if (const Variant selected = CallParams.GetParam("selected"); !selected.isEmpty()) {
        // Set after the choices are filled, then disabled so it stays fixed.
        edt_selected->Set_Value(selected);
        edt_selected->setEnabled(false);
    }
}

void Tfrm_sm_glossary_desc_mtn::SetEdits() {
    // Edits fixed by the call bag keep the caller's value when the current row changes.
    if (CallParams.GetParam("name").isEmpty()) NameEdit()->SetValue(CellValue("name"));
    if (CallParams.GetParam("selected").isEmpty()) {
        edt_selected->Set_Value(CellValue("selected"));
        edt_selected->KeepShownText();
    }
}

void Tfrm_sm_glossary_desc_mtn::SetFocusToFirstEdit() {
    // When neither edit is enabled, focus stays where it was.
    if (NameEdit()->isEnabled()) NameEdit()->setFocus(Qt::OtherFocusReason);
    else if (edt_selected->isEnabled()) edt_selected->setFocus(Qt::OtherFocusReason);
}

// The name and the mark; an added entry also its glossary.
TOvParameters Tfrm_sm_glossary_desc_mtn::EditValues(bool inserting) {
    TOvParameters values;
    values.SetParam("name", TextOrEmpty(NameEdit()->GetValue()));
    values.SetParam("selected", TextOrEmpty(edt_selected->Get_Value()));
    // Only an insert names the glossary; a change sends the name and the mark alone.
    if (inserting) values.SetParam("glossarytype", TextOrEmpty(edt_glossarytype->GetValue()));
    return values;
}

void Tfrm_sm_glossary_desc_mtn::showEvent(QShowEvent* event) {
    TValueGridWindow::showEvent(event);
    orvex::client::CentreOnMainForm(this);
}

bool Tfrm_sm_glossary_desc_mtn::eventFilter(QObject* watched, QEvent* event) {
    // Only an empty mark is filled; a value already shown is kept.
    if (watched == edt_selected && event->type() == QEvent::FocusIn && !edt_selected->HasText())
        edt_selected->Set_Value(Variant(std::string(kNotSelected)));
    return TValueGridWindow::eventFilter(watched, event);
}
