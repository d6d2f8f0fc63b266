#include "client/sm/value_grid_window.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QVariant>

#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kDeleteQuestion = "是否真的要删除当前记录?";
// Delete is one keystroke: armed by its press in the grid, acted on at its first release there.
const char* const kDeleteArmed = "deleteKeyArmed";

}  // namespace

TValueGridWindow::TValueGridWindow(const Form& form, QWidget* owner)
    : TOvForm(owner), keyField_(form.keyField), byUse_(form.byUse) {
    setObjectName(QLatin1String(form.name));
    setWindowTitle(QString::fromUtf8(form.caption));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("tlb_main"));
    auto* buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(0);
    btn_insert = addButton(toolbar, buttons, "btn_insert", "增加", "增加记录", &TValueGridWindow::btn_insertClick);
    btn_delete = addButton(toolbar, buttons, "btn_delete", "删除", "删除记录", &TValueGridWindow::btn_deleteClick);
    btn_update = addButton(toolbar, buttons, "btn_update", "修改", "修改记录", &TValueGridWindow::btn_updateClick);
    btn_up = addButton(toolbar, buttons, "btn_up", "上移", "当前记录上移一条", &TValueGridWindow::btn_upClick);
    btn_down = addButton(toolbar, buttons, "btn_down", "下移", "当前记录下移一条", &TValueGridWindow::btn_downClick);
    btn_exit = addButton(toolbar, buttons, "btn_exit", "退出", "按ESC退出", &TValueGridWindow::btn_exitClick);
    buttons->addStretch();
    layout->addWidget(toolbar);

    pnl_uio = new QWidget(this);
    pnl_uio->setObjectName(QLatin1String(form.keyPanel));
    pnl_uio->setFixedHeight(37);
    key_ = new TOvEdit(pnl_uio);
    key_->setObjectName(QString::fromStdString("edt_" + form.keyField));
    key_->_EditLabel()->setCaption(QString::fromUtf8(form.keyCaption));
    key_->SetMaxLength(100);
    key_->setAttribute(Qt::WA_InputMethodEnabled, true);
    key_->setGeometry(72, 6, 200, 25);
    // Naming another key lists its values.
    key_->_OnValueChanged = [this](QObject*, const Variant&) { ListValues(); };
    layout->addWidget(pnl_uio);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    rows_ = new TValueRows(form.columns, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QLatin1String(form.grid));
    grid_->setModel(rows_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->verticalHeader()->hide();
    for (std::size_t c = 0; c < form.columns.size(); ++c) grid_->setColumnWidth(static_cast<int>(c), form.columns[c].width);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    pop_up = new QAction(QStringLiteral("上移"), grid_);
    pop_up->setObjectName(QStringLiteral("pop_up"));
    pop_down = new QAction(QStringLiteral("下移"), grid_);
    pop_down->setObjectName(QStringLiteral("pop_down"));
    connect(pop_up, &QAction::triggered, btn_up, &QPushButton::click);
    connect(pop_down, &QAction::triggered, btn_down, &QPushButton::click);
    grid_->addAction(pop_up);
    grid_->addAction(pop_down);
    // The edits and buttons follow the selected row (not every repaint, which would wipe what is
    // being typed).
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        SetEdits();
        SetButtonState();
    });
    grid_->installEventFilter(this);
    body->addWidget(grid_, 1);

    pnl_edit = new QWidget(this);
    pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
    pnl_edit->setFixedWidth(258);
    edt_Name = new TOvEdit(pnl_edit);
    edt_Name->setObjectName(QStringLiteral("edt_Name"));
    edt_Name->_EditLabel()->setCaption(QString::fromUtf8(form.nameCaption));
    edt_Name->SetMaxLength(100);
    edt_Name->setAttribute(Qt::WA_InputMethodEnabled, true);
    edt_Name->setGeometry(72, 12, 176, 25);
    body->addWidget(pnl_edit);
    layout->addLayout(body, 1);
}

TValueGridWindow::~TValueGridWindow() = default;

QPushButton* TValueGridWindow::addButton(QWidget* bar, QHBoxLayout* layout, const char* name, const char* caption,
                                         const char* hint, void (TValueGridWindow::*click)()) {
    auto* button = new QPushButton(QString::fromUtf8(caption), bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setFixedSize(60, 30);
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, [this, click] { orvex::client::Guarded([&] { (this->*click)(); }); });
    layout->addWidget(button);
    return button;
}

void TValueGridWindow::PrepareCall() {
    GlobalParams.SetData(GlobalParamstr());
    CallParams.SetData(CallParamstr());
    client_ = CreateClient(GlobalParams.GetParam("Server").toText());
    LastAddedName.clear();
}

void TValueGridWindow::OpenGrid() {
    rows_->Open();
    SelectRow(0);
}

int TValueGridWindow::CurrentRow() const { return grid_->currentIndex().row(); }

void TValueGridWindow::SelectRow(int row) { grid_->setCurrentIndex(rows_->index(row, 0)); }

bool TValueGridWindow::OnNewEntryRow() const { return CurrentRow() == rows_->rowCount() - 1; }

Variant TValueGridWindow::CellValue(const std::string& field) const {
    if (OnNewEntryRow()) return Variant();
    return Variant(rows_->Text(CurrentRow(), field).toStdString());
}

Variant TValueGridWindow::TextOrEmpty(const Variant& value) {
    return value.isEmpty() || value.isNull() ? Variant(std::string()) : value;
}

void TValueGridWindow::ListValues() {
    OperationParams.Clear();
    OperationParams.SetParam(keyField_, TextOrEmpty(key_->GetValue()));
    if (QueryMatchBy(OperationParams.GetData()) != 1) return;
    if (rstrs.isRecordset()) rows_->Load(*rstrs.recordset(), byUse_);
    else rows_->Open();
    SelectRow(0);
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::SetButtonState() {
    // Adding is open from every row: on a value row it adds the values shown in the edits.
    const bool value = !OnNewEntryRow();
    btn_insert->setEnabled(true);
    btn_update->setEnabled(value);
    btn_delete->setEnabled(value);
    btn_exit->setEnabled(true);
    setMoveButtonState();
}

// Up and down (buttons and popup entries): both off with one value or on the new-entry row, up
// off on the first row, down off on the last value.
void TValueGridWindow::setMoveButtonState() {
    const int rows = rows_->rowCount();
    const int row = CurrentRow();
    bool canUp = true, canDown = true;
    if (rows <= 2 || row == rows - 1) canUp = canDown = false;
    else if (row == 0) canUp = false;
    else if (row == rows - 2) canDown = false;
    btn_up->setEnabled(canUp);
    pop_up->setEnabled(canUp);
    btn_down->setEnabled(canDown);
    pop_down->setEnabled(canDown);
}

void TValueGridWindow::btn_insertClick() {
    if (!AfterHotkeyPress(btn_insert) || !edt_Name->CheckNotEmpty()) return;
    OperationParams = EditValues(true);
    const int done = client_->Insert(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    orvex::Recordset& added = *rstrs.recordset();
    added.first();
    if (!added.eof() && added.findField("name") >= 0) LastAddedName = added.value("name").toText();
    // A new value belongs at the end, where the new-entry row was; that row stays current.
    rows_->Append(added);
    SelectRow(rows_->Values());
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::btn_updateClick() {
    if (OnNewEntryRow() || !AfterHotkeyPress(btn_update) || !edt_Name->CheckNotEmpty()) return;
    const std::int32_t rid = rows_->Rid(CurrentRow());
    OperationParams = EditValues(false);
    const int done = client_->Update(GlobalParams.GetData(), rid, OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    rows_->Replace(CurrentRow(), *rstrs.recordset());
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::btn_deleteClick() {
    if (OnNewEntryRow() || !AfterHotkeyPress(btn_delete)) return;
    if (utl_public::ShowMessageDlg(kDeleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) != orvex::ui::mrOk)
        return;
    const std::int32_t rid = rows_->Rid(CurrentRow());
    const int done = client_->Delete(GlobalParams.GetData(), rid, rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1) return;
    rows_->Remove(CurrentRow());
    SetEdits();
    SetButtonState();
}

bool TValueGridWindow::ExchangeRows(int row, int other) {
    std::int32_t ord0 = 0, ord1 = 0;
    if (client_->ExchgOrdno(GlobalParams.GetData(), rows_->Rid(row), rows_->Rid(other), ord0, ord1, rstno, rststr,
                            rstrs) != 1)
        return false;
    rows_->Swap(row, other);
    return true;
}

// The moved value stays current.
void TValueGridWindow::btn_upClick() {
    const int row = CurrentRow();
    if (btn_up->isEnabled() && ExchangeRows(row, row - 1)) SelectRow(row - 1);
}

void TValueGridWindow::btn_downClick() {
    const int row = CurrentRow();
    if (btn_down->isEnabled() && ExchangeRows(row, row + 1)) SelectRow(row + 1);
}

void TValueGridWindow::btn_exitClick() { close(); }

void TValueGridWindow::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    SetFocusToFirstEdit();
}

void TValueGridWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btn_exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

// The grid's keys: Enter released focuses the first edit, Delete clicks delete once per
// keystroke (when the key pressed in the grid comes up there; repeats and stray releases do
// nothing), Esc pressed clicks exit.
bool TValueGridWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_) return TOvForm::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                btn_exit->click();
                return true;
            }
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) grid_->setProperty(kDeleteArmed, true);
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) break;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                SetFocusToFirstEdit();
            } else if (key->key() == Qt::Key_Delete && grid_->property(kDeleteArmed).toBool()) {
                grid_->setProperty(kDeleteArmed, false);
                btn_delete->click();
            }
            break;
        }
        case QEvent::FocusOut: grid_->setProperty(kDeleteArmed, false); break;
        default: break;
    }
    return TOvForm::eventFilter(watched, event);
}
