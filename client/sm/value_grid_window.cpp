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

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/forms/application.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/row_as_read.h"
#include "shared/shown_order.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

const char* const kDeleteQuestion = "是否真的要删除当前记录?";
// Delete is one keystroke: armed by its press in the grid, acted on at its first release there.
const char* const kDeleteArmed = "deleteKeyArmed";

// The columns a bag of values names.
std::vector<std::string> columnsOf(const TOvParameters& values) {
    std::vector<std::string> columns;
    for (int i = 0; i < values.ParamCount(); ++i) columns.push_back(values.GetParamName(i));
    return columns;
}

// Whether every closed list among the edits takes its text; the first that does not refuses it (its
// hint shown, its text kept), at every click as at every attempt to leave it. A disabled edit holds
// what the caller fixed, whatever the list. A stored value shown and left alone is kept by a change
// of its row, and judged for a new row.
bool closedListsTakeTheirTexts(const QWidget& edits, bool newRow) {
    for (TOvMemoryEdit* edit : edits.findChildren<TOvMemoryEdit*>())
        if (edit->isEnabled() && !(newRow ? edit->CheckInListForNewRow() : edit->CheckInList())) return false;
    return true;
}

}  // namespace

struct TValueGridWindow::State {
    std::string keyField;
    bool byUse = false;
    TOvEdit* key = nullptr;
    QTableView* grid = nullptr;
    TValueRows* rows = nullptr;
    std::unique_ptr<TableOperations> client;
    QPushButton *btn_insert = nullptr, *btn_delete = nullptr, *btn_update = nullptr, *btn_up = nullptr,
                *btn_down = nullptr, *btn_exit = nullptr;
    QAction *pop_up = nullptr, *pop_down = nullptr;
    QWidget* pnl_edit = nullptr;
    TOvEdit* edt_Name = nullptr;
};

TValueGridWindow::TValueGridWindow(const Form& form, QWidget* owner) : TOvForm(owner), d(std::make_unique<State>()) {
    d->keyField = form.keyField;
    d->byUse = form.byUse;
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
    d->btn_insert = addButton(toolbar, buttons, "btn_insert", "增加", "增加记录", &TValueGridWindow::btn_insertClick);
    d->btn_delete = addButton(toolbar, buttons, "btn_delete", "删除", "删除记录", &TValueGridWindow::btn_deleteClick);
    d->btn_update = addButton(toolbar, buttons, "btn_update", "修改", "修改记录", &TValueGridWindow::btn_updateClick);
    d->btn_up = addButton(toolbar, buttons, "btn_up", "上移", "当前记录上移一条", &TValueGridWindow::btn_upClick);
    d->btn_down = addButton(toolbar, buttons, "btn_down", "下移", "当前记录下移一条", &TValueGridWindow::btn_downClick);
    d->btn_exit = addButton(toolbar, buttons, "btn_exit", "退出", "按ESC退出", &TValueGridWindow::btn_exitClick);
    buttons->addStretch();
    layout->addWidget(toolbar);

    auto* keyPanel = new QWidget(this);
    keyPanel->setObjectName(QLatin1String(form.keyPanel));
    keyPanel->setFixedHeight(37);
    d->key = new TOvEdit(keyPanel);
    d->key->setObjectName(QString::fromStdString("edt_" + form.keyField));
    d->key->_EditLabel()->setCaption(QString::fromUtf8(form.keyCaption));
    d->key->SetMaxLength(100);
    d->key->setAttribute(Qt::WA_InputMethodEnabled, true);
    d->key->setGeometry(72, 6, 200, 25);
    // Naming another key lists its values.
    d->key->_OnValueChanged = [this](QObject*, const Variant&) { ListValues(); };
    layout->addWidget(keyPanel);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    d->rows = new TValueRows(form.columns, this);
    d->grid = new QTableView(this);
    d->grid->setObjectName(QLatin1String(form.grid));
    d->grid->setModel(d->rows);
    d->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    d->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->grid->verticalHeader()->setDefaultSectionSize(20);
    d->grid->verticalHeader()->hide();
    for (std::size_t c = 0; c < form.columns.size(); ++c)
        d->grid->setColumnWidth(static_cast<int>(c), form.columns[c].width);
    d->grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    d->pop_up = new QAction(QStringLiteral("上移"), d->grid);
    d->pop_up->setObjectName(QStringLiteral("pop_up"));
    d->pop_down = new QAction(QStringLiteral("下移"), d->grid);
    d->pop_down->setObjectName(QStringLiteral("pop_down"));
    connect(d->pop_up, &QAction::triggered, d->btn_up, &QPushButton::click);
    connect(d->pop_down, &QAction::triggered, d->btn_down, &QPushButton::click);
    d->grid->addAction(d->pop_up);
    d->grid->addAction(d->pop_down);
    // The edits and buttons follow the selected row (not every repaint, which would wipe what is
    // being typed).
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        SetEdits();
        SetButtonState();
    });
    d->grid->installEventFilter(this);
    body->addWidget(d->grid, 1);

    d->pnl_edit = new QWidget(this);
    d->pnl_edit->setObjectName(QStringLiteral("pnl_edit"));
    d->pnl_edit->setFixedWidth(258);
    d->edt_Name = new TOvEdit(d->pnl_edit);
    d->edt_Name->setObjectName(QStringLiteral("edt_Name"));
    d->edt_Name->_EditLabel()->setCaption(QString::fromUtf8(form.nameCaption));
    d->edt_Name->SetMaxLength(100);
    d->edt_Name->setAttribute(Qt::WA_InputMethodEnabled, true);
    d->edt_Name->setGeometry(72, 12, 176, 25);
    body->addWidget(d->pnl_edit);
    layout->addLayout(body, 1);
}

TValueGridWindow::~TValueGridWindow() = default;

TValueRows* TValueGridWindow::Rows() const { return d->rows; }
QTableView* TValueGridWindow::Grid() const { return d->grid; }
TOvEdit* TValueGridWindow::KeyEdit() const { return d->key; }
TOvEdit* TValueGridWindow::NameEdit() const { return d->edt_Name; }
QWidget* TValueGridWindow::EditPanel() const { return d->pnl_edit; }
TableOperations& TValueGridWindow::Client() { return *d->client; }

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
    d->client = CreateClient(GlobalParams.GetParam("Server").toText());
    LastAddedName.clear();
}

void TValueGridWindow::OpenGrid() {
    d->rows->Open();
    SelectRow(0);
}

int TValueGridWindow::CurrentRow() const { return d->grid->currentIndex().row(); }

void TValueGridWindow::SelectRow(int row) { d->grid->setCurrentIndex(d->rows->index(row, 0)); }

bool TValueGridWindow::OnNewEntryRow() const { return CurrentRow() == d->rows->rowCount() - 1; }

Variant TValueGridWindow::CellValue(const std::string& field) const {
    if (OnNewEntryRow() || KeptValue(field)) return Variant();
    return Variant(d->rows->Text(CurrentRow(), field).toStdString());
}

bool TValueGridWindow::KeptValue(const std::string& field) const {
    return !OnNewEntryRow() && d->rows->Stored(CurrentRow(), field).isByteArray();
}

// The values without those an edit left empty over a stored value it cannot show: the user did not
// touch them, so the row keeps them as stored.
TOvParameters TValueGridWindow::withoutKeptValues(const TOvParameters& values) const {
    TOvParameters sent;
    for (int i = 0; i < values.ParamCount(); ++i) {
        const std::string field = values.GetParamName(i);
        const Variant value = values.GetParamByIndex(i);
        const bool untouched = value.isEmpty() || value.isNull() || (value.isText() && value.text().empty());
        if (!(untouched && KeptValue(field))) sent.SetParam(field, value);
    }
    return sent;
}

Variant TValueGridWindow::TextOrEmpty(const Variant& value) {
    return value.isEmpty() || value.isNull() ? Variant(std::string()) : value;
}

void TValueGridWindow::ListValues() {
    OperationParams.Clear();
    OperationParams.SetParam(d->keyField, TextOrEmpty(d->key->GetValue()));
    if (QueryMatchBy(OperationParams.GetData()) != 1) return;
    if (rstrs.isRecordset()) d->rows->Load(*rstrs.recordset(), d->byUse);
    else d->rows->Open();
    SelectRow(0);
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::SetButtonState() {
    // Adding is open from every row: on a value row it adds the values shown in the edits.
    const bool value = !OnNewEntryRow();
    d->btn_insert->setEnabled(true);
    d->btn_update->setEnabled(value);
    d->btn_delete->setEnabled(value);
    d->btn_exit->setEnabled(true);
    setMoveButtonState();
}

// Up and down (buttons and popup entries): both off with one value or on the new-entry row, up
// off on the first row, down off on the last value.
void TValueGridWindow::setMoveButtonState() {
    const int rows = d->rows->rowCount();
    const int row = CurrentRow();
    bool canUp = true, canDown = true;
    if (rows <= 2 || row == rows - 1) canUp = canDown = false;
    else if (row == 0) canUp = false;
    else if (row == rows - 2) canDown = false;
    d->btn_up->setEnabled(canUp);
    d->pop_up->setEnabled(canUp);
    d->btn_down->setEnabled(canDown);
    d->pop_down->setEnabled(canDown);
}

void TValueGridWindow::btn_insertClick() {
    if (!AfterHotkeyPress(d->btn_insert) || !d->edt_Name->CheckNotEmpty() ||
        !closedListsTakeTheirTexts(*EditPanel(), true))
        return;
    OperationParams = EditValues(true);
    const int done = d->client->Insert(GlobalParams.GetData(), OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    orvex::Recordset& added = *rstrs.recordset();
    added.first();
    if (!added.eof() && added.findField("name") >= 0) LastAddedName = added.value("name").toText();
    // A new value belongs at the end, where the new-entry row was; that row stays current.
    d->rows->Append(added);
    SelectRow(d->rows->Values());
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::btn_updateClick() {
    // A name kept as stored is present, though its edit cannot show it.
    const bool nameKept = KeptValue("name") && d->edt_Name->text().isEmpty();
    if (OnNewEntryRow() || !AfterHotkeyPress(d->btn_update) || (!nameKept && !d->edt_Name->CheckNotEmpty()) ||
        !closedListsTakeTheirTexts(*EditPanel(), false))
        return;
    const std::int32_t rid = d->rows->Rid(CurrentRow());
    OperationParams = withoutKeptValues(EditValues(false));
    // The row as read goes along, so that a change made at another desk since is not overwritten.
    if (const auto row = d->rows->AsRead(CurrentRow(), columnsOf(OperationParams)))
        row_as_read::SetRowAsRead(OperationParams, *row);
    const int done = d->client->Update(GlobalParams.GetData(), rid, OperationParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1 || !rstrs.isRecordset()) return;
    d->rows->Replace(CurrentRow(), *rstrs.recordset());
    SetEdits();
    SetButtonState();
}

void TValueGridWindow::btn_deleteClick() {
    if (OnNewEntryRow() || !AfterHotkeyPress(d->btn_delete)) return;
    if (utl_public::ShowMessageDlg(kDeleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) != orvex::ui::mrOk)
        return;
    const std::int32_t rid = d->rows->Rid(CurrentRow());
    // A delete's only bag is the global one: it carries the row as read, the columns the window writes.
    TOvParameters global = GlobalParams;
    if (const auto row = d->rows->AsRead(CurrentRow(), columnsOf(EditValues(false))))
        row_as_read::SetRowAsRead(global, *row);
    const int done = d->client->Delete(global.GetData(), rid, rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (done != 1) return;
    d->rows->Remove(CurrentRow());
    SetEdits();
    SetButtonState();
}

bool TValueGridWindow::ExchangeRows(int row, int other) {
    std::int32_t ord0 = 0, ord1 = 0;
    // The move is judged among the values the grid shows, in the sequence it shows them.
    std::vector<std::int32_t> shown;
    for (int value = 0; value < d->rows->Values(); ++value) shown.push_back(d->rows->Rid(value));
    TOvParameters global = GlobalParams;
    shown_order::SetShownOrder(global, shown);
    if (d->client->ExchgOrdno(global.GetData(), d->rows->Rid(row), d->rows->Rid(other), ord0, ord1, rstno, rststr,
                            rstrs) != 1) {
        // Refused (the values changed at another desk since they were read): the grid shows them
        // as they are now, so the next move is judged on what the user sees.
        ListValues();
        return false;
    }
    d->rows->Swap(row, other);
    return true;
}

// The moved value stays current, wherever the grid now holds it.
void TValueGridWindow::moveCurrent(int step) {
    const int row = CurrentRow();
    const std::int32_t rid = d->rows->Rid(row);
    ExchangeRows(row, row + step);
    for (int value = 0; value < d->rows->Values(); ++value)
        if (d->rows->Rid(value) == rid) {
            SelectRow(value);
            return;
        }
}

void TValueGridWindow::btn_upClick() {
    if (d->btn_up->isEnabled()) moveCurrent(-1);
}

void TValueGridWindow::btn_downClick() {
    if (d->btn_down->isEnabled()) moveCurrent(1);
}

void TValueGridWindow::btn_exitClick() { close(); }

void TValueGridWindow::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    SetFocusToFirstEdit();
}

void TValueGridWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        d->btn_exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

// The grid's keys: Enter released focuses the first edit, Delete clicks delete once per
// keystroke (when the key pressed in the grid comes up there; repeats and stray releases do
// nothing), Esc pressed clicks exit.
bool TValueGridWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != d->grid) return TOvForm::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                d->btn_exit->click();
                return true;
            }
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) d->grid->setProperty(kDeleteArmed, true);
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) break;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                SetFocusToFirstEdit();
            } else if (key->key() == Qt::Key_Delete && d->grid->property(kDeleteArmed).toBool()) {
                d->grid->setProperty(kDeleteArmed, false);
                d->btn_delete->click();
            }
            break;
        }
        case QEvent::FocusOut: d->grid->setProperty(kDeleteArmed, false); break;
        default: break;
    }
    return TOvForm::eventFilter(watched, event);
}
