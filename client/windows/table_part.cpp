#include "client/windows/table_part.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "client/calls/client_object.h"
#include "client/calls/ufo_openserverfiletostream.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/ovbuttons.h"
#include "client/controls/ovcombobox.h"
#include "client/controls/quoted_text.h"
#include "client/controls/stored_value_text.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/ovimpexp.h"
#include "client/reports/ovreport.h"
#include "client/windows/declaration_check.h"
#include "client/windows/edit_preparation.h"
#include "client/windows/parts_window.h"
#include "client/windows/write_back_rule.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
#include "shared/row_as_read.h"
#include "shared/shown_order.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr TColor kSingleRowColor = 15463147;  // red 235, green 242, blue 235

// Whether the grid's value shows as the stored one: a null, an unassigned value and the empty text
// alike as an empty field; the grid may hold a value in a wider kind than the answer gives it.
bool sameShown(const Variant& shown, const Variant& stored) {
    const auto blank = [](const Variant& v) { return v.isNull() || v.isEmpty() || (v.textIf() && v.textIf()->empty()); };
    if (blank(shown) || blank(stored)) return blank(shown) && blank(stored);
    if (shown == stored) return true;
    try {
        return shown.toText() == stored.toText();
    } catch (const std::exception&) {
        return false;
    }
}

std::int32_t ridOf(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return 0;
    return rows.recordset()->value("rid").toInt32();
}

void showInformation(const std::string& text) {
    utl_public::ShowMessageDlg(text, orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
}

// A list's template that holds no section for the list's rows.
const char* const kPrintWithoutListSection = "无法打印：报表模板没有数据集 \"MastSec\"，列表的记录无处输出。";

// An import into the database the operator cancelled: the rows stored (the list's first ones) and
// the rows left in the list.
const char* const kImportCanceled = "导入已取消: 列表的前%1行的%1条记录已存入数据库, 其余%2条记录没有存入, 仍在列表中.";
// After the server's refusal of a row, which its own box has told.
const char* const kImportStoppedAtRefusal =
    "导入中止: 前%1条记录已存入数据库, 已从列表中移去; 被拒绝的一条和其后的记录共%2条没有存入, 仍在列表中, 被拒绝的在最前.";

// Why up and down are off while a title click sorts the rows, and the route back: the title
// clicked again turns the sort from ascending to descending, then off.
const char* const kSortedNoMove = "按列排序时不能移动记录，请再单击排序的列标题，直到取消排序后再移动";

}  // namespace

struct TablePart::State {
    State(TPartsWindow& window, WindowDeclaration declaration)
        : window(window), declaration(std::move(declaration)) {}

    TPartsWindow& window;
    WindowDeclaration declaration;
    PartHooks hooks;
    bool hooksGiven = false;
    bool initialised = false;
    TOVDBGrids* grid = nullptr;
    QPointer<TMaintenanceDialog> dialog;
    std::unique_ptr<TableOperations> operations;
    TOvImpExp* importer = nullptr;
    TablePart* master = nullptr;
    std::vector<TablePart*> details;
    std::int32_t curRid = 0;
    std::int32_t newRid = 0;
    int lastResult = 0;
    // What an update writes of the row the dialog's edits were last filled from (SetEdit), which
    // it also sends, so that the server can tell whether someone else changed it since.
    WriteBackRule* writeBack = nullptr;
    // The edits that could not show their value from that row: column, label and stored value.
    struct Unshown {
        std::string column;
        std::string label;
        std::string stored;
    };
    std::vector<Unshown> unshown;
    // The hints of the up and down buttons as their window gave them, while a sort shows its own.
    std::map<QWidget*, QString> moveHints;
    // The outputs of the part's last server call.
    std::int32_t rstno = 0;
    std::string rststr;
    orvex::Variant rstrs;
};

TablePart::TablePart(TPartsWindow& window, WindowDeclaration declaration, QWidget* gridParent)
    : QObject(&window), d(std::make_unique<State>(window, std::move(declaration))) {
    d->grid = new TOVDBGrids(gridParent);
    d->grid->setObjectName(qs(d->declaration.gridName()));
    d->grid->set_OnDataScroll([this](QObject*) { OnDataScroll(); });
    d->grid->set_OnDelRecord([this](QObject*) { orvex::client::Guarded([&] { DeleteRows(d->grid); }); });
    d->grid->set_OnMoveUp([this](QObject*) {
        if (auto* up = qobject_cast<QPushButton*>(Control(d->declaration.names.up))) up->click();
    });
    d->grid->set_OnMoveDown([this](QObject*) {
        if (auto* down = qobject_cast<QPushButton*>(Control(d->declaration.names.down))) down->click();
    });
    d->grid->set_OnSortChanged([this](QObject*, const QString&, TSortMarkerEh) { enableMoves(); });
    d->grid->set_OnFormatSave([this](QObject*) { orvex::client::Guarded([&] { SaveLayout(); }); });
    d->grid->set_OnDblClick([this](QObject*) {
        SetEdit();
        SetRID();
        SetButtonState();
        if (d->hooks.doubleClicked) {
            d->hooks.doubleClicked();
        } else if (auto* update = qobject_cast<QPushButton*>(Control(d->declaration.names.update));
                   update && update->isEnabled()) {
            update->click();
        }
    });
    d->grid->installEventFilter(this);
    if (d->declaration.has(ButtonExcel)) {
        d->importer = new TOvImpExp(&d->window);
        d->importer->setObjectName(QStringLiteral("LoadExcel"));
        d->importer->OnImport = [this](QObject*) { orvex::client::Guarded([&] { LoadExcelImport(); }); };
    }
}

TablePart::~TablePart() = default;

void TablePart::SetDialog(TMaintenanceDialog* dialog) {
    d->dialog = dialog;
    if (!d->writeBack) d->writeBack = new WriteBackRule(this);
    d->writeBack->Watch(dialog->Edits());
}

void TablePart::SetOperations(std::unique_ptr<TableOperations> operations) { d->operations = std::move(operations); }

void TablePart::SetHooks(PartHooks hooks) {
    // A hook changed while the part works would leave its grid and its window out of step.
    if (d->hooksGiven || d->initialised) throw std::logic_error("a table part takes its hooks once, before Init");
    d->hooks = std::move(hooks);
    d->hooksGiven = true;
}

const WindowDeclaration& TablePart::Declaration() const { return d->declaration; }
TOVDBGrids* TablePart::Grid() const { return d->grid; }
TMaintenanceDialog* TablePart::Dialog() const { return d->dialog; }
TablePart* TablePart::Master() const { return d->master; }
bool TablePart::DeletesItsOwnWay() const { return static_cast<bool>(d->hooks.deleteRows); }
std::int32_t TablePart::CurRid() const { return d->curRid; }
std::int32_t TablePart::NewRid() const { return d->newRid; }
void TablePart::SetNewRid(std::int32_t rid) { d->newRid = rid; }

void TablePart::LinkTo(TablePart& master) {
    d->master = &master;
    master.d->details.push_back(this);
}

QWidget* TablePart::Control(const std::string& name) const {
    // A part without the button has an empty name for it, and an empty name would find any
    // unnamed widget of the window: disabling that one (a panel holding the focused edit, say)
    // would take the focus away from the user.
    if (name.empty()) return nullptr;
    return d->window.findChild<QWidget*>(qs(name));
}

void TablePart::enable(const std::string& name, bool on) const {
    if (QWidget* control = Control(name)) control->setEnabled(on);
}

Variant TablePart::FieldValue(const std::string& column) const {
    Variant value;
    d->grid->GetFieldValue(qs(d->declaration.field(column)), value);
    return value;
}

void TablePart::clearResult() {
    d->rststr.clear();
    d->rstrs = Variant();
}

// ---- Preparation ----

void TablePart::PrepareEdits() {
    const Variant global = d->dialog->GetGlobalParamstr();
    for (auto& edit : d->dialog->Edits()) {
        PrepareDeclaredEdit(edit, global, d->dialog->CallParams());
        if (edit.declaration().kind == EditKind::Glossary)
            ConnectNewGlossaryWord(edit, d->dialog, global, d->dialog->CallParams());
    }
    // Entering a dictionary edit empty offers the type's most used value.
    TMaintenanceDialog* dialog = d->dialog;
    PrefillDictionaryEditsOnEntry(dialog, dialog->Edits(), [dialog] { return dialog->GetGlobalParamstr(); });
}

void HoldAsAnswered(TOVDBGrids& grid, const Variant& rows) {
    if (!rows.isRecordset()) return;
    const std::vector<orvex::FieldDef>& answered = rows.recordset()->fields();
    std::vector<orvex::FieldDef> defs = grid.FieldDefs();
    bool widened = false;
    for (orvex::FieldDef& def : defs) {
        const auto found = std::find_if(answered.begin(), answered.end(),
                                        [&](const orvex::FieldDef& a) { return a.name == def.name; });
        if (found == answered.end() || found->type == def.type) continue;
        const bool integer = def.type == orvex::AdoType::adInteger || def.type == orvex::AdoType::adSmallInt;
        const bool number = integer || def.type == orvex::AdoType::adDouble;
        // The answer names a wider kind only for the values that need it: a text or a blob among
        // numbers, a fraction or a number beyond 32 bits among integers.
        const bool wider = orvex::isTextType(found->type) || orvex::isBinaryType(found->type) ||
                           (integer && (found->type == orvex::AdoType::adDouble || found->type == orvex::AdoType::adBigInt));
        if (!number || !wider) continue;
        def.type = found->type;
        def.definedSize = found->definedSize;
        widened = true;
    }
    if (widened) grid.UseOwnDataSet(defs);
}

void ApplyPartGridLook(TOVDBGrids* grid, std::uint32_t highlight) {
    grid->setMultiSelect(true);
    grid->set_UseEmptyRow(true);
    grid->set_SingleRowColor(kSingleRowColor);
    grid->set_DoubleRowColor(clWindow);
    grid->set_MultiColor(true);
    if (highlight != 0) grid->set_HighlightColor(highlight);
    grid->_CopyMuVisible = false;
}

void TablePart::Init() {
    const std::string form = d->window.objectName().toStdString();
    Variant layout;
    if (OpenServerFile(d->window.GlobalParamstr(), d->declaration.layoutFile(), layout)) {
        std::string failure;
        d->grid->set_OnXMLInitError([&failure](QObject*, const QString& message) { failure = message.toStdString(); });
        d->grid->LoadLayout(layout);
        d->grid->set_OnXMLInitError(nullptr);
        if (!failure.empty()) throw DeclarationMismatch(UnreadLayoutText(form, d->declaration, failure));
    }
    // A layout file that could not be opened has been told by the call's own message and leaves
    // the grid without fields and rows, so no value can be read or written: the check would only
    // say the same again.
    if (!d->grid->FieldDefs().empty()) {
        std::vector<LayoutColumn> layoutColumns;
        for (const auto& column : d->grid->Columns())
            layoutColumns.push_back({column->FieldName.toStdString(), column->Label.toStdString(),
                                     column->Field.trimmed().toStdString()});
        CheckPartDeclaration(form, d->declaration, d->dialog->Edits(), d->grid->FieldDefs(), layoutColumns,
                             d->window.GlobalParamstr());
    }
    ApplyPartGridLook(d->grid, d->declaration.highlight);
    d->grid->_DelMuVisible = d->grid->_MoveUpMuVisible = d->grid->_MoveDownMuVisible = true;
    SetButtonState();
    d->initialised = true;
}

// ---- Reading ----

bool TablePart::runQuery(Variant& rows) {
    return RunServerQuery(d->window.GlobalParamstr(), d->grid->_SQLStr().toStdString(), rows);
}

bool TablePart::Refresh() {
    // A grid without a layout has no query; the layout's failure has been told.
    if (d->grid->FieldDefs().empty()) return false;
    // Whatever else was asked, only the signed-in operator's own rows.
    if (!d->declaration.creatorColumn.empty())
        d->grid->SetColumnParam(qs(d->declaration.field(d->declaration.creatorColumn)),
                                d->window.GlobalParams().GetParam("Opr"));
    if (!d->declaration.rowScope.empty()) d->grid->set_AttachhWhere(qs(d->declaration.rowCondition()));
    Variant rows;
    if (!runQuery(rows)) return false;
    d->grid->RebuildDataSet();
    HoldAsAnswered(*d->grid, rows);
    d->grid->LoadRecords(rows);
    d->grid->set_RowIsEmpty(true);
    if (d->master) ApplyLink();
    SetEdit();
    if (!d->master) d->grid->setFocus(Qt::OtherFocusReason);
    SetButtonState();
    return true;
}

void TablePart::Reload() {
    if (d->hooks.reload) d->hooks.reload();
    else Refresh();
}

void TablePart::SetRID() {
    d->curRid = d->grid->_RowIsEmpty() ? 0 : FieldValue("rid").toInt32();
    for (TablePart* detail : d->details) detail->ApplyLink();
    if (d->hooks.rowTaken) d->hooks.rowTaken();
}

void TablePart::ApplyLink() {
    if (!d->master) return;
    d->grid->SetFilter(qs(d->declaration.field(d->declaration.masterColumn) + " = '" +
                          std::to_string(d->master->CurRid()) + "'"));
    d->grid->SetFiltered(true);
}

std::shared_ptr<orvex::Recordset> TablePart::readRow() const {
    std::vector<std::string> columns;
    for (const auto& edit : d->dialog->Edits())
        if (!BagHasKey(d->window.CallParams(), edit.declaration().column)) columns.push_back(edit.declaration().column);
    return rowAsShown(columns);
}

std::shared_ptr<orvex::Recordset> TablePart::rowAsShown(const std::vector<std::string>& columns, bool onEmptyRow) const {
    if ((d->grid->_RowIsEmpty() && !onEmptyRow) || d->grid->_RowCount() == 0) return nullptr;
    const std::vector<orvex::FieldDef> gridFields = d->grid->FieldDefs();
    std::vector<orvex::FieldDef> fields;
    std::vector<Variant> values;
    for (const std::string& column : columns) {
        const std::string name = d->declaration.field(column);
        auto field = std::find_if(gridFields.begin(), gridFields.end(),
                                  [&](const orvex::FieldDef& def) { return def.name == name; });
        if (field == gridFields.end()) continue;  // not shown, so not read
        orvex::FieldDef def = *field;
        def.name = column;
        def.nullable = true;
        fields.push_back(def);
        const Variant value = FieldValue(column);
        values.push_back(value.isEmpty() ? Variant::null() : value);
    }
    if (fields.empty()) return nullptr;
    auto row = std::make_shared<orvex::Recordset>(std::move(fields));
    row->appendRow(std::move(values));
    return row;
}

void TablePart::SetRowAsRead(TOvParameters& bag, const std::vector<std::string>& columns) const {
    if (const auto row = rowAsShown(columns)) row_as_read::SetRowAsRead(bag, *row);
}

void TablePart::SetRecordAsRead(TOvParameters& bag, const std::vector<std::string>& columns) const {
    if (const auto row = rowAsShown(columns, true)) row_as_read::SetRowAsRead(bag, *row);
}

void TablePart::SetEdit() {
    const bool empty = d->grid->_RowIsEmpty();
    std::shared_ptr<orvex::Recordset> rowAsRead = readRow();
    d->unshown.clear();
    for (auto& edit : d->dialog->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(d->window.CallParams(), column)) continue;
        edit.clear();
        // Listing or selecting a row is never an error: a stored value the edit cannot show is
        // noted, told once when the dialog opens over the row, and kept unless the user changes it.
        if (!empty) {
            const Variant stored = FieldValue(column);
            if (!edit.fill(stored)) d->unshown.push_back({column, edit.declaration().label, orvex::client::StoredValueText(stored)});
        }
    }
    d->writeBack->Filled(d->dialog->Edits(), std::move(rowAsRead));
    if (d->hooks.editsFilled) d->hooks.editsFilled(!empty);
}

void TablePart::SetButtonState() {
    const bool row = !d->grid->_RowIsEmpty();
    const auto& names = d->declaration.names;
    // A detail part adds rows under its master's current row only.
    enable(names.insert, !d->master || !d->master->d->grid->_RowIsEmpty());
    enable(names.update, row);
    enable(names.remove, row);
    enableMoves();
    enable(names.query, true);
    enable("btn_exit", true);
    if (QWidget* print = Control(names.print)) {
        if (auto* drop = qobject_cast<TOvDropButton*>(print)) drop->Set_Enabled(row && drop->_ItemCount() > 0);
        else print->setEnabled(row);
    }
    for (const std::string& name : names.rowButtons) enable(name, row);
    if (d->hooks.ownButtonStates) d->hooks.ownButtonStates(row);
    for (TablePart* detail : d->details) enable(detail->d->declaration.names.insert, row);
}

void TablePart::OnDataScroll() {
    SetEdit();
    SetRID();
    SetButtonState();
}

bool TablePart::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key reaches the delete loop through the grid's _OnDelRecord alone, once per
    // keystroke; a key released in the grid only brings the dialog and the buttons in step.
    if (watched == d->grid && event->type() == QEvent::KeyRelease) {
        SetEdit();
        SetRID();
        SetButtonState();
    }
    return QObject::eventFilter(watched, event);
}

// ---- Adding and editing ----

void TablePart::SetFocusToFirstEdit() {
    if (d->dialog->isVisible()) d->dialog->FocusFirstEdit();
}

bool TablePart::ChkEditNotNull() { return d->dialog->CheckEdits(); }

bool TablePart::checkEditsForUpdate() {
    for (DeclaredEdit& edit : d->dialog->Edits()) {
        // A stored value the edit cannot show, left alone, is kept by the update: it is there,
        // though the edit shows nothing.
        const std::string& column = edit.declaration().column;
        const bool keptUnshown =
            std::any_of(d->unshown.begin(), d->unshown.end(), [&](const auto& u) { return u.column == column; }) &&
            d->writeBack->LeftAlone(edit);
        if (!keptUnshown && !edit.checkNotEmpty()) return false;
    }
    return true;
}

void TablePart::addCreatorKey(TOvParameters& bag) const {
    if (d->declaration.creatorColumn.empty()) return;
    const Variant opr = d->window.GlobalParams().GetParam("Opr");
    if (!opr.isEmpty()) bag.SetParam(d->declaration.creatorColumn, opr);
}

void TablePart::SetEditToBloParam(TOvParameters& bag) {
    bag = d->dialog->ReadEdits();
    addCreatorKey(bag);
}

void TablePart::SetEditToUpdateBloParam(TOvParameters& bag) {
    SetEditToBloParam(bag);
    AddEmptiedEdits(d->dialog->Edits(), bag);
    if (!d->declaration.creatorColumn.empty() && !BagHasKey(bag, d->declaration.creatorColumn))
        bag.SetParam(d->declaration.creatorColumn, Variant(std::string()));
}

void TablePart::OpenInsert() {
    showDialog(d->declaration.names.insert, d->declaration.insertDialogCaption, &TablePart::InsertRecord);
}

void TablePart::OpenUpdate() {
    showDialog(d->declaration.names.update, d->declaration.updateDialogCaption, &TablePart::UpdateRecord);
}

void TablePart::tellUnshownValues() const {
    if (d->unshown.empty()) return;
    std::string text = "以下项目的已存值不能在此显示，不修改该项则保持原值：";
    for (const auto& unshown : d->unshown) text += "\n" + unshown.label + "：" + unshown.stored;
    utl_public::ShowMessageDlg(text, orvex::ui::mbOK, orvex::ui::DialogKind::mtWarning);
}

void TablePart::showDialog(const std::string& buttonName, const std::string& fixedCaption,
                           void (TablePart::*okAction)()) {
    auto* button = qobject_cast<QPushButton*>(Control(buttonName));
    if (!TOvForm::AfterHotkeyPress(button)) return;
    // The dialog shows the selected row, or empty fields for the empty row.
    SetEdit();
    // Only the edit dialog writes the row back, so only it has stored values to keep; a closed
    // list takes them as they are, judging only what the user types or chooses instead.
    if (okAction == &TablePart::UpdateRecord) {
        for (DeclaredEdit& edit : d->dialog->Edits()) edit.keepShownValue();
        tellUnshownValues();
    }
    const std::string& entity = d->declaration.entityCaption;
    d->dialog->setWindowTitle(!fixedCaption.empty()
                                  ? qs(fixedCaption)
                                  : button->text() + (entity.empty() ? QString() : qs("[" + entity + "]")));
    d->dialog->OkAction = [this, okAction] { orvex::client::Guarded([this, okAction] { (this->*okAction)(); }); };
    d->dialog->ShowAction = [this] { SetFocusToFirstEdit(); };
    d->dialog->ShowModal();
}

void TablePart::InsertRecord() {
    if (!ChkEditNotNull()) return;
    TOvParameters& bag = d->window.WorkParams();
    SetEditToBloParam(bag);
    if (d->master) bag.SetParam(d->declaration.masterColumn, Variant(d->master->CurRid()));
    if (d->hooks.completeInsert) d->hooks.completeInsert(bag);
    if (d->hooks.checkBeforeInsert && !d->hooks.checkBeforeInsert()) return;
    clearResult();
    try {
        d->lastResult = d->operations->Insert(d->window.GlobalParamstr(), bag.GetData(), d->rstno, d->rststr, d->rstrs);
    } catch (const orvex::client::SaveOutcomeUnknown& unknown) {
        tellUnknownOutcome(unknown);
        return;
    }
    if (d->lastResult == 0) return;
    d->newRid = ridOf(d->rstrs);
    AppendRow(d->newRid);
    d->grid->set_RowIsEmpty(true);
    if (d->hooks.rowsChanged) d->hooks.rowsChanged();
    SetEdit();
    SetButtonState();
    SetFocusToFirstEdit();
}

bool TablePart::FetchRow(std::int32_t rid, Variant& rows) {
    d->grid->ClearColumnParams();
    d->grid->SetColumnParam(qs(d->declaration.field("rid")), Variant(rid));
    return runQuery(rows);
}

bool TablePart::Holds(std::int32_t rid) {
    Variant rows;
    return !RunServerQuery(d->window.GlobalParamstr(),
                           "select rid from " + d->declaration.table + " where rid = " + std::to_string(rid), rows) ||
           (rows.isRecordset() && rows.recordset()->recordCount() > 0);
}

TablePart::StoredRow TablePart::ShowStoredRow() {
    TOVDBGrids* grid = d->grid;
    if (grid->_RowCount() == 0) return StoredRow::Unknown;
    Variant rows;
    if (!FetchRow(FieldValue("rid").toInt32(), rows)) return StoredRow::Unknown;
    const orvex::Recordset* stored =
        rows.isRecordset() && rows.recordset()->recordCount() > 0 ? rows.recordset().get() : nullptr;
    if (!stored) {
        grid->DeleteRecord(-1);
        return StoredRow::Gone;
    }
    for (std::size_t field = 0; field < stored->fieldCount(); ++field) {
        Variant shown;
        grid->GetFieldValue(qs(stored->fields()[field].name), shown);
        if (!sameShown(shown, stored->value(field))) {
            grid->RefreshRecord(rows);
            return StoredRow::Changed;
        }
    }
    return StoredRow::Unchanged;
}

void TablePart::AppendRow(std::int32_t rid) {
    Variant rows;
    if (FetchRow(rid, rows)) d->grid->AppendRecords(rows);
}

void TablePart::ReplaceRow(int row, std::int32_t rid) {
    Variant rows;
    if (FetchRow(rid, rows)) d->grid->ReplaceRecord(rows, row);
}

void TablePart::UpdateRecord() {
    if (d->grid->_RowCount() == 0 || d->grid->_RowIsEmpty() || !checkEditsForUpdate()) return;
    SetRID();
    TOvParameters& bag = d->window.WorkParams();
    SetEditToUpdateBloParam(bag);
    d->writeBack->Apply(bag, d->dialog->Edits(), d->window.CallParams());
    if (const auto& row = d->writeBack->RowAsRead()) row_as_read::SetRowAsRead(bag, *row);
    if (d->hooks.checkBeforeUpdate && !d->hooks.checkBeforeUpdate()) return;
    const int row = d->grid->_row();
    clearResult();
    try {
        d->lastResult = d->operations->UpdateUntold(d->window.GlobalParamstr(), d->curRid, bag.GetData(), d->rstno,
                                                    d->rststr, d->rstrs);
    } catch (const orvex::client::SaveOutcomeUnknown& unknown) {
        tellUnknownOutcome(unknown);
        return;
    }
    SetFocusToFirstEdit();
    if (d->lastResult == 0) {
        // The box stands over the row as stored, read again, never over the values it refused.
        showStoredAfterRefusal();
        if (!d->rststr.empty()) orvex::client::showFailure(d->rststr);
        return;
    }
    ReplaceRow(row, ridOf(d->rstrs) != 0 ? ridOf(d->rstrs) : d->curRid);
    if (d->hooks.rowsChanged) d->hooks.rowsChanged();
    SetEdit();
    SetButtonState();
    d->dialog->accept();
}

void TablePart::showStoredAfterRefusal() {
    const std::int32_t rid = d->curRid;
    const StoredRow found = ShowStoredRow();
    if (found == StoredRow::Unknown || found == StoredRow::Unchanged) return;
    // A row another desk deleted, or changed out of this grid's filter, is no longer there to edit;
    // one it changed is edited anew from what it holds.
    if (found == StoredRow::Gone || d->grid->_RowCount() == 0 || FieldValue("rid").toInt32() != rid) {
        d->grid->set_RowIsEmpty(true);
        d->dialog->reject();
        if (d->hooks.rowsChanged) d->hooks.rowsChanged();
        SetEdit();
        SetRID();
        SetButtonState();
        return;
    }
    // The dialog stays over the row read again, the user's own entries kept where the other desk
    // left their columns alone: the next 确认 writes them over what is stored now.
    // What the re-read fills in is the stored value, untouched until the user changes it: a closed
    // list takes it as it is, as when the dialog opened.
    d->writeBack->Reread(d->dialog->Edits(), readRow(), [this](DeclaredEdit& edit) {
        if (BagHasKey(d->window.CallParams(), edit.declaration().column)) return;
        edit.clear();
        edit.fill(FieldValue(edit.declaration().column));
        edit.keepShownValue();
    });
    if (d->hooks.rowsChanged) d->hooks.rowsChanged();
    if (d->hooks.editsFilled) d->hooks.editsFilled(true);
    SetButtonState();
}

// ---- Deleting and moving ----

void TablePart::DeleteRows(QWidget* sender) {
    if (d->hooks.deleteRows) {
        d->hooks.deleteRows(sender);
        return;
    }
    if (d->grid->_RowIsEmpty() || !TOvForm::AfterHotkeyPress(sender)) return;
    if (QWidget* del = Control(d->declaration.names.remove); !del || !del->isEnabled()) return;
    if (utl_public::ShowMessageDlg(d->declaration.deleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < d->grid->SelectedCount(); ++i) marks.push_back(d->grid->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(d->grid->Bookmark());
    for (auto mark : marks) {
        if (!d->grid->GotoBookmark(mark)) continue;
        if (d->hooks.canDeleteCurrentRow && !d->hooks.canDeleteCurrentRow()) continue;
        clearResult();
        // The delete's only bag is the global one: it carries the row as the grid shows it.
        TOvParameters global = d->window.GlobalParams();
        if (const auto row = readRow()) row_as_read::SetRowAsRead(global, *row);
        const std::int32_t rid = FieldValue("rid").toInt32();
        bool deleted = false;
        try {
            deleted = d->operations->Delete(global.GetData(), rid, d->rstno, d->rststr, d->rstrs) != 0;
        } catch (const orvex::client::SaveOutcomeUnknown& unknown) {
            tellUnknownOutcome(unknown);
            return;
        }
        // A refusal stops the loop; a row another desk deleted since leaves the grid all the same.
        if (!deleted && Holds(rid)) return;
        d->grid->DeleteRecord(-1);
        if (!deleted) break;
    }
    if (d->declaration.noRowAfterDelete) d->grid->set_RowIsEmpty(true);
    if (d->hooks.rowsChanged) d->hooks.rowsChanged();
    SetEdit();
    SetButtonState();
}

int TablePart::ExchgOrdno(std::int32_t rid0, std::int32_t rid1) {
    std::int32_t ord0 = 0, ord1 = 0;
    clearResult();
    // The move is judged among the rows the grid shows, in the sequence it shows them.
    TOvParameters global = d->window.GlobalParams();
    shown_order::SetShownOrder(global, shownRids());
    try {
        d->lastResult =
            d->operations->ExchgOrdno(global.GetData(), rid0, rid1, ord0, ord1, d->rstno, d->rststr, d->rstrs);
    } catch (const orvex::client::SaveOutcomeUnknown& unknown) {
        tellUnknownOutcome(unknown);
        d->lastResult = 0;
    }
    return d->lastResult;
}

void TablePart::tellUnknownOutcome(const orvex::client::SaveOutcomeUnknown& unknown) {
    d->lastResult = 0;
    // The dialog closes, so that a second 确认 cannot make the save twice unseen, and the rows are
    // read again to show what the database holds now; one message says both, and whether the rows
    // could be read (the host may still be away).
    if (d->dialog->isVisible()) d->dialog->reject();
    // A connection that broke is made again within a second or two (gRPC first waits about a
    // second before it connects again), so a read that meets no connection is tried twice more,
    // the window painting meanwhile, before the message says the rows could not be read.
    bool reread = false;
    for (int attempt = 0; attempt < 3 && !reread; ++attempt) {
        if (attempt > 0) {
            QEventLoop pause;
            QTimer::singleShot(1500, &pause, &QEventLoop::quit);
            pause.exec(QEventLoop::ExcludeUserInputEvents);
        }
        try {
            Reload();
            reread = true;
        } catch (const orvex::com::ComError&) {
        } catch (const std::exception&) {
            break;  // not the connection: trying again would meet it again
        }
    }
    std::string text = unknown.what();
    const std::size_t details = text.find("\n详细信息");
    text.insert(details == std::string::npos ? text.size() : details,
                reread ? "窗口已重新读取数据，请核对后再决定是否重做"
                       : "重新读取数据也没有成功，请在连接恢复后刷新窗口，核对后再决定是否重做");
    orvex::client::showFailure(text);
}

std::vector<std::int32_t> TablePart::shownRids() const {
    Variant rows;
    d->grid->GetDataNode(rows);
    std::vector<std::int32_t> rids;
    if (!rows.isRecordset()) return rids;
    const orvex::Recordset& shown = *rows.recordset();
    const int rid = shown.findField(d->declaration.field("rid"));
    if (rid < 0) return rids;
    for (std::size_t row = 0; row < shown.recordCount(); ++row)
        rids.push_back(shown.cell(row, static_cast<std::size_t>(rid)).toInt32());
    return rids;
}

void TablePart::Move(bool up) {
    if (!TOvForm::AfterHotkeyPress(Control(up ? d->declaration.names.up : d->declaration.names.down))) return;
    if (up ? !d->grid->CanMoveUp() : !d->grid->CanMoveDown()) return;
    const std::int32_t rid0 = FieldValue("rid").toInt32();
    d->grid->set_Refresh(false);
    up ? d->grid->PriorRecord() : d->grid->NextRecord();
    const std::int32_t rid1 = FieldValue("rid").toInt32();
    up ? d->grid->NextRecord() : d->grid->PriorRecord();
    d->grid->set_Refresh(true);
    if (ExchgOrdno(rid0, rid1) == 0) {
        // Another desk may have reordered the rows meanwhile: they are shown as stored, the row
        // the user moved still current, for the user to move again.
        Reload();
        d->grid->Locate(qs(d->declaration.field("rid")), Variant(rid0));
        return;
    }
    up ? d->grid->MoveRecordUp() : d->grid->MoveRecordDown();
    enableMoves();
}

// Up and down follow the grid; while its rows are sorted by a column they are off, and their
// hints say why.
void TablePart::enableMoves() const {
    const bool sorted = !d->grid->GetSort().trimmed().isEmpty();
    for (const std::string* name : {&d->declaration.names.up, &d->declaration.names.down}) {
        QWidget* control = Control(*name);
        if (!control) continue;
        control->setEnabled(name == &d->declaration.names.up ? d->grid->CanMoveUp() : d->grid->CanMoveDown());
        auto hint = d->moveHints.find(control);
        if (sorted && hint == d->moveHints.end()) {
            d->moveHints.emplace(control, control->toolTip());
            control->setToolTip(QString::fromUtf8(kSortedNoMove));
        } else if (!sorted && hint != d->moveHints.end()) {
            control->setToolTip(hint->second);
            d->moveHints.erase(hint);
        }
    }
}

// ---- Querying ----

void TablePart::Query() {
    if (!TOvForm::AfterHotkeyPress(Control(d->declaration.names.query))) return;
    if (SetBlurFieldsToGridMacro() == 1) Reload();
}

int TablePart::SetBlurFieldsToGridMacro() {
    Variant conditions = Variant(std::string());
    const Variant caption(std::string("请输入组合查询字段"));
    int result = 2;
    if (d->declaration.serverQueryFunction)
        result = d->declaration.serverQueryFunction(d->window.GlobalParamstr(), caption,
                                                    d->window.CallParams().GetData(), conditions);
    else if (d->declaration.queryFunction)
        result = d->declaration.queryFunction(caption, conditions);
    if (result != 1) return 2;
    TOvParameters& bag = d->window.WorkParams();
    bag.Clear();
    if (conditions.isRecordset()) bag.SetData(conditions);
    d->grid->ClearColumnParams();
    // Typed conditions reach the query only through the columns' parameters, which quote texts
    // and refuse what a number column cannot take.
    try {
        for (int i = 0; i < bag.ParamCount(); ++i)
            d->grid->SetColumnParam(qs(d->declaration.field(bag.GetParamName(i))), bag.GetParamByIndex(i));
    } catch (const ColumnParamError& error) {
        d->grid->ClearColumnParams();
        showInformation(error.what());
        return 2;
    }
    return 1;
}

// ---- Printing, Excel and layout ----

void TablePart::Print(int index) {
    if (index < 0 || index >= static_cast<int>(d->declaration.printItems.size())) return;
    const PrintItem& item = d->declaration.printItems[static_cast<std::size_t>(index)];
    Variant rows;
    if (item.selectedRows) d->grid->GetSelectedRecords(rows);
    else d->grid->GetDataNode(rows);
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::MemoryStream stream;
    if (!OpenServerFileToStream(d->window.GlobalParamstr(), "Console\\RunTimeData\\Report\\" + item.title + ".rept",
                                stream))
        return;
    TOvReport* report = d->window.Report();
    report->LoadFromMemoryStream(stream);
    TOvSecColumn* section = report->Sections().FindSection(QStringLiteral("MastSec"));
    // A template read whole but without the list's section would print its title without a row;
    // one that could not be read was told as it was read, and shows nothing.
    if (section == nullptr && !report->Document().empty()) {
        utl_public::ShowMessageDlg(kPrintWithoutListSection, orvex::ui::mbOK, orvex::ui::DialogKind::mtError);
        return;
    }
    if (section != nullptr) section->SetRecordset(rows);
    report->Title = qs(item.title);
    report->ShowReport();
}

void TablePart::Excel(int index) {
    if (!d->importer) return;
    if (index == 0) {
        d->importer->CreateImportForm();
        d->importer->SetColumns(d->grid->Columns());
        d->importer->SetFieldDefs(d->grid->FieldDefs());
        d->importer->ResetImportGrid();
        d->importer->SetTitle(qs(d->declaration.importTitle));
        d->importer->ShowImportForm();
    } else if (index == 1) {
        d->importer->SetColumns(d->grid->Columns());
        d->importer->SetDataSource(d->grid);
        d->importer->ExportGrid();
    }
}

bool TablePart::ImportKeepsToClosedLists(TDBGridEh& rows) {
    // The closed lists of the dialog's dictionary edits, each with its column's field and title.
    struct ClosedColumn {
        QString field;
        QString title;
        QStringList values;
    };
    std::vector<ClosedColumn> closed;
    for (const EditDeclaration& edit : d->declaration.edits) {
        if (edit.kind != EditKind::Memory) continue;
        const DictionaryList list = ReadDictionaryList(d->window.GlobalParamstr(), edit.dictionary);
        if (!list.read) return false;
        if (list.open) continue;
        ClosedColumn column{qs(d->declaration.field(edit.column)), qs(edit.label), {}};
        for (const auto& grid : rows.Columns())
            if (grid->FieldName.compare(column.field, Qt::CaseInsensitive) == 0) column.title = grid->TitleCaption;
        for (const std::string& value : list.values) column.values << qs(value);
        closed.push_back(std::move(column));
    }
    if (closed.empty()) return true;
    rows.FirstRecord();
    for (int number = 1; number <= rows._RowCount(); ++number, rows.NextRecord()) {
        for (const ClosedColumn& column : closed) {
            Variant value;
            rows.GetFieldValue(column.field, value);
            const QString text = value.isEmpty() || value.isNull() ? QString() : qs(value.toText());
            if (const std::optional<QString> spelling = ClosedListSpelling(column.values, text)) {
                // A value differing from a listed one in letter case only goes as listed.
                if (*spelling != text) rows.SetFieldValue(column.field, Variant(spelling->toStdString()));
                continue;
            }
            showInformation(QStringLiteral("列表第%1行“%2”列的值“%3”不是该列可选的值, 没有导入任何数据. 请改为列表中可选的值后再导入.")
                                .arg(number)
                                .arg(orvex::client::quotedPart(column.title), orvex::client::quotedPart(text))
                                .toStdString());
            return false;
        }
    }
    return true;
}

void TablePart::LoadExcelImport() {
    if (utl_public::ShowMessageDlg("将列表中的数据导入到数据库中吗?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    TDBGridEh* rows = d->importer->GetImportDataSet();
    // A closed list takes no value outside it by an import either: the rows are checked before any
    // is sent.
    if (!ImportKeepsToClosedLists(*rows)) return;
    const int total = rows->_RowCount();
    rows->FirstRecord();
    TOvParameters& bag = d->window.WorkParams();
    bag.Clear();
    const std::vector<orvex::FieldDef> fields = rows->FieldDefs();
    bool stopped = false;
    for (int number = 1; number <= total; ++number) {
        for (const auto& field : fields) {
            Variant value;
            rows->GetFieldValue(qs(field.name), value);
            bag.SetParam(utl_public::SuffixAfterUnderscore(field.name), value);
        }
        addCreatorKey(bag);
        clearResult();
        if (d->operations->LoadExcel(d->window.GlobalParamstr(), bag.GetData(), d->rstno, d->rststr, d->rstrs) == 0) {
            // The refusal's box named the row's fault; the rows stored before it are the window's
            // too, so it says which they are and shows them.
            if (number == 1) return;
            stopped = true;
            showInformation(
                QString::fromUtf8(kImportStoppedAtRefusal).arg(number - 1).arg(total - number + 1).toStdString());
            break;
        }
        // A stored row leaves the list, so that no later 导入 sends it again: after a refusal the
        // list holds the refused row and those after it, and the next file's rows join only them.
        rows->DeleteRecord(-1);
        // Each row is stored by a call of its own, so a cancel keeps the rows stored before it and
        // says how many: they are the list's first rows, and the others are still in the list.
        if (!d->importer->ShowProgress(total, number) && number < total) {
            stopped = true;
            showInformation(QString::fromUtf8(kImportCanceled).arg(number).arg(total - number).toStdString());
            break;
        }
    }
    if (!stopped) showInformation("数据导入完毕");
    d->grid->ClearColumnParams();
    Reload();
}

void TablePart::SaveLayout() {
    Variant layout;
    d->grid->SaveLayout(layout);
    SaveServerFile(d->window.GlobalParamstr(), d->declaration.layoutFile(), layout);
}
