#include "client/windows/table_part.h"

#include <algorithm>

#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include "client/calls/ufo_openserverfiletostream.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/ovbuttons.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/ovimpexp.h"
#include "client/reports/ovreport.h"
#include "client/windows/declaration_check.h"
#include "client/windows/edit_preparation.h"
#include "client/windows/parts_window.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
#include "shared/row_as_read.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr TColor kSingleRowColor = 15463147;  // red 235, green 242, blue 235

std::int32_t ridOf(const Variant& rows) {
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return 0;
    return rows.recordset()->value("rid").toInt32();
}

void showInformation(const std::string& text) {
    utl_public::ShowMessageDlg(text, orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation);
}

}  // namespace

TablePart::TablePart(TPartsWindow& window, WindowDeclaration declaration, QWidget* gridParent)
    : QObject(&window), window_(window), declaration_(std::move(declaration)) {
    grid_ = new TOVDBGrids(gridParent);
    grid_->setObjectName(qs(declaration_.gridName()));
    grid_->_OnDataScroll = [this](QObject*) { OnDataScroll(); };
    grid_->_OnDelRecord = [this](QObject*) { orvex::client::Guarded([&] { DeleteRows(grid_); }); };
    grid_->_OnMoveUp = [this](QObject*) {
        if (auto* up = qobject_cast<QPushButton*>(Control(declaration_.names.up))) up->click();
    };
    grid_->_OnMoveDown = [this](QObject*) {
        if (auto* down = qobject_cast<QPushButton*>(Control(declaration_.names.down))) down->click();
    };
    grid_->_OnFormatSave = [this](QObject*) { orvex::client::Guarded([&] { SaveLayout(); }); };
    grid_->OnDblClick = [this](QObject*) {
        SetEdit();
        SetRID();
        SetButtonState();
        if (hooks.doubleClicked) hooks.doubleClicked();
        else if (auto* update = qobject_cast<QPushButton*>(Control(declaration_.names.update)); update && update->isEnabled())
            update->click();
    };
    grid_->installEventFilter(this);
    if (declaration_.has(ButtonExcel)) {
        importer_ = new TOvImpExp(&window_);
        importer_->setObjectName(QStringLiteral("LoadExcel"));
        importer_->OnImport = [this](QObject*) { orvex::client::Guarded([&] { LoadExcelImport(); }); };
    }
}

TablePart::~TablePart() = default;

void TablePart::SetDialog(TMaintenanceDialog* dialog) { dialog_ = dialog; }

void TablePart::SetOperations(std::unique_ptr<TableOperations> operations) { operations_ = std::move(operations); }

void TablePart::LinkTo(TablePart& master) {
    master_ = &master;
    master.details_.push_back(this);
}

QWidget* TablePart::Control(const std::string& name) const {
    // A part without the button has an empty name for it, and an empty name would find any
    // unnamed widget of the window: disabling that one (a panel holding the focused edit, say)
    // would take the focus away from the user.
    if (name.empty()) return nullptr;
    return window_.findChild<QWidget*>(qs(name));
}

void TablePart::enable(const std::string& name, bool on) const {
    if (QWidget* control = Control(name)) control->setEnabled(on);
}

Variant TablePart::FieldValue(const std::string& column) const {
    Variant value;
    grid_->GetFieldValue(qs(declaration_.field(column)), value);
    return value;
}

void TablePart::clearResult() {
    rststr_.clear();
    rstrs_ = Variant();
}

// ---- Preparation ----

void TablePart::PrepareEdits() {
    const Variant global = dialog_->GetGlobalParamstr();
    for (auto& edit : dialog_->Edits()) {
        PrepareDeclaredEdit(edit, global, dialog_->CallParams());
        if (edit.declaration().kind == EditKind::Glossary)
            ConnectNewGlossaryWord(edit, dialog_, global, dialog_->CallParams());
    }
    // Entering a dictionary edit empty offers the type's most used value.
    TMaintenanceDialog* dialog = dialog_;
    PrefillDictionaryEditsOnEntry(dialog, dialog->Edits(), [dialog] { return dialog->GetGlobalParamstr(); });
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
    Variant layout;
    if (OpenServerFile(window_.GlobalParamstr(), declaration_.layoutFile(), layout)) grid_->LoadLayout(layout);
    CheckPartDeclaration(window_.objectName().toStdString(), declaration_, dialog_->Edits(), grid_->FieldDefs(),
                         window_.GlobalParamstr());
    ApplyPartGridLook(grid_, declaration_.highlight);
    grid_->_DelMuVisible = grid_->_MoveUpMuVisible = grid_->_MoveDownMuVisible = true;
    SetButtonState();
}

// ---- Reading ----

bool TablePart::runQuery(Variant& rows) {
    return RunServerQuery(window_.GlobalParamstr(), grid_->_SQLStr().toStdString(), rows);
}

bool TablePart::Refresh() {
    // Whatever else was asked, only the signed-in operator's own rows.
    if (!declaration_.creatorColumn.empty())
        grid_->SetColumnParam(qs(declaration_.field(declaration_.creatorColumn)), window_.GlobalParams().GetParam("Opr"));
    if (!declaration_.rowScope.empty()) grid_->set_AttachhWhere(qs(declaration_.rowCondition()));
    Variant rows;
    if (!runQuery(rows)) return false;
    grid_->RebuildDataSet();
    grid_->LoadRecords(rows);
    grid_->set_RowIsEmpty(true);
    if (master_) ApplyLink();
    SetEdit();
    if (!master_) grid_->setFocus(Qt::OtherFocusReason);
    SetButtonState();
    return true;
}

void TablePart::Reload() {
    if (hooks.reload) hooks.reload();
    else Refresh();
}

void TablePart::SetRID() {
    curRid_ = grid_->_RowIsEmpty() ? 0 : FieldValue("rid").toInt32();
    for (TablePart* detail : details_) detail->ApplyLink();
    if (hooks.rowTaken) hooks.rowTaken();
}

void TablePart::ApplyLink() {
    if (!master_) return;
    grid_->SetFilter(qs(declaration_.field(declaration_.masterColumn) + " = '" + std::to_string(master_->CurRid()) + "'"));
    grid_->SetFiltered(true);
}

std::shared_ptr<orvex::Recordset> TablePart::readRow() const {
    if (grid_->_RowIsEmpty() || grid_->_RowCount() == 0) return nullptr;
    const std::vector<orvex::FieldDef> gridFields = grid_->FieldDefs();
    std::vector<orvex::FieldDef> fields;
    std::vector<Variant> values;
    for (const auto& edit : dialog_->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(window_.CallParams(), column)) continue;
        const std::string name = declaration_.field(column);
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

void TablePart::SetEdit() {
    const bool empty = grid_->_RowIsEmpty();
    rowAsRead_ = readRow();
    for (auto& edit : dialog_->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(window_.CallParams(), column)) continue;
        edit.clear();
        if (!empty) edit.setValue(FieldValue(column));
    }
    if (hooks.editsFilled) hooks.editsFilled(!empty);
}

void TablePart::SetButtonState() {
    const bool row = !grid_->_RowIsEmpty();
    const auto& names = declaration_.names;
    // A detail part adds rows under its master's current row only.
    enable(names.insert, !master_ || !master_->grid_->_RowIsEmpty());
    enable(names.update, row);
    enable(names.remove, row);
    enable(names.up, grid_->CanMoveUp());
    enable(names.down, grid_->CanMoveDown());
    enable(names.query, true);
    enable("btn_exit", true);
    if (QWidget* print = Control(names.print)) {
        if (auto* drop = qobject_cast<TOvDropButton*>(print)) drop->Set_Enabled(row && drop->_ItemCount() > 0);
        else print->setEnabled(row);
    }
    for (const std::string& name : names.rowButtons) enable(name, row);
    if (hooks.ownButtonStates) hooks.ownButtonStates(row);
    for (TablePart* detail : details_) enable(detail->declaration_.names.insert, row);
}

void TablePart::OnDataScroll() {
    SetEdit();
    SetRID();
    SetButtonState();
}

bool TablePart::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key reaches the delete loop through the grid's _OnDelRecord alone, once per
    // keystroke; a key released in the grid only brings the dialog and the buttons in step.
    if (watched == grid_ && event->type() == QEvent::KeyRelease) {
        SetEdit();
        SetRID();
        SetButtonState();
    }
    return QObject::eventFilter(watched, event);
}

// ---- Adding and editing ----

void TablePart::SetFocusToFirstEdit() {
    if (dialog_->isVisible()) dialog_->FocusFirstEdit();
}

bool TablePart::ChkEditNotNull() { return dialog_->CheckEdits(); }

void TablePart::addCreatorKey(TOvParameters& bag) const {
    if (declaration_.creatorColumn.empty()) return;
    const Variant opr = window_.GlobalParams().GetParam("Opr");
    if (!opr.isEmpty()) bag.SetParam(declaration_.creatorColumn, opr);
}

void TablePart::SetEditToBloParam(TOvParameters& bag) {
    bag = dialog_->ReadEdits();
    addCreatorKey(bag);
}

void TablePart::SetEditToUpdateBloParam(TOvParameters& bag) {
    SetEditToBloParam(bag);
    AddEmptiedEdits(dialog_->Edits(), bag);
    if (!declaration_.creatorColumn.empty() && !BagHasKey(bag, declaration_.creatorColumn))
        bag.SetParam(declaration_.creatorColumn, Variant(std::string()));
}

void TablePart::OpenInsert() {
    showDialog(declaration_.names.insert, declaration_.insertDialogCaption, &TablePart::InsertRecord);
}

void TablePart::OpenUpdate() {
    showDialog(declaration_.names.update, declaration_.updateDialogCaption, &TablePart::UpdateRecord);
}

void TablePart::showDialog(const std::string& buttonName, const std::string& fixedCaption,
                           void (TablePart::*okAction)()) {
    auto* button = qobject_cast<QPushButton*>(Control(buttonName));
    if (!TOvForm::AfterHotkeyPress(button)) return;
    // The dialog shows the selected row, or empty fields for the empty row.
    SetEdit();
    const std::string& entity = declaration_.entityCaption;
    dialog_->setWindowTitle(!fixedCaption.empty() ? qs(fixedCaption)
                                                  : button->text() + (entity.empty() ? QString() : qs("[" + entity + "]")));
    dialog_->OkAction = [this, okAction] { orvex::client::Guarded([this, okAction] { (this->*okAction)(); }); };
    dialog_->ShowAction = [this] { SetFocusToFirstEdit(); };
    dialog_->ShowModal();
}

void TablePart::InsertRecord() {
    if (!ChkEditNotNull()) return;
    TOvParameters& bag = window_.WorkParams();
    SetEditToBloParam(bag);
    if (master_) bag.SetParam(declaration_.masterColumn, Variant(master_->CurRid()));
    if (hooks.completeInsert) hooks.completeInsert(bag);
    clearResult();
    lastResult_ = operations_->Insert(window_.GlobalParamstr(), bag.GetData(), rstno_, rststr_, rstrs_);
    if (lastResult_ == 0) return;
    newRid_ = ridOf(rstrs_);
    AppendRow(newRid_);
    grid_->set_RowIsEmpty(true);
    if (hooks.rowsChanged) hooks.rowsChanged();
    SetEdit();
    SetButtonState();
    SetFocusToFirstEdit();
}

bool TablePart::FetchRow(std::int32_t rid, Variant& rows) {
    grid_->ClearColumnParams();
    grid_->SetColumnParam(qs(declaration_.field("rid")), Variant(rid));
    return runQuery(rows);
}

void TablePart::AppendRow(std::int32_t rid) {
    Variant rows;
    if (FetchRow(rid, rows)) grid_->AppendRecords(rows);
}

void TablePart::ReplaceRow(int row, std::int32_t rid) {
    Variant rows;
    if (FetchRow(rid, rows)) grid_->ReplaceRecord(rows, row);
}

void TablePart::UpdateRecord() {
    if (grid_->_RowCount() == 0 || grid_->_RowIsEmpty() || !ChkEditNotNull()) return;
    SetRID();
    TOvParameters& bag = window_.WorkParams();
    SetEditToUpdateBloParam(bag);
    KeepReadColumns(bag, dialog_->Edits(), rowAsRead_.get(), window_.CallParams());
    if (rowAsRead_) row_as_read::SetRowAsRead(bag, *rowAsRead_);
    if (hooks.checkBeforeUpdate && !hooks.checkBeforeUpdate()) return;
    const int row = grid_->_row();
    clearResult();
    lastResult_ = operations_->Update(window_.GlobalParamstr(), curRid_, bag.GetData(), rstno_, rststr_, rstrs_);
    SetFocusToFirstEdit();
    if (lastResult_ == 0) return;
    ReplaceRow(row, ridOf(rstrs_) != 0 ? ridOf(rstrs_) : curRid_);
    if (hooks.rowsChanged) hooks.rowsChanged();
    SetEdit();
    SetButtonState();
    dialog_->accept();
}

// ---- Deleting and moving ----

void TablePart::DeleteRows(QWidget* sender) {
    if (hooks.deleteRows) {
        hooks.deleteRows(sender);
        return;
    }
    if (grid_->_RowIsEmpty() || !TOvForm::AfterHotkeyPress(sender)) return;
    if (QWidget* del = Control(declaration_.names.remove); !del || !del->isEnabled()) return;
    if (utl_public::ShowMessageDlg(declaration_.deleteQuestion, orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < grid_->SelectedCount(); ++i) marks.push_back(grid_->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(grid_->Bookmark());
    for (auto mark : marks) {
        if (!grid_->GotoBookmark(mark)) continue;
        if (hooks.canDeleteCurrentRow && !hooks.canDeleteCurrentRow()) continue;
        clearResult();
        // The delete's only bag is the global one: it carries the row as the grid shows it.
        TOvParameters global = window_.GlobalParams();
        if (const auto row = readRow()) row_as_read::SetRowAsRead(global, *row);
        if (operations_->Delete(global.GetData(), FieldValue("rid").toInt32(), rstno_, rststr_, rstrs_) == 0)
            return;
        grid_->DeleteRecord(-1);
    }
    if (declaration_.noRowAfterDelete) grid_->set_RowIsEmpty(true);
    if (hooks.rowsChanged) hooks.rowsChanged();
    SetEdit();
    SetButtonState();
}

int TablePart::ExchgOrdno(std::int32_t rid0, std::int32_t rid1) {
    std::int32_t ord0 = 0, ord1 = 0;
    clearResult();
    lastResult_ = operations_->ExchgOrdno(window_.GlobalParamstr(), rid0, rid1, ord0, ord1, rstno_, rststr_, rstrs_);
    return lastResult_;
}

void TablePart::Move(bool up) {
    if (!TOvForm::AfterHotkeyPress(Control(up ? declaration_.names.up : declaration_.names.down))) return;
    if (up ? !grid_->CanMoveUp() : !grid_->CanMoveDown()) return;
    const std::int32_t rid0 = FieldValue("rid").toInt32();
    grid_->set_Refresh(false);
    up ? grid_->PriorRecord() : grid_->NextRecord();
    const std::int32_t rid1 = FieldValue("rid").toInt32();
    up ? grid_->NextRecord() : grid_->PriorRecord();
    grid_->set_Refresh(true);
    if (ExchgOrdno(rid0, rid1) == 0) return;
    up ? grid_->MoveRecordUp() : grid_->MoveRecordDown();
    enable(declaration_.names.up, grid_->CanMoveUp());
    enable(declaration_.names.down, grid_->CanMoveDown());
}

// ---- Querying ----

void TablePart::Query() {
    if (!TOvForm::AfterHotkeyPress(Control(declaration_.names.query))) return;
    if (SetBlurFieldsToGridMacro() == 1) Reload();
}

int TablePart::SetBlurFieldsToGridMacro() {
    Variant conditions = Variant(std::string());
    const Variant caption(std::string("请输入组合查询字段"));
    int result = 2;
    if (declaration_.serverQueryFunction)
        result = declaration_.serverQueryFunction(window_.GlobalParamstr(), caption, window_.CallParams().GetData(),
                                                  conditions);
    else if (declaration_.queryFunction)
        result = declaration_.queryFunction(caption, conditions);
    if (result != 1) return 2;
    TOvParameters& bag = window_.WorkParams();
    bag.Clear();
    if (conditions.isRecordset()) bag.SetData(conditions);
    grid_->ClearColumnParams();
    // Typed conditions reach the query only through the columns' parameters, which quote texts
    // and refuse what a number column cannot take.
    try {
        for (int i = 0; i < bag.ParamCount(); ++i)
            grid_->SetColumnParam(qs(declaration_.field(bag.GetParamName(i))), bag.GetParamByIndex(i));
    } catch (const ColumnParamError& error) {
        grid_->ClearColumnParams();
        showInformation(error.what());
        return 2;
    }
    return 1;
}

// ---- Printing, Excel and layout ----

void TablePart::Print(int index) {
    if (index < 0 || index >= static_cast<int>(declaration_.printItems.size())) return;
    const PrintItem& item = declaration_.printItems[static_cast<std::size_t>(index)];
    Variant rows;
    if (item.selectedRows) grid_->GetSelectedRecords(rows);
    else grid_->GetDataNode(rows);
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::MemoryStream stream;
    if (!OpenServerFileToStream(window_.GlobalParamstr(), "Console\\RunTimeData\\Report\\" + item.title + ".rept",
                                stream))
        return;
    TOvReport* report = window_.Report();
    report->LoadFromMemoryStream(stream);
    if (TOvSecColumn* section = report->Sections().FindSection(QStringLiteral("MastSec"))) section->SetRecordset(rows);
    report->Title = qs(item.title);
    report->ShowReport();
}

void TablePart::Excel(int index) {
    if (!importer_) return;
    if (index == 0) {
        importer_->CreateImportForm();
        importer_->SetColumns(grid_->Columns());
        importer_->SetFieldDefs(grid_->FieldDefs());
        importer_->ResetImportGrid();
        importer_->SetTitle(qs(declaration_.importTitle));
        importer_->ShowImportForm();
    } else if (index == 1) {
        importer_->SetColumns(grid_->Columns());
        importer_->SetDataSource(grid_);
        importer_->ExportGrid();
    }
}

void TablePart::LoadExcelImport() {
    if (utl_public::ShowMessageDlg("将列表中的数据导入到数据库中吗?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    TDBGridEh* rows = importer_->GetImportDataSet();
    const int total = rows->_RowCount();
    rows->FirstRecord();
    TOvParameters& bag = window_.WorkParams();
    bag.Clear();
    const std::vector<orvex::FieldDef> fields = rows->FieldDefs();
    for (int number = 1; number <= total; ++number) {
        for (const auto& field : fields) {
            Variant value;
            rows->GetFieldValue(qs(field.name), value);
            bag.SetParam(utl_public::SuffixAfterUnderscore(field.name), value);
        }
        addCreatorKey(bag);
        clearResult();
        if (operations_->LoadExcel(window_.GlobalParamstr(), bag.GetData(), rstno_, rststr_, rstrs_) == 0) return;
        importer_->ShowProgress(total, number);
        rows->NextRecord();
    }
    showInformation("数据导入完毕");
    grid_->ClearColumnParams();
    Reload();
}

void TablePart::SaveLayout() {
    Variant layout;
    grid_->SaveLayout(layout);
    SaveServerFile(window_.GlobalParamstr(), declaration_.layoutFile(), layout);
}
