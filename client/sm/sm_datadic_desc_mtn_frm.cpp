#include "client/sm/sm_datadic_desc_mtn_frm.h"

#include <algorithm>
#include <numeric>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/calls/cio_sm_datadic_desc.h"
#include "client/calls/ufo_datadic.h"
#include "client/controls/ovdbcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "client/sm/value_grid.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;
namespace valuegrid = orvex::client::valuegrid;

namespace {

const char* const kCaption = "数据字典说明维护";
const char* const kDeleteQuestion = "是否真的要删除当前记录?";
const char* const kDefaultFlagDictionary = "缺省标志";
const char* const kNotDefault = "非缺省";

// Columns of the grid. The hidden use count keeps the order the server holds, so a move can be
// stored without reading the rows again.
enum Column : int { colRid = 0, colName, colCode, colDefflag, colDescr, colCount, kColumns };
const char* const kFields[kColumns] = {"rid", "name", "Code", "defflag", "Descr", "orderno"};

QString cellText(const orvex::Recordset& rows, const char* field) {
    const int index = rows.findField(field);
    if (index < 0) return {};
    const Variant& value = rows.value(static_cast<std::size_t>(index));
    return QString::fromStdString(utl_public::VarToTrimmedText(value.isEmpty() || value.isNull() ? "" : value.toText()));
}

Variant textOrEmpty(const Variant& value) { return value.isEmpty() || value.isNull() ? Variant(std::string()) : value; }

}  // namespace

Tfrm_sm_datadic_desc_mtn::Tfrm_sm_datadic_desc_mtn(QWidget* owner) : TOvForm(owner) {
    setObjectName(QStringLiteral("frm_sm_datadic_desc_mtn"));
    setWindowTitle(QString::fromUtf8(kCaption));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(640, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("tlb_main"));
    auto* buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(0);
    const auto button = [&](const char* name, const char* caption, const char* hint,
                            void (Tfrm_sm_datadic_desc_mtn::*click)()) {
        return valuegrid::AddToolButton(toolbar, buttons, name, caption, hint, [this, click] { (this->*click)(); });
    };
    btn_insert = button("btn_insert", "增加", "增加记录", &Tfrm_sm_datadic_desc_mtn::btn_insertClick);
    btn_delete = button("btn_delete", "删除", "删除记录", &Tfrm_sm_datadic_desc_mtn::btn_deleteClick);
    btn_update = button("btn_update", "修改", "修改记录", &Tfrm_sm_datadic_desc_mtn::btn_updateClick);
    btn_up = button("btn_up", "上移", "当前记录上移一条", &Tfrm_sm_datadic_desc_mtn::btn_upClick);
    btn_down = button("btn_down", "下移", "当前记录下移一条", &Tfrm_sm_datadic_desc_mtn::btn_downClick);
    btn_exit = button("btn_exit", "退出", "按ESC退出", &Tfrm_sm_datadic_desc_mtn::btn_exitClick);
    buttons->addStretch();
    layout->addWidget(toolbar);

    pnl_uio = new QWidget(this);
    pnl_uio->setObjectName(QStringLiteral("pnl_UIO"));
    pnl_uio->setFixedHeight(37);
    edt_datadictype = new TOvEdit(pnl_uio);
    edt_datadictype->setObjectName(QStringLiteral("edt_datadictype"));
    edt_datadictype->_EditLabel()->setCaption(QStringLiteral("字典分类"));
    edt_datadictype->SetMaxLength(100);
    edt_datadictype->setAttribute(Qt::WA_InputMethodEnabled, true);
    edt_datadictype->setGeometry(72, 6, 200, 25);
    // Typing another dictionary's name lists that dictionary.
    edt_datadictype->_OnValueChanged = [this](QObject*, const Variant&) {
        if (edt_datadictype->parentWidget()->objectName().compare(QLatin1String("pnl_UIO"), Qt::CaseInsensitive) == 0)
            container_sm_datadic_desc_init();
    };
    layout->addWidget(pnl_uio);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    grd_sm_datadic_desc = valuegrid::CreateGrid(this, "grd_sm_datadic_desc", btn_up, btn_down, pop_up, pop_down);
    // The edits and buttons follow the selected row (not every repaint, which would wipe what is
    // being typed).
    connect(grd_sm_datadic_desc, &QTableWidget::currentCellChanged, this, [this] {
        grd_sm_datadic_desc_SetEdit();
        grd_sm_datadic_desc_SetButtonState();
    });
    grd_sm_datadic_desc->installEventFilter(this);
    body->addWidget(grd_sm_datadic_desc, 1);

    pnl_edit = new QWidget(this);
    pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
    pnl_edit->setFixedWidth(258);
    const auto edit = [&](auto* control, const char* name, const char* caption, int top) {
        control->setObjectName(QLatin1String(name));
        control->_EditLabel()->setCaption(QString::fromUtf8(caption));
        control->setGeometry(72, top, 176, 25);
        return control;
    };
    edt_Name = edit(new TOvEdit(pnl_edit), "edt_Name", "字典名称", 12);
    edt_Name->SetMaxLength(100);
    edt_Name->setAttribute(Qt::WA_InputMethodEnabled, true);
    edt_Code = edit(new TOvEdit(pnl_edit), "edt_Code", "查询代码", 46);
    edt_Code->SetMaxLength(12);
    edt_defflag = edit(new TOvSysCode(pnl_edit), "edt_defflag", "缺省标志", 80);
    edt_defflag->installEventFilter(this);
    edt_Descr = edit(new TOvEdit(pnl_edit), "edt_Descr", "字典说明", 114);
    edt_Descr->SetMaxLength(100);
    // A dictionary value is its name alone on the server: nothing would keep a query code, a
    // default flag or a description, so these edits take no input.
    for (QWidget* unstored : {static_cast<QWidget*>(edt_Code), static_cast<QWidget*>(edt_defflag),
                              static_cast<QWidget*>(edt_Descr)})
        unstored->setEnabled(false);
    body->addWidget(pnl_edit);
    layout->addLayout(body, 1);
}

Tfrm_sm_datadic_desc_mtn::~Tfrm_sm_datadic_desc_mtn() = default;

bool Tfrm_sm_datadic_desc_mtn::InitForm() {
    GlobalParams.SetData(GlobalParamstr());
    CallParams.SetData(CallParamstr());
    cio_sm_datadic_desc = std::make_unique<Tcio_sm_datadic_desc>(GlobalParams.GetParam("Server").toText());
    LastInsertedName.clear();
    grd_sm_datadic_desc_init();
    edt_Init(edt_Name, "name");
    edt_Init(edt_Code, "Code");
    edt_defflag_Init();
    edt_Init(edt_Descr, "Descr");
    // Last: a dictionary fixed by the call bag is listed as it is set.
    edt_Init(edt_datadictype, "datadictype");
    grd_sm_datadic_desc_SetEdit();
    grd_sm_datadic_desc_SetButtonState();
    return true;
}

void Tfrm_sm_datadic_desc_mtn::edt_Init(TOvEdit* edit, const char* key) {
    const Variant value = CallParams.GetParam(key);
    if (value.isEmpty()) return;
    edit->SetValue(value);
    edit->setEnabled(false);
}

void Tfrm_sm_datadic_desc_mtn::edt_defflag_Init() {
    Variant items;
    if (GetDataDicItems(GlobalParams.GetData(), kDefaultFlagDictionary, items) && items.isRecordset()) {
        orvex::Recordset& rows = *items.recordset();
        // Dictionary values carry a name only; it is their key as well.
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString name = cellText(rows, "name");
            const QString code = cellText(rows, "code");
            edt_defflag->_Items().AddItem(name, Variant((code.isEmpty() ? name : code).toStdString()));
        }
    }
    if (const Variant value = CallParams.GetParam("defflag"); !value.isEmpty()) edt_defflag->SetValue(value);
}

void Tfrm_sm_datadic_desc_mtn::container_sm_datadic_desc_init() {
    OperationParams.Clear();
    OperationParams.SetParam("datadictype", textOrEmpty(edt_datadictype->GetValue()));
    LastResult = cio_sm_datadic_desc->QueryMatchBy(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr,
                                                   rstrs);
    if (LastResult != 1) return;
    grd_sm_datadic_desc_Clear();
    grd_sm_datadic_desc_Show(rstrs);
    grd_sm_datadic_desc->setCurrentCell(0, colName);
    grd_sm_datadic_desc_SetEdit();
    grd_sm_datadic_desc_SetButtonState();
}

// The header is the title row; the last row is the new-value row.
void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_init() {
    grd_sm_datadic_desc->setColumnCount(kColumns);
    grd_sm_datadic_desc->setHorizontalHeaderLabels({QStringLiteral("rid"), QStringLiteral("字典名称"),
                                                    QStringLiteral("查询代码"), QStringLiteral("缺省标志"),
                                                    QStringLiteral("字典说明"), QStringLiteral("orderno")});
    grd_sm_datadic_desc->setColumnHidden(colRid, true);
    grd_sm_datadic_desc->setColumnHidden(colCount, true);
    grd_sm_datadic_desc->setColumnWidth(colName, 80);
    grd_sm_datadic_desc->setColumnWidth(colCode, 60);
    grd_sm_datadic_desc->setColumnWidth(colDefflag, 60);
    grd_sm_datadic_desc->setColumnWidth(colDescr, 300);
    grd_sm_datadic_desc->setRowCount(1);
    grd_sm_datadic_desc->setCurrentCell(0, colName);
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Clear() {
    grd_sm_datadic_desc->clearContents();
    grd_sm_datadic_desc->setRowCount(1);
}

void Tfrm_sm_datadic_desc_mtn::SetRow(int row, const orvex::Recordset& rows) {
    for (int column = colRid; column < kColumns; ++column)
        grd_sm_datadic_desc->setItem(row, column, new QTableWidgetItem(cellText(rows, kFields[column])));
}

// The dictionary's order: the most used first, then the older value, as the server stores it.
void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Show(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::Recordset& set = *rows.recordset();
    std::vector<std::size_t> order(set.recordCount());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t rid = set.fieldIndex("rid"), count = set.fieldIndex("orderno");
    const auto number = [&](std::size_t row, std::size_t field) { return set.cell(row, field).toInt64(); };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (number(a, count) != number(b, count)) return number(a, count) > number(b, count);
        return number(a, rid) < number(b, rid);
    });
    grd_sm_datadic_desc->setRowCount(static_cast<int>(set.recordCount()) + 1);
    int row = 0;
    for (std::size_t record : order) {
        set.first();
        for (std::size_t skip = 0; skip < record; ++skip) set.next();
        SetRow(row++, set);
    }
    grd_sm_datadic_desc->setCurrentCell(0, colName);
}

bool Tfrm_sm_datadic_desc_mtn::OnEmptyRow() const {
    return grd_sm_datadic_desc->currentRow() == grd_sm_datadic_desc->rowCount() - 1;
}

std::int32_t Tfrm_sm_datadic_desc_mtn::RidOf(int row) const {
    const QTableWidgetItem* item = grd_sm_datadic_desc->item(row, colRid);
    return item ? item->text().trimmed().toInt() : 0;
}

std::int32_t Tfrm_sm_datadic_desc_mtn::CountOf(int row) const {
    const QTableWidgetItem* item = grd_sm_datadic_desc->item(row, colCount);
    return item ? item->text().trimmed().toInt() : 0;
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_SetEdit() {
    const int row = grd_sm_datadic_desc->currentRow();
    const bool empty = OnEmptyRow();
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = grd_sm_datadic_desc->item(row, column);
        return Variant((item ? item->text().trimmed() : QString()).toStdString());
    };
    const auto follow = [&](TOvCustomDBEdit* edit, const char* key, int column) {
        if (!CallParams.GetParam(key).isEmpty()) return;
        if (empty) edit->SetValue(Variant());
        else edit->SetValue(cell(column));
    };
    follow(edt_Name, "name", colName);
    follow(edt_Code, "Code", colCode);
    follow(edt_defflag, "defflag", colDefflag);
    follow(edt_Descr, "Descr", colDescr);
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_SetButtonState() {
    // Adding is open from every row: on a value row it adds the values shown in the edits.
    const bool value = !OnEmptyRow();
    btn_insert->setEnabled(true);
    btn_update->setEnabled(value);
    btn_delete->setEnabled(value);
    btn_exit->setEnabled(true);
    grd_sm_datadic_desc_SetMoveButtonState();
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_SetMoveButtonState() {
    valuegrid::SetMoveButtonState(grd_sm_datadic_desc, btn_up, pop_up, btn_down, pop_down);
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_SetRID() { Rid = OnEmptyRow() ? 0 : RidOf(grd_sm_datadic_desc->currentRow()); }

bool Tfrm_sm_datadic_desc_mtn::ChkEditNotNull() { return edt_Name->CheckNotEmpty(); }

// The name and the dictionary: the columns a value row has.
void Tfrm_sm_datadic_desc_mtn::SetEditToBloParam() {
    OperationParams.Clear();
    OperationParams.SetParam("name", textOrEmpty(edt_Name->GetValue()));
    OperationParams.SetParam("datadictype", edt_datadictype->GetValue());
}

void Tfrm_sm_datadic_desc_mtn::SetFocusToFirstEdit() {
    for (QWidget* edit : {static_cast<QWidget*>(edt_Name), static_cast<QWidget*>(edt_defflag),
                          static_cast<QWidget*>(edt_Code), static_cast<QWidget*>(edt_Descr)})
        if (edit->isEnabled()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void Tfrm_sm_datadic_desc_mtn::btn_insertClick() {
    if (!AfterHotkeyPress(btn_insert) || !ChkEditNotNull()) return;
    SetEditToBloParam();
    LastResult = cio_sm_datadic_desc->Insert(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (LastResult != 1 || !rstrs.isRecordset()) return;
    orvex::Recordset& rows = *rstrs.recordset();
    rows.first();
    if (!rows.eof()) LastInsertedName = cellText(rows, "name").toStdString();
    grd_sm_datadic_desc_Insert(rstrs);
    grd_sm_datadic_desc_SetEdit();
    grd_sm_datadic_desc_SetButtonState();
}

// A new value is used once less than any other, so it belongs at the end: below every value of
// the dictionary, where the new-value row was.
void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Insert(const Variant& rows) {
    orvex::Recordset& set = *rows.recordset();
    for (set.first(); !set.eof(); set.next()) {
        const int last = grd_sm_datadic_desc->rowCount() - 1;
        SetRow(last, set);
        grd_sm_datadic_desc->setRowCount(last + 2);
    }
    grd_sm_datadic_desc->setCurrentCell(grd_sm_datadic_desc->rowCount() - 1, colName);
}

void Tfrm_sm_datadic_desc_mtn::btn_updateClick() {
    if (OnEmptyRow() || !AfterHotkeyPress(btn_update) || !ChkEditNotNull()) return;
    grd_sm_datadic_desc_SetRID();
    SetEditToBloParam();
    LastResult =
        cio_sm_datadic_desc->Update(GlobalParams.GetData(), Rid, OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (LastResult != 1 || !rstrs.isRecordset()) return;
    grd_sm_datadic_desc_Update(rstrs);
    grd_sm_datadic_desc_SetEdit();
    grd_sm_datadic_desc_SetButtonState();
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Update(const Variant& rows) {
    orvex::Recordset& set = *rows.recordset();
    set.first();
    if (!set.eof()) SetRow(grd_sm_datadic_desc->currentRow(), set);
}

void Tfrm_sm_datadic_desc_mtn::btn_deleteClick() {
    if (OnEmptyRow() || !AfterHotkeyPress(btn_delete)) return;
    if (utl_public::ShowMessageDlg(kDeleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) != orvex::ui::mrOk)
        return;
    grd_sm_datadic_desc_SetRID();
    LastResult = cio_sm_datadic_desc->Delete(GlobalParams.GetData(), Rid, rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (LastResult != 1) return;
    grd_sm_datadic_desc_Delete();
    grd_sm_datadic_desc_SetEdit();
    grd_sm_datadic_desc_SetButtonState();
}

void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Delete() {
    grd_sm_datadic_desc->removeRow(grd_sm_datadic_desc->currentRow());
}

// Exchanges the current value with its neighbour at other and stores the new order. The order
// is the use count, highest first, so after the exchange every value from the bottom up must
// count more than the one below it; a value keeps its own count when that already holds and is
// raised just above the one below otherwise. Counts only grow: each value keeps at least the
// uses it had. Only the values whose count changes are written. Should a write fail, the
// dictionary is read again, so the grid shows what the server holds.
void Tfrm_sm_datadic_desc_mtn::grd_sm_datadic_desc_Move(int other) {
    const int row = grd_sm_datadic_desc->currentRow();
    const int values = grd_sm_datadic_desc->rowCount() - 1;
    std::vector<std::int32_t> rids, counts;
    for (int r = 0; r < values; ++r) {
        rids.push_back(RidOf(r));
        counts.push_back(CountOf(r));
    }
    std::swap(rids[row], rids[other]);
    std::swap(counts[row], counts[other]);
    std::vector<std::int32_t> wanted(counts);
    for (int i = values - 2; i >= 0; --i) wanted[i] = std::max(counts[i], wanted[i + 1] + 1);

    for (int i = values - 1; i >= 0; --i) {
        if (wanted[i] == counts[i]) continue;
        OperationParams.Clear();
        OperationParams.SetParam("orderno", Variant(static_cast<std::int32_t>(wanted[i])));
        LastResult =
            cio_sm_datadic_desc->Update(GlobalParams.GetData(), rids[i], OperationParams.GetData(), rstno, rststr, rstrs);
        if (LastResult != 1) {
            container_sm_datadic_desc_init();
            return;
        }
    }
    valuegrid::ExchangeRows(grd_sm_datadic_desc, row, other, colName);
    for (int i = 0; i < values; ++i)
        grd_sm_datadic_desc->setItem(i, colCount, new QTableWidgetItem(QString::number(wanted[i])));
}

void Tfrm_sm_datadic_desc_mtn::btn_upClick() {
    if (btn_up->isEnabled()) grd_sm_datadic_desc_Move(grd_sm_datadic_desc->currentRow() - 1);
}

void Tfrm_sm_datadic_desc_mtn::btn_downClick() {
    if (btn_down->isEnabled()) grd_sm_datadic_desc_Move(grd_sm_datadic_desc->currentRow() + 1);
}

void Tfrm_sm_datadic_desc_mtn::btn_exitClick() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

// Inside the desktop the window fills its frame, maximised, as a working area rather than a box.
void Tfrm_sm_datadic_desc_mtn::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !maximised_) {
        maximised_ = true;
        frame->showMaximized();
    }
    SetFocusToFirstEdit();
}

void Tfrm_sm_datadic_desc_mtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btn_exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

bool Tfrm_sm_datadic_desc_mtn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_sm_datadic_desc) {
        if (valuegrid::HandleGridKey(watched, event, [this] { SetFocusToFirstEdit(); }, btn_delete, btn_exit)) return true;
    } else if (watched == edt_defflag && event->type() == QEvent::FocusIn && edt_defflag->text().isEmpty()) {
        edt_defflag->SetValue(Variant(std::string(kNotDefault)));
    }
    return TOvForm::eventFilter(watched, event);
}
