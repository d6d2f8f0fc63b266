#include "client/do/lending_flow.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTabBar>

#include "client/calls/cio_do_interior_catalog.h"
#include "client/calls/cio_do_interior_inout_his.h"
#include "client/calls/cio_sm_file.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/date_text.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/do/long_run_progress.h"
#include "client/forms/application.h"
#include "client/grid/grid_cell_delegate.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/windows/declared_edits.h"
#include "client/windows/parts_window.h"
#include "client/windows/table_part.h"
#include "platform/memory_stream.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
#include "shared/lending_files.h"
#include "shared/utl_public.h"

using orvex::Variant;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

const char* const kHistoryTemplate = "Console\\RunTimeData\\Report\\借阅历史.rept";

// The reminder grid's rows: every file out on loan with its current lending, whatever the grid's
// layout asks for.
const char* const kHintQuery =
    "select do_interior_catalog.rid AS do_interior_catalog_rid,do_interior_catalog.orderno AS "
    "do_interior_catalog_orderno,do_interior_catalog.name AS do_interior_catalog_name,do_interior_catalog.finter AS "
    "do_interior_catalog_finter,do_interior_his.fnumber AS do_interior_his_fnumber,do_interior_his.fjdate AS "
    "do_interior_his_fjdate,do_interior_his.fjperson AS do_interior_his_fjperson,do_interior_his.fjbdate AS "
    "do_interior_his_fjbdate,do_interior_his.ovdates AS do_interior_his_ovdates,do_interior_catalog.fstate AS "
    "do_interior_catalog_fstate from (do_interior_catalog left join do_interior_his on do_interior_catalog.finter = "
    "do_interior_his.rid) where do_interior_catalog.fstate = '已借' ";

// The reminder tree's nodes, identified by their kind.
enum HintNode : std::uint8_t { hnAll = 1, hnOverdue, hnToday, hnWeek, hnMonth, hnYear };

Variant fieldOf(const TOVDBGrids* grid, const char* field) {
    Variant value;
    grid->GetFieldValue(QLatin1String(field), value);
    return value;
}

QString quoted(const QDate& date) { return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

// Draws a file that is out on loan ("已借") in red, selected or not; other files keep the window's
// text colour.
class LendingStateDelegate : public GridCellDelegate {
public:
    explicit LendingStateDelegate(TOVDBGrids* grid) : GridCellDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        GridCellDelegate::initStyleOption(option, index);
        if (grid_->isEmptyRow(index.row()) || !lent(index.row())) return;
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Text, Qt::red);
            option->palette.setColor(group, QPalette::HighlightedText, Qt::red);
        }
    }

private:
    bool lent(int row) const {
        for (int column = 0; column < grid_->ColumnCount(); ++column)
            if (grid_->Column(column)->FieldName.compare(QLatin1String("do_interior_catalog_fstate"), Qt::CaseInsensitive) == 0)
                return grid_->cellText(row, column) == QStringLiteral("已借");
        return false;
    }
    TOVDBGrids* grid_;
};

}  // namespace

// What tells lending, return and transfer apart: their caption (also the verb of their texts), the
// state of the files they pass over, their texts (a file's name goes between "文件:[" or the walking
// text and the rest), the refusal of a file in that state before the dialog (none for the return)
// and the server call, which leaves a refusal for the walk to tell. Return and transfer act on the
// lending the clerk saw: the call names it.
struct LendingFlow::Kind {
    std::string caption;
    std::string passedState;
    std::string noneStatus;
    std::string noneBox;
    std::string refusal;  // the reason, after "文件:[" + name + "]"
    unsigned refusalIcon;
    std::string walking;  // before name + "]"
    std::string failure;  // after "文件:[" + name
    int (Tcio_do_interior_catalog::*call)(const Variant&, const Variant&, std::int32_t&, std::string&, Variant&);

    bool returns() const { return call == &Tcio_do_interior_catalog::inregUntold; }
    bool actsOnLending() const { return call != &Tcio_do_interior_catalog::outregUntold; }
    // The box's text for a file the database holds otherwise than the clerk saw: the reason follows
    // its name.
    std::string refused(const std::string& name, const std::string& reason) const {
        return "文件:[" + name + "]" + reason + "\r\n不允许" + caption + "！";
    }

    static const Kind lend, giveBack, transfer;
};

const LendingFlow::Kind LendingFlow::Kind::lend{
    "借阅", "已借", "没有文件要借阅", "没有文件要借阅, 请选择需要借阅的文件！", "已经被借阅",
    orvex::ui::MB_ICONINFORMATION, "正在借阅:[", "]\r\n借阅失败", &Tcio_do_interior_catalog::outregUntold};
const LendingFlow::Kind LendingFlow::Kind::giveBack{
    "归还", "未借", "没有文件要归还", "没有文件要归还, 请选择需要归还的文件！", "",
    0, "正在归还:[", "]\r\n归还失败", &Tcio_do_interior_catalog::inregUntold};
const LendingFlow::Kind LendingFlow::Kind::transfer{
    "转移", "未借", "没有文件要转移", "没有文件要转移, 请选择需要转移的文件！", "未借阅",
    0, "正在转移:[", "]\r\n转移失败", &Tcio_do_interior_catalog::moveUntold};

// ---- Preparation ----

LendingFlow::LendingFlow(TPartsWindow& window, TablePart& files, const Widgets& widgets, LongRunProgress& progress,
                         std::function<void()> rereadDossier)
    : window_(window), files_(files), w_(widgets), progress_(progress), rereadDossier_(std::move(rereadDossier)) {
    for (TOVDBGrids* grid : {w_.files, w_.hints}) {
        QAbstractItemDelegate* plain = grid->itemDelegate();
        grid->setItemDelegate(new LendingStateDelegate(grid));
        delete plain;
    }
    connect(w_.historyPrint, &QPushButton::clicked, this, [this] { orvex::client::Guarded([this] { printHistory(); }); });
}

LendingFlow::~LendingFlow() = default;

void LendingFlow::Prepare(std::unique_ptr<Tcio_sm_file> files, std::unique_ptr<Tcio_do_interior_inout_his> history,
                          Tcio_do_interior_catalog* fileObject, Tfrm_do_interior_his_outreg* lendDialog,
                          Tfrm_do_interior_his_inreg* returnDialog) {
    fileStore_ = std::move(files);
    historyObject_ = std::move(history);
    fileObject_ = fileObject;
    lendDialog_ = lendDialog;
    returnDialog_ = returnDialog;
    // The reminder tree: plain nodes; a click or an arrow key picks the filter.
    w_.hintTree->setCheckBoxes(false);
    w_.hintSplitter->setSizes({150, 850});
    connect(w_.hintTree, &QTreeWidget::itemClicked, this, [this] { orvex::client::Guarded([this] { applyHintFilter(); }); });
    w_.hintTree->installEventFilter(this);

    // The history report: its names, its title and its template from the server.
    w_.history->Company = window_.Report()->Company;
    w_.history->OperatorName = window_.Report()->OperatorName;
    w_.history->Title = QStringLiteral("借阅历史");
    // Nothing to print before the page has been filled.
    w_.historyPrint->setEnabled(false);
    std::int32_t no = 0;
    std::string text;
    Variant bytes;
    if (fileStore_->Open(window_.GlobalParamstr(), kHistoryTemplate, no, text, bytes) == 0) return;
    orvex::MemoryStream stream;
    utl_public::VarArrayToStream(bytes, stream);
    w_.history->LoadFromMemoryStream(stream);
    if (w_.history->Sections().Count() == 0) throw std::runtime_error("报表定义错误，请检查报表格式！");
    w_.history->BuildGridColumns();
}

bool LendingFlow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched == w_.hintTree) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) orvex::client::Guarded([this] { applyHintFilter(); });
    }
    return QObject::eventFilter(watched, event);
}

// ---- The reminder page ----

void LendingFlow::ShowReminders() {
    w_.hintTree->clear();
    TOvTreeNode* root = w_.hintTree->AddChild(nullptr, QStringLiteral("所有"));
    root->kind = hnAll;
    const std::pair<HintNode, const char*> children[] = {
        {hnOverdue, "逾期"}, {hnToday, "今天"}, {hnWeek, "本周"}, {hnMonth, "本月"}, {hnYear, "本年"}};
    for (const auto& [kind, caption] : children) w_.hintTree->AddChild(root, QString::fromUtf8(caption))->kind = kind;
    w_.hintTree->expandAll();
    w_.hintTree->setCurrentItem(root);
    applyHintFilter();
    reloadHints();
}

// A node of the reminder tree picked (by a click or by the Up and Down keys), or the rows reloaded:
// the node's filter on the reminder grid, with today from the client's clock.
void LendingFlow::applyHintFilter() {
    const TOvTreeNode* node = w_.hintTree->Selected();
    if (!node) return;
    const orvex::client::DateParts parts = orvex::client::TodayParts();
    const QDate today(parts.year, parts.month, parts.day);
    const QString lent = QStringLiteral("do_interior_catalog_fstate = '已借' ");
    QString filter;
    switch (node->kind) {
        case hnOverdue: filter = QStringLiteral("do_interior_his_fjbdate < %1 and ").arg(quoted(today)) + lent; break;
        case hnToday: filter = QStringLiteral("do_interior_his_fjbdate = %1 and ").arg(quoted(today)) + lent; break;
        case hnWeek: {
            // The week runs from Sunday (1) to Saturday (7).
            const int w = today.dayOfWeek() % 7 + 1;
            filter = QStringLiteral("do_interior_his_fjbdate >= %1 and do_interior_his_fjbdate <= %2 and ")
                         .arg(quoted(today.addDays(-(w - 1))), quoted(today.addDays(7 - w))) +
                     lent;
            break;
        }
        case hnMonth:
        case hnYear: {
            const QString prefix = today.toString(node->kind == hnMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy"));
            filter = QStringLiteral("do_interior_his_fjbdate like '%1%' and ").arg(prefix) + lent;
            break;
        }
        default: filter = lent;
    }
    w_.hints->SetFilter(filter);
    w_.hints->SetFiltered(true);
    // The reminder page's buttons follow the rows it shows.
    files_.SetButtonState();
}

bool LendingFlow::reloadHints() {
    TOVDBGrids* grid = w_.hints;
    grid->ClearColumnParams();
    Variant rows;
    if (!RunServerQuery(window_.GlobalParamstr(), kHintQuery, rows)) return false;
    grid->RebuildDataSet();
    grid->LoadRecords(rows);
    grid->set_RowIsEmpty(true);
    // The node's filter stays in force over the new rows.
    applyHintFilter();
    return true;
}

// ---- The history page ----

void LendingFlow::ShowHistory() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TOvSecColumns& sections = w_.history->Sections();
    if (sections.Count() == 0) return;
    window_.WorkParams().Clear();
    window_.WorkParams().SetParam("fnumber", Variant(curFileNumber_));
    Variant last;
    for (int i = 0; i < sections.Count(); ++i) {
        const QString name = sections.GetSection(i)->SectionName();
        window_.WorkParams().SetParam("sectionname", Variant(name.toStdString()));
        if (historyObject_->do_interior_inout_his(window_.GlobalParamstr(), window_.WorkParams().GetData(), rstno, rststr,
                                                  rstrs) == 0)
            return;
        if (TOvSecColumn* section = sections.FindSection(name)) section->SetRecordset(rstrs);
        last = rstrs;
    }
    w_.history->RefreshGrid();
    w_.historyPrint->setEnabled(last.isRecordset() && last.recordset()->recordCount() > 0);
}

void LendingFlow::printHistory() { w_.history->ShowReport(); }

// ---- Lending, return and transfer ----

TOVDBGrids* LendingFlow::lendingGrid() const {
    switch (w_.pages->currentIndex()) {
        case 0: return w_.files;
        case 2: return w_.hints;
        default: return nullptr;
    }
}

TOVDBGrids* LendingFlow::otherGrid(const TOVDBGrids* grid) const {
    return grid == w_.files ? w_.hints : w_.files;
}

void LendingFlow::openDialog(TPlacedDialog* dialog, const QString& caption, void (LendingFlow::*ok)()) {
    for (auto& edit : dialog->Edits()) edit.clear();
    dialog->setWindowTitle(caption);
    dialog->OkAction = [this, ok] { orvex::client::Guarded([this, ok] { (this->*ok)(); }); };
    dialog->ShowAction = [dialog] {
        if (dialog->isVisible()) dialog->FocusFirstEdit();
    };
    dialog->ShowModal();
}

bool LendingFlow::checkTicked(TOVDBGrids* grid, const Kind& kind) {
    Variant checked;
    grid->GetCheckedRecords(checked);
    const auto* ticked = checked.isRecordset() ? checked.recordset().get() : nullptr;
    const std::size_t count = ticked ? ticked->recordCount() : 0;
    const unsigned box = orvex::ui::MB_OK;
    progress_.Begin(grid, static_cast<int>(count));
    progress_.SetStatus(QStringLiteral("正在扫描文件......"));
    if (count == 0) {
        progress_.SetStatus(qs(kind.noneStatus));
        orvex::ui::uiService()->messageBox(kind.caption, kind.noneBox, box | orvex::ui::MB_ICONINFORMATION);
        progress_.End(grid);
        return false;
    }
    // The files are judged as the database holds them now: each ticked one first shows its
    // stored row in both grids (or leaves them), whatever the refusal.
    std::vector<std::optional<StoredFile>> stored;
    for (std::size_t i = 0; i < count; ++i)
        stored.push_back(showStoredFile(ticked->cell(i, ticked->fieldIndex("do_interior_catalog_rid")).toInt32()));
    // The file grid shows the current dossier's files; the reminders show files of any dossier.
    const int dossierField = grid == w_.files ? ticked->fieldIndex("do_interior_catalog_dossier") : -1;
    std::vector<std::string> reasons(count);
    bool moved = false;
    for (std::size_t i = 0; i < count && stored[i]; ++i) {
        const std::int32_t seenDossier = dossierField >= 0 ? ticked->cell(i, dossierField).toInt32() : 0;
        const std::int32_t seen = ticked->cell(i, ticked->fieldIndex("do_interior_catalog_finter")).toInt32();
        reasons[i] = refusalReason(kind, seen, seenDossier, *stored[i]);
        moved = moved || (seenDossier != 0 && !stored[i]->gone && stored[i]->dossier != seenDossier);
    }
    // A file leaves its dossier when another desk merges that dossier into another one (which
    // destroys it) or files it elsewhere: the dossier shows as stored before the box tells why.
    if (moved && rereadDossier_) rereadDossier_();
    // A question that failed has been told; nothing is judged on a guess. The first refusal is
    // told once the grid paints again, over the rows as stored.
    std::size_t judged = 0;
    while (judged < count && stored[judged] && reasons[judged].empty()) {
        progress_.Step();
        ++judged;
    }
    progress_.End(grid);
    if (judged == count) return true;
    if (stored[judged]) {
        const std::string name = ticked->cell(judged, ticked->fieldIndex("do_interior_catalog_name")).toText();
        orvex::ui::uiService()->messageBox(kind.caption, kind.refused(name, reasons[judged]), box | kind.refusalIcon);
    }
    return false;
}

std::string LendingFlow::refusalReason(const Kind& kind, std::int32_t seenLending, std::int32_t seenDossier,
                                       const StoredFile& file) const {
    if (file.gone) return "不存在，可能被删除";
    // The clerk ticked a file of the dossier shown; one now in another dossier is acted on there.
    if (seenDossier != 0 && file.dossier != seenDossier) return movedTo(file.dossier);
    // A return or a transfer is meant for the lending the clerk saw, or for none.
    if (kind.actsOnLending() && file.finter != seenLending)
        return file.fstate == kind.passedState ? "已经归还" : "现在由[" + file.borrower + "]借阅";
    if (!kind.refusal.empty() && file.fstate == kind.passedState) return kind.refusal;
    return {};
}

std::string LendingFlow::movedTo(std::int32_t dossier) const {
    Variant rows;
    const bool named = RunServerQuery(window_.GlobalParamstr(),
                                      "select name from do_dossier_catalog where rid = " + std::to_string(dossier), rows) &&
                       rows.isRecordset() && rows.recordset()->recordCount() > 0;
    return named ? "已移到案卷[" + rows.recordset()->value(std::size_t{0}).toText() + "]" : "已移到别的案卷";
}

std::optional<LendingFlow::StoredFile> LendingFlow::showStoredFile(std::int32_t rid) {
    Variant rows;
    if (!files_.FetchRow(rid, rows)) return std::nullopt;
    const orvex::Recordset* row =
        rows.isRecordset() && rows.recordset()->recordCount() > 0 ? rows.recordset().get() : nullptr;
    for (TOVDBGrids* grid : {w_.files, w_.hints}) showInGrid(grid, rid, rows);
    if (!row) return StoredFile{true, 0, 0, {}, {}};
    // The borrower is null for a file on the shelf (no lending joined).
    const auto text = [&](const char* field) {
        const std::string* value = row->value(field).textIf();
        return value ? *value : std::string();
    };
    return StoredFile{false, row->value("do_interior_catalog_dossier").toInt32(),
                      row->value("do_interior_catalog_finter").toInt32(), text("do_interior_catalog_fstate"),
                      text("do_interior_his_fjperson")};
}

void LendingFlow::showInGrid(TOVDBGrids* grid, std::int32_t rid, const Variant& rows) {
    const QString key = QStringLiteral("do_interior_catalog_rid");
    const bool stored = rows.isRecordset() && rows.recordset()->recordCount() > 0;
    const bool filtered = grid->GetFiltered();
    const bool onEmptyRow = grid->_RowIsEmpty();
    const auto mark = grid->Bookmark();
    grid->SetFiltered(false);
    if (!stored) {
        while (grid->Locate(key, Variant(rid))) grid->DeleteRecord(-1);
    } else if (grid->Locate(key, Variant(rid))) {
        // The reminder grid reads the lending's dates too while the file is out; a file back on
        // the shelf stays in its sight with the state the file's row gives.
        Variant lent;
        const bool out = grid == w_.hints &&
                         RunServerQuery(window_.GlobalParamstr(),
                                        std::string(kHintQuery) + "and do_interior_catalog.rid = " + std::to_string(rid),
                                        lent) &&
                         lent.isRecordset() && lent.recordset()->recordCount() > 0;
        grid->RefreshRecord(out ? lent : rows);
    }
    grid->GotoBookmark(mark);
    grid->SetFiltered(filtered);
    if (onEmptyRow) grid->set_RowIsEmpty(true);
}

bool LendingFlow::walkTicked(const Kind& kind, TOVDBGrids* grid, TOVDBGrids* other) {
    if (grid->_RowCount() == 0) return false;
    Variant checked;
    grid->GetCheckedRecords(checked);
    const int count = checked.isRecordset() ? static_cast<int>(checked.recordset()->recordCount()) : 0;
    const int remembered = grid->_row();
    const bool onEmptyRow = grid->_RowIsEmpty();
    progress_.Begin(grid, count);
    progress_.SetStatus(QStringLiteral("正在扫描文件......"));
    // Any file can be found in the other grid while its filter is off.
    if (other) {
        other->setEnabled(false);
        other->SetFiltered(false);
    }
    bool finished = false;
    auto finish = [&] {
        if (std::exchange(finished, true)) return;
        grid->set_row(remembered);
        if (onEmptyRow) grid->set_RowIsEmpty(true);
        if (other) {
            other->SetFiltered(true);
            other->setEnabled(true);
        }
        progress_.End(grid);
    };
    if (count == 0) {
        progress_.SetStatus(qs(kind.noneStatus));
        orvex::ui::uiService()->messageBox(kind.caption, kind.noneBox, orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        finish();
        return false;
    }
    auto store = [](TOVDBGrids* target, const Variant& finter, const Variant& fstate, const Variant& fjperson) {
        target->SetFieldValue(QStringLiteral("do_interior_catalog_finter"), finter);
        target->SetFieldValue(QStringLiteral("do_interior_catalog_fstate"), fstate);
        target->SetFieldValue(QStringLiteral("do_interior_his_fjperson"), fjperson);
    };
    try {
        const std::vector<TickedFile> acting = actingFiles(kind, grid);
        if (!acting.empty()) {
            std::string names;
            for (const TickedFile& file : acting) names += (names.empty() ? "" : "、") + file.name;
            progress_.SetStatus(qs(kind.walking + names + "]"));
            putFiles(kind, acting);
            // One call for all the files: the server takes them all in one transaction, or none.
            if ((fileObject_->*kind.call)(window_.GlobalParamstr(), window_.WorkParams().GetData(), rstno, rststr, rstrs) == 0 ||
                !rstrs.isRecordset() || rstrs.recordset()->recordCount() != acting.size()) {
                // Another desk may have lent, returned, handed on or deleted a file since this grid
                // read it, which is why the server refused: the rows show what it holds now, the
                // grids painting again, then the server's reason is told, naming every file.
                finish();
                for (const TickedFile& file : acting) showStoredFile(file.rid);
                if (!rststr.empty()) orvex::client::showFailure(rststr);
                if (acting.size() > 1) return false;
                throw std::runtime_error("文件:[" + acting.front().name + kind.failure);
            }
            const Variant answer = rstrs;
            const auto& states = *answer.recordset();
            for (std::size_t i = 0; i < acting.size(); ++i) {
                const Variant rid(acting[i].rid);
                const Variant fjperson =
                    kind.returns() ? Variant(std::string()) : states.cell(i, states.fieldIndex("fjperson"));
                const Variant finter = states.cell(i, states.fieldIndex("finter"));
                const Variant fstate = states.cell(i, states.fieldIndex("fstate"));
                // The call also changed what the answer does not tell (the lending count, the new
                // lending's dates): the rows take them from the server first.
                if (grid->Locate(QStringLiteral("do_interior_catalog_rid"), rid)) {
                    refreshLendingRow(grid, acting[i].rid);
                    store(grid, finter, fstate, fjperson);
                }
                if (other && other->Locate(QStringLiteral("do_interior_catalog_rid"), rid)) {
                    refreshLendingRow(other, acting[i].rid);
                    store(other, finter, fstate, fjperson);
                }
                progress_.Step();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (grid == w_.files) files_.SetButtonState();
    return true;
}

std::vector<LendingFlow::TickedFile> LendingFlow::actingFiles(const Kind& kind, TOVDBGrids* grid) {
    std::vector<TickedFile> acting;
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        if (!fieldOf(grid, "selectcol").toBool()) continue;
        if (fieldOf(grid, "do_interior_catalog_fstate").toText() == kind.passedState) {
            progress_.Step();
            continue;
        }
        acting.push_back({fieldOf(grid, "do_interior_catalog_rid").toInt32(),
                          fieldOf(grid, "do_interior_catalog_finter").toInt32(),
                          fieldOf(grid, "do_interior_catalog_name").toText(),
                          fieldOf(grid, "do_interior_his_fjperson").toText()});
    }
    return acting;
}

void LendingFlow::putFiles(const Kind& kind, const std::vector<TickedFile>& acting) {
    TOvParameters& bag = window_.WorkParams();
    if (acting.size() == 1) {
        bag.SetParam("rid", Variant(acting.front().rid));
        if (kind.actsOnLending()) bag.SetParam("finter", Variant(acting.front().finter));
        // A return is booked as made by the borrower.
        if (kind.returns()) bag.SetParam("fbperson", Variant(acting.front().borrower));
        return;
    }
    std::vector<orvex::FieldDef> fields{{.name = "rid", .type = orvex::AdoType::adInteger},
                                        {.name = "name", .type = orvex::AdoType::adLongVarChar}};
    if (kind.actsOnLending()) fields.push_back({.name = "finter", .type = orvex::AdoType::adInteger});
    if (kind.returns()) fields.push_back({.name = "fbperson", .type = orvex::AdoType::adLongVarChar});
    orvex::Recordset files(std::move(fields));
    for (const TickedFile& file : acting) {
        std::vector<Variant> values{Variant(file.rid), Variant(file.name)};
        if (kind.actsOnLending()) values.emplace_back(file.finter);
        if (kind.returns()) values.emplace_back(file.borrower);
        files.appendRow(std::move(values));
    }
    lending_files::SetLendingFiles(bag, files);
}

void LendingFlow::refreshLendingRow(TOVDBGrids* grid, std::int32_t rid) {
    Variant rows;
    const bool read = grid == w_.hints
                          ? RunServerQuery(window_.GlobalParamstr(),
                                           std::string(kHintQuery) + "and do_interior_catalog.rid = " + std::to_string(rid),
                                           rows)
                          : files_.FetchRow(rid, rows);
    // A file back on the shelf has left the reminders' query; the answer's state is all there is.
    if (!read || !rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    const orvex::Recordset& row = *rows.recordset();
    for (std::size_t field = 0; field < row.fieldCount(); ++field) {
        const QString name = QString::fromStdString(row.fields()[field].name);
        if (grid->FieldCanModify(name)) grid->SetFieldValue(name, row.value(field));
    }
}

void LendingFlow::Lend() {
    if (w_.files->_RowIsEmpty()) return;
    if (!checkTicked(w_.files, Kind::lend)) return;
    openDialog(lendDialog_, QStringLiteral("[文件借阅登记]"), &LendingFlow::lendTicked);
}

void LendingFlow::lendTicked() {
    if (w_.files->_RowCount() == 0 || !lendDialog_->CheckEdits()) return;
    window_.WorkParams() = lendDialog_->ReadEdits();
    AddEmptiedEdits(lendDialog_->Edits(), window_.WorkParams());
    lendDialog_->hide();
    lendDialog_->accept();
    // The reminders list every file out on loan, also when the walk stopped at a refused file:
    // those lent before it, and the refused one when another desk lent it.
    try {
        walkTicked(Kind::lend, w_.files, nullptr);
    } catch (...) {
        reloadHints();
        throw;
    }
    reloadHints();
}

void LendingFlow::openForPage(const Kind& kind, TPlacedDialog* dialog, const QString& caption, void (LendingFlow::*ok)()) {
    // On the history page the dialog opens without a check.
    if (TOVDBGrids* grid = lendingGrid()) {
        if (grid->_RowCount() == 0 || !checkTicked(grid, kind)) return;
    }
    openDialog(dialog, caption, ok);
}

void LendingFlow::walkPage(const Kind& kind, TPlacedDialog* dialog) {
    // On the history page the dialog has nothing to work on and stays open, saying where to act.
    TOVDBGrids* grid = lendingGrid();
    if (!grid) {
        orvex::ui::uiService()->messageBox(kind.caption,
                                           "借阅历史页上没有要" + kind.caption + "的文件，请在\"卷内目录\"或\"归还提醒\"页勾选文件后再" +
                                               kind.caption + "。",
                                           orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        return;
    }
    if (grid->_RowCount() == 0 || !dialog->CheckEdits()) return;
    window_.WorkParams() = dialog->ReadEdits();
    AddEmptiedEdits(dialog->Edits(), window_.WorkParams());
    dialog->hide();
    dialog->accept();
    walkTicked(kind, grid, otherGrid(grid));
}

void LendingFlow::GiveBack() {
    openForPage(Kind::giveBack, returnDialog_, QStringLiteral("[文件归还]"), &LendingFlow::returnTicked);
}

void LendingFlow::returnTicked() { walkPage(Kind::giveBack, returnDialog_); }

void LendingFlow::Transfer() {
    openForPage(Kind::transfer, lendDialog_, QStringLiteral("[文件转移]"), &LendingFlow::transferTicked);
}

void LendingFlow::transferTicked() { walkPage(Kind::transfer, lendDialog_); }

void LendingFlow::TakeFileRow() {
    if (BagHasKey(window_.CallParams(), "fnumber")) return;
    curFileNumber_ = w_.files->_RowIsEmpty() ? std::string() : files_.FieldValue("fnumber").toText();
}
