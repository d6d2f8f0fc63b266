#include "client/windows/maintenance_window.h"

#include <filesystem>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "client/calls/ufo_openserverfiletostream.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/ovbuttons.h"
#include "client/forms/application.h"
#include "client/forms/help_pages.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/ovimpexp.h"
#include "client/reports/ovreport.h"
#include "client/windows/edit_preparation.h"
#include "platform/memory_stream.h"
#include "platform/ui_service.h"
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

TMaintenanceWindow::TMaintenanceWindow(WindowDeclaration declaration, QWidget* owner)
    : TOvForm(owner), declaration_(std::move(declaration)) {
    setObjectName(qs(declaration_.formName()));
    setWindowTitle(qs(declaration_.formCaption));
    resize(760, 480);
}

TMaintenanceWindow::~TMaintenanceWindow() = default;

QPushButton* TMaintenanceWindow::Button(const char* name) const {
    return findChild<QPushButton*>(QLatin1String(name));
}

QPushButton* TMaintenanceWindow::addButton(QBoxLayout* bar, const char* name, const QString& caption,
                                           const QString& hint, void (TMaintenanceWindow::*handler)()) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    bar->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, handler] { orvex::client::Guarded([&] { (this->*handler)(); }); });
    return button;
}

// ---- Preparation ----

bool TMaintenanceWindow::InitForm() {
    // The form: tool bar over the grid. Built here, once, so a window's own buttons take part.
    if (!grid_) {
        auto* layout = new QVBoxLayout(this);
        auto* toolBar = new QWidget(this);
        toolBar->setObjectName(QStringLiteral("cbr_button"));
        auto* panel = new QWidget(toolBar);
        panel->setObjectName(QStringLiteral("pnl_button"));
        auto* toolLayout = new QHBoxLayout(toolBar);
        toolLayout->setContentsMargins(0, 0, 0, 0);
        toolLayout->addWidget(panel);
        auto* bar = new QHBoxLayout(panel);
        bar->setContentsMargins(0, 0, 0, 0);
        const auto& d = declaration_;
        if (d.has(ButtonInsert)) addButton(bar, "btn_insert", "增加", "增加记录", &TMaintenanceWindow::btn_insertClick);
        if (d.has(ButtonDelete)) addButton(bar, "btn_delete", "删除", "删除记录", &TMaintenanceWindow::btn_deleteClick);
        if (d.has(ButtonUpdate))
            addButton(bar, "btn_update", qs(d.updateCaption), "修改记录", &TMaintenanceWindow::btn_updateClick);
        if (d.has(ButtonUp))
            addButton(bar, "btn_up", {}, "上移当前选中记录", &TMaintenanceWindow::btn_upClick)
                ->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        if (d.has(ButtonDown))
            addButton(bar, "btn_down", {}, "下移当前选中记录", &TMaintenanceWindow::btn_downClick)
                ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        if (d.has(ButtonQuery)) addButton(bar, "btn_query", "查询", "按F3查询", &TMaintenanceWindow::btn_queryClick);
        if (d.has(ButtonPrint)) {
            btn_print_ = new TOvDropButton(this);
            btn_print_->setObjectName(QStringLiteral("btn_print"));
            btn_print_->setTitle(QStringLiteral("打印"));
            btn_print_->setToolTip(QStringLiteral("可以选择档案卡或一览表进行打印"));
            btn_print_->_OnDropDown = [this](QObject*, const QString&, int index) {
                orvex::client::Guarded([&] { btn_print_OnDropDown(index); });
            };
            // The control has no size of its own in a layout: a button's width.
            btn_print_->setMinimumSize(90, 26);
            bar->addWidget(btn_print_);
        }
        if (d.has(ButtonExcel)) {
            btn_Excel_ = new TOvDropButton(this);
            btn_Excel_->setObjectName(QStringLiteral("btn_Excel"));
            btn_Excel_->setTitle(QStringLiteral("Excel"));
            btn_Excel_->_OnDropDown = [this](QObject*, const QString&, int index) {
                orvex::client::Guarded([&] { btn_Excel_OnDropDown(index); });
            };
            btn_Excel_->setMinimumSize(90, 26);
            bar->addWidget(btn_Excel_);
        }
        AddOwnButtons(bar);
        if (d.has(ButtonHelp)) addButton(bar, "btn_help", "帮助", "查看帮助(F1)", &TMaintenanceWindow::btn_helpClick);
        if (d.has(ButtonExit)) addButton(bar, "btn_exit", "退出", "按ESC退出", &TMaintenanceWindow::btn_exitClick);
        bar->addStretch();
        layout->addWidget(toolBar);
        AddOwnPanel(layout);

        grid_ = new TOVDBGrids(this);
        grid_->setObjectName(qs(d.gridName()));
        layout->addWidget(grid_, 1);
        grid_->_OnDataScroll = [this](QObject*) { grid_OnDataScroll(); };
        grid_->_OnDelRecord = [this](QObject*) { orvex::client::Guarded([&] { deleteSelected(grid_); }); };
        grid_->_OnMoveUp = [this](QObject*) {
            if (QPushButton* up = Button("btn_up")) up->click();
        };
        grid_->_OnMoveDown = [this](QObject*) {
            if (QPushButton* down = Button("btn_down")) down->click();
        };
        grid_->_OnFormatSave = [this](QObject*) { orvex::client::Guarded([&] { grid_OnFormatSave(); }); };
        grid_->OnDblClick = [this](QObject*) {
            grid_SetEdit();
            grid_SetButtonState();
            GridDoubleClicked();
        };
        grid_->installEventFilter(this);

        if (!d.printItems.empty()) {
            report_ = new TOvReport(this);
            report_->setObjectName(QStringLiteral("Report"));
            report_->hide();
        }
        if (d.has(ButtonExcel)) {
            importer_ = new TOvImpExp(this);
            importer_->setObjectName(QStringLiteral("LoadExcel"));
            importer_->OnImport = [this](QObject*) { orvex::client::Guarded([&] { LoadExcelImport(); }); };
        }
    }

    // 1. The add/edit dialog, with the window's two parameter strings.
    dialog_ = new TMaintenanceDialog(declaration_, this);
    dialog_->SetGlobalParamstr(GlobalParamstr());
    dialog_->SetCallParamstr(CallParamstr());
    dialog_->InitObjects();
    // 2. The bags.
    GlobalParams.SetData(GlobalParamstr());
    if (!CallParamstr().isEmpty()) CallParams.SetData(CallParamstr());
    WorkParams.Clear();
    // 3. The client objects on the server host.
    operations_ = CreateClientObjects(GlobalParams.GetParam("Server").toText());
    // 4.
    NewRid = 0;
    // 5. The edits, in column order.
    initEdits();
    // 6. The print and Excel items.
    if (btn_print_)
        for (std::size_t i = 0; i < declaration_.printItems.size(); ++i)
            btn_print_->AddItem(qs(declaration_.printItems[i].item), static_cast<int>(i));
    if (btn_Excel_) {
        btn_Excel_->AddItem(QStringLiteral("导入"), 0);
        btn_Excel_->AddItem(QStringLiteral("导出"), 1);
    }
    // 7. The layout from the server; the grid's look as the pattern wants it.
    grid_init();
    // 8.
    grid_SetButtonState();
    // 9. The names the report templates show.
    if (report_) {
        report_->Company = qs(GlobalParams.GetParam("Company").toText());
        report_->OperatorName = qs(GlobalParams.GetParam("OprName").toText());
    }
    return true;
}

void TMaintenanceWindow::initEdits() {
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

void TMaintenanceWindow::grid_init() {
    Variant layout;
    if (OpenServerFile(GlobalParamstr(), declaration_.layoutFile(), layout)) grid_->LoadLayout(layout);
    grid_->setMultiSelect(true);
    grid_->set_UseEmptyRow(true);
    grid_->set_SingleRowColor(kSingleRowColor);
    grid_->set_DoubleRowColor(clWindow);
    grid_->set_MultiColor(true);
    grid_->_DelMuVisible = grid_->_MoveUpMuVisible = grid_->_MoveDownMuVisible = true;
    grid_->_CopyMuVisible = false;
}

void TMaintenanceWindow::GetResultParamstr(Variant& result) {
    TOvParameters bag;
    bag.SetParam("newrid", Variant(NewRid));
    result = bag.GetData();
}

void TMaintenanceWindow::showEvent(QShowEvent* event) {
    TOvForm::showEvent(event);
    if (shown_) return;
    shown_ = true;
    orvex::client::Guarded([this] { FormShow(); });
}

void TMaintenanceWindow::FormShow() {
    if (!declaration_.loadsOnShow) return;
    grid_->ClearColumnParams();
    RefreshGrid();
}

// ---- Reading ----

bool TMaintenanceWindow::runQuery(const std::string& sql, Variant& rows) {
    return RunServerQuery(GlobalParamstr(), sql, rows);
}

void TMaintenanceWindow::RefreshGrid() {
    // Whatever else was asked, only the signed-in operator's own rows.
    if (!declaration_.creatorColumn.empty())
        grid_->SetColumnParam(qs(declaration_.field(declaration_.creatorColumn)), GlobalParams.GetParam("Opr"));
    if (!declaration_.rowScope.empty()) grid_->set_AttachhWhere(qs(declaration_.rowCondition()));
    Variant rows;
    if (!runQuery(grid_->_SQLStr().toStdString(), rows)) return;
    grid_->RebuildDataSet();
    grid_->LoadRecords(rows);
    grid_->set_RowIsEmpty(true);
    grid_SetEdit();
    grid_->setFocus(Qt::OtherFocusReason);
    grid_SetButtonState();
}

Variant TMaintenanceWindow::FieldValue(const std::string& column) const {
    Variant value;
    grid_->GetFieldValue(qs(declaration_.field(column)), value);
    return value;
}

void TMaintenanceWindow::grid_SetRID() {
    CurRid = grid_->_RowIsEmpty() ? 0 : FieldValue("rid").toInt32();
}

void TMaintenanceWindow::grid_SetEdit() {
    const bool empty = grid_->_RowIsEmpty();
    for (auto& edit : dialog_->Edits()) {
        const std::string& column = edit.declaration().column;
        if (BagHasKey(CallParams, column)) continue;
        edit.clear();
        if (!empty) edit.setValue(FieldValue(column));
    }
}

void TMaintenanceWindow::grid_SetButtonState() {
    const bool row = !grid_->_RowIsEmpty();
    auto enable = [this](const char* name, bool on) {
        if (QPushButton* button = Button(name)) button->setEnabled(on);
    };
    enable("btn_insert", true);
    enable("btn_update", row);
    enable("btn_delete", row);
    enable("btn_up", grid_->CanMoveUp());
    enable("btn_down", grid_->CanMoveDown());
    enable("btn_query", true);
    enable("btn_exit", true);
    if (btn_print_) btn_print_->Set_Enabled(row && btn_print_->_ItemCount() > 0);
    SetOwnButtonStates(row);
}

void TMaintenanceWindow::grid_OnDataScroll() {
    grid_SetEdit();
    grid_SetRID();
    grid_SetButtonState();
}

// ---- Adding and editing ----

void TMaintenanceWindow::SetFocusToFirstEdit() {
    if (dialog_->isVisible()) dialog_->FocusFirstEdit();
}

bool TMaintenanceWindow::ChkEditNotNull() { return dialog_->CheckEdits(); }

void TMaintenanceWindow::SetEditToBloParam() {
    WorkParams = dialog_->ReadEdits();
    AddCreatorKey(WorkParams);
}

void TMaintenanceWindow::SetEditToUpdateBloParam() {
    SetEditToBloParam();
    AddEmptiedEdits(dialog_->Edits(), WorkParams);
    if (!declaration_.creatorColumn.empty() && !BagHasKey(WorkParams, declaration_.creatorColumn))
        WorkParams.SetParam(declaration_.creatorColumn, Variant(std::string()));
}

void TMaintenanceWindow::btn_insertClick() { showDialog(Button("btn_insert"), &TMaintenanceWindow::InsertRecord); }
void TMaintenanceWindow::btn_updateClick() { showDialog(Button("btn_update"), &TMaintenanceWindow::UpdateRecord); }

void TMaintenanceWindow::showDialog(QPushButton* button, void (TMaintenanceWindow::*okAction)()) {
    if (!AfterHotkeyPress(button)) return;
    const std::string entity = declaration_.entityCaption;
    dialog_->setWindowTitle(button->text() + (entity.empty() ? QString() : qs("[" + entity + "]")));
    dialog_->OkAction = [this, okAction] { orvex::client::Guarded([this, okAction] { (this->*okAction)(); }); };
    dialog_->ShowAction = [this] { SetFocusToFirstEdit(); };
    dialog_->ShowModal();
}

void TMaintenanceWindow::InsertRecord() {
    if (!ChkEditNotNull()) return;
    SetEditToBloParam();
    rststr.clear();
    rstrs = Variant();
    LastResult = operations_->Insert(GlobalParamstr(), WorkParams.GetData(), rstno, rststr, rstrs);
    if (LastResult == 0) return;
    NewRid = ridOf(rstrs);
    grid_Insert(NewRid);
    grid_->set_RowIsEmpty(true);
    grid_SetEdit();
    grid_SetButtonState();
    SetFocusToFirstEdit();
}

void TMaintenanceWindow::grid_Insert(std::int32_t rid) {
    grid_->ClearColumnParams();
    grid_->SetColumnParam(qs(declaration_.field("rid")), Variant(rid));
    Variant rows;
    if (runQuery(grid_->_SQLStr().toStdString(), rows)) grid_->AppendRecords(rows);
}

void TMaintenanceWindow::UpdateRecord() {
    if (grid_->_RowIsEmpty() || !ChkEditNotNull()) return;
    grid_SetRID();
    SetEditToUpdateBloParam();
    if (!CheckBeforeUpdate()) return;
    rststr.clear();
    rstrs = Variant();
    LastResult = operations_->Update(GlobalParamstr(), CurRid, WorkParams.GetData(), rstno, rststr, rstrs);
    SetFocusToFirstEdit();
    if (LastResult == 0) return;
    grid_Update(grid_->_row(), ridOf(rstrs) != 0 ? ridOf(rstrs) : CurRid);
    grid_SetEdit();
    grid_SetButtonState();
    dialog_->accept();
}

void TMaintenanceWindow::grid_Update(int row, std::int32_t rid) {
    grid_->ClearColumnParams();
    grid_->SetColumnParam(qs(declaration_.field("rid")), Variant(rid));
    Variant rows;
    if (runQuery(grid_->_SQLStr().toStdString(), rows)) grid_->ReplaceRecord(rows, row);
}

// ---- Deleting and moving ----

void TMaintenanceWindow::btn_deleteClick() { deleteSelected(Button("btn_delete")); }

bool TMaintenanceWindow::CanDeleteCurrentRow() { return true; }

void TMaintenanceWindow::deleteSelected(QWidget* sender) {
    if (grid_->_RowIsEmpty() || !AfterHotkeyPress(sender)) return;
    if (QPushButton* del = Button("btn_delete"); !del || !del->isEnabled()) return;
    if (utl_public::ShowMessageDlg("是否真的要删除所选记录?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (int i = 0; i < grid_->SelectedCount(); ++i) marks.push_back(grid_->SelectedBookmark(i));
    if (marks.empty()) marks.push_back(grid_->Bookmark());
    for (auto mark : marks) {
        if (!grid_->GotoBookmark(mark)) continue;
        if (!CanDeleteCurrentRow()) continue;
        rststr.clear();
        rstrs = Variant();
        if (operations_->Delete(GlobalParamstr(), FieldValue("rid").toInt32(), rstno, rststr, rstrs) == 0) return;
        grid_->DeleteRecord(-1);
    }
    grid_SetEdit();
    grid_SetButtonState();
}

int TMaintenanceWindow::ExchgOrdno(std::int32_t rid0, std::int32_t rid1) {
    std::int32_t ord0 = 0, ord1 = 0;
    rststr.clear();
    rstrs = Variant();
    LastResult = operations_->ExchgOrdno(GlobalParamstr(), rid0, rid1, ord0, ord1, rstno, rststr, rstrs);
    return LastResult;
}

void TMaintenanceWindow::btn_upClick() { move(true); }
void TMaintenanceWindow::btn_downClick() { move(false); }

void TMaintenanceWindow::move(bool up) {
    if (!AfterHotkeyPress(Button(up ? "btn_up" : "btn_down"))) return;
    if (up ? !grid_->CanMoveUp() : !grid_->CanMoveDown()) return;
    const std::int32_t rid0 = FieldValue("rid").toInt32();
    grid_->set_Refresh(false);
    up ? grid_->PriorRecord() : grid_->NextRecord();
    const std::int32_t rid1 = FieldValue("rid").toInt32();
    up ? grid_->NextRecord() : grid_->PriorRecord();
    grid_->set_Refresh(true);
    if (ExchgOrdno(rid0, rid1) == 0) return;
    up ? grid_->MoveRecordUp() : grid_->MoveRecordDown();
    if (QPushButton* button = Button("btn_up")) button->setEnabled(grid_->CanMoveUp());
    if (QPushButton* button = Button("btn_down")) button->setEnabled(grid_->CanMoveDown());
}

// ---- Querying ----

void TMaintenanceWindow::btn_queryClick() {
    if (!AfterHotkeyPress(Button("btn_query"))) return;
    if (SetBlurFieldsToGridMacro() == 1) RefreshGrid();
}

int TMaintenanceWindow::SetBlurFieldsToGridMacro() {
    QueryCondParamstr = Variant(std::string());
    const Variant caption(std::string("请输入组合查询字段"));
    int result = 2;
    if (declaration_.serverQueryFunction)
        result = declaration_.serverQueryFunction(GlobalParamstr(), caption, CallParams.GetData(), QueryCondParamstr);
    else if (declaration_.queryFunction)
        result = declaration_.queryFunction(caption, QueryCondParamstr);
    if (result != 1) return 2;
    WorkParams.Clear();
    if (QueryCondParamstr.isRecordset()) WorkParams.SetData(QueryCondParamstr);
    grid_->ClearColumnParams();
    // Typed conditions reach the query only through the columns' parameters, which quote texts
    // and refuse what a number column cannot take.
    try {
        for (int i = 0; i < WorkParams.ParamCount(); ++i)
            grid_->SetColumnParam(qs(declaration_.field(WorkParams.GetParamName(i))), WorkParams.GetParamByIndex(i));
    } catch (const ColumnParamError& error) {
        grid_->ClearColumnParams();
        showInformation(error.what());
        return 2;
    }
    return 1;
}

// ---- Printing, Excel, layout and help ----

void TMaintenanceWindow::btn_print_OnDropDown(int index) {
    if (index < 0 || index >= static_cast<int>(declaration_.printItems.size())) return;
    printList(declaration_.printItems[static_cast<std::size_t>(index)]);
}

void TMaintenanceWindow::printList(const PrintItem& item) {
    Variant rows;
    if (item.selectedRows) grid_->GetSelectedRecords(rows);
    else grid_->GetDataNode(rows);
    if (!rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    orvex::MemoryStream stream;
    if (!OpenServerFileToStream(GlobalParamstr(), "Console\\RunTimeData\\Report\\" + item.title + ".rept", stream))
        return;
    report_->LoadFromMemoryStream(stream);
    if (TOvSecColumn* section = report_->Sections().FindSection(QStringLiteral("MastSec")))
        section->SetRecordset(rows);
    report_->Title = qs(item.title);
    report_->ShowReport();
}

void TMaintenanceWindow::btn_Excel_OnDropDown(int index) {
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

void TMaintenanceWindow::AddCreatorKey(TOvParameters& params) {
    if (!declaration_.creatorColumn.empty()) {
        const Variant opr = GlobalParams.GetParam("Opr");
        if (!opr.isEmpty()) params.SetParam(declaration_.creatorColumn, opr);
    }
}

void TMaintenanceWindow::LoadExcelImport() {
    if (utl_public::ShowMessageDlg("将列表中的数据导入到数据库中吗?", orvex::ui::mbOK | orvex::ui::mbCancel,
                                   orvex::ui::DialogKind::mtInformation) == orvex::ui::mrCancel)
        return;
    TDBGridEh* rows = importer_->GetImportDataSet();
    const int total = rows->_RowCount();
    rows->FirstRecord();
    WorkParams.Clear();
    const std::vector<orvex::FieldDef> fields = rows->FieldDefs();
    for (int number = 1; number <= total; ++number) {
        for (const auto& field : fields) {
            Variant value;
            rows->GetFieldValue(qs(field.name), value);
            WorkParams.SetParam(utl_public::SuffixAfterUnderscore(field.name), value);
        }
        AddCreatorKey(WorkParams);
        rststr.clear();
        rstrs = Variant();
        if (operations_->LoadExcel(GlobalParamstr(), WorkParams.GetData(), rstno, rststr, rstrs) == 0) return;
        importer_->ShowProgress(total, number);
        rows->NextRecord();
    }
    showInformation("数据导入完毕");
    grid_->ClearColumnParams();
    RefreshGrid();
}

void TMaintenanceWindow::grid_OnFormatSave() {
    Variant layout;
    grid_->SaveLayout(layout);
    SaveServerFile(GlobalParamstr(), declaration_.layoutFile(), layout);
}

void TMaintenanceWindow::btn_helpClick() {
    // The help "file" is a folder of pages under its name; the page opens in the desktop's browser.
    const std::filesystem::path page = orvex::client::HelpFolder(GlobalParams.GetParam("ClientPath").toText(),
                                                                 GlobalParams.GetParam("Product").toText()) /
                                       declaration_.helpPage();
    orvex::client::ShellOpen(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void TMaintenanceWindow::btn_exitClick() {
    // On the desktop the window sits in an MDI frame, which must go with it, not stay empty.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

// ---- Own buttons and departures ----

void TMaintenanceWindow::AddOwnButtons(QBoxLayout*) {}
void TMaintenanceWindow::AddOwnPanel(QBoxLayout*) {}
bool TMaintenanceWindow::CheckBeforeUpdate() { return true; }
void TMaintenanceWindow::SetOwnButtonStates(bool) {}

void TMaintenanceWindow::GridDoubleClicked() {
    if (QPushButton* update = Button("btn_update"); update && update->isEnabled()) update->click();
}

// ---- Keys ----

void TMaintenanceWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3 && declaration_.has(ButtonQuery)) {
        if (QPushButton* query = Button("btn_query")) query->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (QPushButton* exit = Button("btn_exit")) exit->click();
        return;
    }
    TOvForm::keyPressEvent(event);
}

void TMaintenanceWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat() && declaration_.helpKey) {
        orvex::client::Guarded([this] { btn_helpClick(); });
        return;
    }
    TOvForm::keyReleaseEvent(event);
}

bool TMaintenanceWindow::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key reaches the delete loop through the grid's _OnDelRecord alone, once per
    // keystroke; a key released in the grid only brings the dialog and the buttons in step.
    if (watched == grid_ && event->type() == QEvent::KeyRelease) {
        grid_SetEdit();
        grid_SetButtonState();
    }
    return TOvForm::eventFilter(watched, event);
}
