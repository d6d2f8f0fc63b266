#include "client/sm/sm_glossary_desc_mtn_frm.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/calls/cio_sm_glossary_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/sm/value_grid.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;
namespace valuegrid = orvex::client::valuegrid;

namespace {

const char* const kCaption = "常用词汇说明维护";
const char* const kDeleteQuestion = "是否真的要删除当前记录?";
const char* const kSelectedDictionary = "选中标志";
const char* const kNotSelected = "未选中";

enum Column : int { colRid = 0, colName = 1, colSelected = 2 };

QString trimmed(const Variant& value) {
    return QString::fromStdString(utl_public::VarToTrimmedText(value.isEmpty() || value.isNull() ? "" : value.toText()));
}

}  // namespace

Tfrm_sm_glossary_desc_mtn::Tfrm_sm_glossary_desc_mtn(QWidget* owner) : TOvForm(owner) {
    setObjectName(QStringLiteral("frm_sm_glossary_desc_mtn"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(518, 409);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("tlb_main"));
    auto* buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(0);
    const auto button = [&](const char* name, const char* caption, const char* hint, void (Tfrm_sm_glossary_desc_mtn::*click)()) {
        return valuegrid::AddToolButton(toolbar, buttons, name, caption, hint, [this, click] { (this->*click)(); });
    };
    btn_insert = button("btn_insert", "增加", "增加记录", &Tfrm_sm_glossary_desc_mtn::btn_insertClick);
    btn_delete = button("btn_delete", "删除", "删除记录", &Tfrm_sm_glossary_desc_mtn::btn_deleteClick);
    btn_update = button("btn_update", "修改", "修改记录", &Tfrm_sm_glossary_desc_mtn::btn_updateClick);
    btn_up = button("btn_up", "上移", "当前记录上移一条", &Tfrm_sm_glossary_desc_mtn::btn_upClick);
    btn_down = button("btn_down", "下移", "当前记录下移一条", &Tfrm_sm_glossary_desc_mtn::btn_downClick);
    btn_exit = button("btn_exit", "退出", "按ESC退出", &Tfrm_sm_glossary_desc_mtn::btn_exitClick);
    buttons->addStretch();
    layout->addWidget(toolbar);

    pnl_uio = new QWidget(this);
    pnl_uio->setObjectName(QStringLiteral("pnl_uio"));
    pnl_uio->setFixedHeight(37);
    edt_glossarytype = new TOvEdit(pnl_uio);
    edt_glossarytype->setObjectName(QStringLiteral("edt_glossarytype"));
    edt_glossarytype->_EditLabel()->setCaption(QStringLiteral("词汇分类"));
    edt_glossarytype->SetMaxLength(100);
    edt_glossarytype->setGeometry(72, 6, 200, 25);
    edt_glossarytype->_OnValueChanged = [this](QObject*, const Variant&) { container_sm_glossary_desc_init(); };
    layout->addWidget(pnl_uio);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    grd_sm_glossary_desc = valuegrid::CreateGrid(this, "grd_sm_glossary_desc", btn_up, btn_down, pop_up, pop_down);
    // The edits and buttons follow the selected row.
    connect(grd_sm_glossary_desc, &QTableWidget::currentCellChanged, this, [this] {
        grd_sm_glossary_desc_SetEdit();
        grd_sm_glossary_desc_SetButtonState();
    });
    grd_sm_glossary_desc->installEventFilter(this);
    body->addWidget(grd_sm_glossary_desc, 1);

    pnl_edit = new QWidget(this);
    pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
    pnl_edit->setFixedWidth(258);
    edt_Name = new TOvEdit(pnl_edit);
    edt_Name->setObjectName(QStringLiteral("edt_Name"));
    edt_Name->_EditLabel()->setCaption(QStringLiteral("词汇名称"));
    edt_Name->SetMaxLength(100);
    edt_Name->setAttribute(Qt::WA_InputMethodEnabled, true);
    edt_Name->setGeometry(72, 12, 176, 25);
    edt_selected = new TOvMemoryEdit(pnl_edit);
    edt_selected->setObjectName(QStringLiteral("edt_selected"));
    edt_selected->_EditLabel()->setCaption(QStringLiteral("选中标志"));
    edt_selected->set_CanNew(false);
    edt_selected->setGeometry(72, 46, 176, 25);
    edt_selected->installEventFilter(this);
    body->addWidget(pnl_edit);
    layout->addLayout(body, 1);
}

Tfrm_sm_glossary_desc_mtn::~Tfrm_sm_glossary_desc_mtn() = default;

bool Tfrm_sm_glossary_desc_mtn::InitForm() {
    GlobalParams.SetData(GlobalParamstr());
    CallParams.SetData(CallParamstr());
    cio_sm_glossary_desc = std::make_unique<Tcio_sm_glossary_desc>(GlobalParams.GetParam("Server").toText());
    LastAddedName.clear();
    if (CallParams.GetParam("glossarytype").isEmpty()) return false;
    grd_sm_glossary_desc_init();
    // Setting the glossary reads its entries (the edit's value-changed event).
    edt_glossarytype->SetValue(CallParams.GetParam("glossarytype"));
    edt_glossarytype->setEnabled(false);
    if (const Variant name = CallParams.GetParam("name"); !name.isEmpty()) {
        edt_Name->SetValue(name);
        edt_Name->setEnabled(false);
    }
    edt_selected_Init();
    grd_sm_glossary_desc_SetButtonState();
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
        const std::size_t name = rows.recordCount() == 0 ? 0 : rows.fieldIndex("name");
        for (std::size_t row = 0; row < rows.recordCount(); ++row)
            edt_selected->Items().Add(QString::fromStdString(rows.cell(row, name).toText()));
    }
    // The caller's value is fixed whatever the dictionary answers: the entries added here must
    // carry it, and no other value may be chosen instead.
    if (const Variant selected = CallParams.GetParam("selected"); !selected.isEmpty()) {
        edt_selected->Set_Value(selected);
        edt_selected->setEnabled(false);
    }
}

void Tfrm_sm_glossary_desc_mtn::container_sm_glossary_desc_init() {
    OperationParams.Clear();
    OperationParams.SetParam("glossarytype", EditValue(edt_glossarytype));
    if (cio_sm_glossary_desc->QueryMatchBy(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr, rstrs) != 1)
        return;
    grd_sm_glossary_desc_Clear();
    grd_sm_glossary_desc_Show(rstrs);
    grd_sm_glossary_desc->setCurrentCell(0, colName);
    grd_sm_glossary_desc_SetEdit();
    grd_sm_glossary_desc_SetButtonState();
}

// The header is the title row; the last row is the new-entry row.
void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_init() {
    grd_sm_glossary_desc->setColumnCount(3);
    grd_sm_glossary_desc->setHorizontalHeaderLabels({QStringLiteral("rid"), QStringLiteral("词汇名称"), QStringLiteral("选中标志")});
    grd_sm_glossary_desc->setColumnHidden(colRid, true);
    grd_sm_glossary_desc->setColumnWidth(colName, 80);
    grd_sm_glossary_desc->setColumnWidth(colSelected, 60);
    grd_sm_glossary_desc->setRowCount(1);
    grd_sm_glossary_desc->setCurrentCell(0, colName);
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Clear() {
    grd_sm_glossary_desc->clearContents();
    grd_sm_glossary_desc->setRowCount(1);
}

void Tfrm_sm_glossary_desc_mtn::SetRowFromRecord(int row, const Variant& rows) {
    const orvex::Recordset& set = *rows.recordset();
    const char* const fields[] = {"rid", "name", "selected"};
    for (int column = colRid; column <= colSelected; ++column)
        grd_sm_glossary_desc->setItem(row, column, new QTableWidgetItem(trimmed(set.value(fields[column]))));
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Show(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::Recordset& set = *rows.recordset();
    grd_sm_glossary_desc->setRowCount(static_cast<int>(set.recordCount()) + 1);
    int row = 0;
    for (set.first(); !set.eof(); set.next()) SetRowFromRecord(row++, rows);
    grd_sm_glossary_desc->setCurrentCell(0, colName);
}

bool Tfrm_sm_glossary_desc_mtn::OnNewEntryRow() const {
    return grd_sm_glossary_desc->currentRow() == grd_sm_glossary_desc->rowCount() - 1;
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_SetEdit() {
    const int row = grd_sm_glossary_desc->currentRow();
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = grd_sm_glossary_desc->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    if (CallParams.GetParam("name").isEmpty()) {
        if (OnNewEntryRow()) edt_Name->SetValue(Variant());
        else edt_Name->SetValue(Variant(cell(colName).toStdString()));
    }
    if (CallParams.GetParam("selected").isEmpty()) {
        if (OnNewEntryRow()) edt_selected->Set_Value(Variant());
        else edt_selected->Set_Value(Variant(cell(colSelected).toStdString()));
    }
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_SetButtonState() {
    // Adding is open from every row: on an entry row it adds the values shown in the edits.
    const bool entry = !OnNewEntryRow();
    btn_insert->setEnabled(true);
    btn_update->setEnabled(entry);
    btn_delete->setEnabled(entry);
    btn_exit->setEnabled(true);
    grd_sm_glossary_desc_SetMoveButtonState();
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_SetMoveButtonState() {
    valuegrid::SetMoveButtonState(grd_sm_glossary_desc, btn_up, pop_up, btn_down, pop_down);
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_SetRID() {
    if (OnNewEntryRow()) {
        Rid = 0;
        return;
    }
    const QTableWidgetItem* item = grd_sm_glossary_desc->item(grd_sm_glossary_desc->currentRow(), colRid);
    Rid = item ? item->text().trimmed().toInt() : 0;
}

void Tfrm_sm_glossary_desc_mtn::SetFocusToFirstEdit() {
    if (edt_Name->isEnabled()) edt_Name->setFocus(Qt::OtherFocusReason);
    else if (edt_selected->isEnabled()) edt_selected->setFocus(Qt::OtherFocusReason);
}

Variant Tfrm_sm_glossary_desc_mtn::EditValue(TOvEdit* edit) const {
    const Variant value = edit->GetValue();
    return value.isEmpty() || value.isNull() ? Variant(std::string()) : value;
}

Variant Tfrm_sm_glossary_desc_mtn::SelectedValue() const {
    const Variant value = edt_selected->Get_Value();
    return value.isEmpty() || value.isNull() ? Variant(std::string()) : value;
}

void Tfrm_sm_glossary_desc_mtn::btn_insertClick() {
    if (!AfterHotkeyPress(btn_insert) || !edt_Name->CheckNotEmpty()) return;
    OperationParams.Clear();
    OperationParams.SetParam("name", EditValue(edt_Name));
    OperationParams.SetParam("selected", SelectedValue());
    OperationParams.SetParam("glossarytype", EditValue(edt_glossarytype));
    const int done = cio_sm_glossary_desc->Insert(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    orvex::Recordset& rows = *rstrs.recordset();
    rows.first();
    if (!rows.eof()) LastAddedName = rows.value("name").toText();
    grd_sm_glossary_desc_Insert(rstrs);
    grd_sm_glossary_desc_SetEdit();
    grd_sm_glossary_desc_SetButtonState();
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Insert(const Variant& rows) {
    orvex::Recordset& set = *rows.recordset();
    for (set.first(); !set.eof(); set.next()) {
        const int last = grd_sm_glossary_desc->rowCount() - 1;
        SetRowFromRecord(last, rows);
        grd_sm_glossary_desc->setRowCount(last + 2);
    }
    grd_sm_glossary_desc->setCurrentCell(grd_sm_glossary_desc->rowCount() - 1, colName);
}

void Tfrm_sm_glossary_desc_mtn::btn_updateClick() {
    if (OnNewEntryRow() || !AfterHotkeyPress(btn_update) || !edt_Name->CheckNotEmpty()) return;
    grd_sm_glossary_desc_SetRID();
    OperationParams.Clear();
    OperationParams.SetParam("name", EditValue(edt_Name));
    OperationParams.SetParam("selected", SelectedValue());
    const int done =
        cio_sm_glossary_desc->Update(GlobalParams.GetData(), Rid, OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    grd_sm_glossary_desc_Update(rstrs);
    grd_sm_glossary_desc_SetEdit();
    grd_sm_glossary_desc_SetButtonState();
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Update(const Variant& rows) {
    rows.recordset()->first();
    if (!rows.recordset()->eof()) SetRowFromRecord(grd_sm_glossary_desc->currentRow(), rows);
}

void Tfrm_sm_glossary_desc_mtn::btn_deleteClick() {
    if (OnNewEntryRow() || !AfterHotkeyPress(btn_delete)) return;
    if (utl_public::ShowMessageDlg(kDeleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) != orvex::ui::mrOk)
        return;
    grd_sm_glossary_desc_SetRID();
    const int done = cio_sm_glossary_desc->Delete(GlobalParams.GetData(), Rid, rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1) return;
    grd_sm_glossary_desc_Delete();
    grd_sm_glossary_desc_SetEdit();
    grd_sm_glossary_desc_SetButtonState();
}

void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Delete() {
    grd_sm_glossary_desc->removeRow(grd_sm_glossary_desc->currentRow());
}

// Exchanges the current row with the row at other once the server has exchanged their order;
// the selection stays on the moved entry.
void Tfrm_sm_glossary_desc_mtn::grd_sm_glossary_desc_Exchange(int other) {
    const int row = grd_sm_glossary_desc->currentRow();
    const auto rid = [&](int r) {
        const QTableWidgetItem* item = grd_sm_glossary_desc->item(r, colRid);
        return item ? item->text().trimmed().toInt() : 0;
    };
    std::int32_t ord0 = 0, ord1 = 0;
    if (cio_sm_glossary_desc->ExchgOrdno(GlobalParams.GetData(), rid(row), rid(other), ord0, ord1, rstno, rststr,
                                         rstrs) != 1)
        return;
    valuegrid::ExchangeRows(grd_sm_glossary_desc, row, other, colName);
}

void Tfrm_sm_glossary_desc_mtn::btn_upClick() {
    if (btn_up->isEnabled()) grd_sm_glossary_desc_Exchange(grd_sm_glossary_desc->currentRow() - 1);
}

void Tfrm_sm_glossary_desc_mtn::btn_downClick() {
    if (btn_down->isEnabled()) grd_sm_glossary_desc_Exchange(grd_sm_glossary_desc->currentRow() + 1);
}

void Tfrm_sm_glossary_desc_mtn::btn_exitClick() { close(); }

void Tfrm_sm_glossary_desc_mtn::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    orvex::client::CentreOnMainForm(this);
    SetFocusToFirstEdit();
}

void Tfrm_sm_glossary_desc_mtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btn_exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

bool Tfrm_sm_glossary_desc_mtn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_sm_glossary_desc) {
        if (valuegrid::HandleGridKey(watched, event, [this] { SetFocusToFirstEdit(); }, btn_delete, btn_exit)) return true;
    } else if (watched == edt_selected && event->type() == QEvent::FocusIn && !edt_selected->HasText()) {
        edt_selected->Set_Value(Variant(std::string(kNotSelected)));
    }
    return TOvForm::eventFilter(watched, event);
}
