// The dossier window's lending: 借阅, 归还 and 转移 over the ticked files, the reminder page of
// files out on loan by their due date, and the history page that prints one file's lendings.
#include "client/do/do_dossier_catalog_mtn_frm.h"

#include <stdexcept>
#include <string>

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>

#include "client/calls/cio_do_interior_catalog.h"
#include "client/calls/cio_do_interior_inout_his.h"
#include "client/calls/cio_sm_file.h"
#include "client/calls/ufo_ovdbgrid.h"
#include "client/controls/date_text.h"
#include "client/controls/ovcheckboxtreeview.h"
#include "client/forms/application.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "platform/memory_stream.h"
#include "platform/recordset.h"
#include "platform/ui_service.h"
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

}  // namespace

// What tells lending, return and transfer apart: their caption, the state of the files they pass
// over, their texts (a file's name goes between "文件:[" or the walking text and the rest), the
// refusal of such a file before the dialog (none for the return) and the server call.
struct Tfrm_do_dossier_catalog_mtn::LendingFlow {
    std::string caption;
    std::string passedState;
    std::string noneStatus;
    std::string noneBox;
    std::string refusal;  // after "文件:[" + name
    unsigned refusalIcon;
    std::string walking;  // before name + "]"
    std::string failure;  // after "文件:[" + name
    int (Tcio_do_interior_catalog::*call)(const Variant&, const Variant&, std::int32_t&, std::string&, Variant&);

    bool returns() const { return call == &Tcio_do_interior_catalog::inreg; }

    static const LendingFlow lend, giveBack, transfer;
};

const Tfrm_do_dossier_catalog_mtn::LendingFlow Tfrm_do_dossier_catalog_mtn::LendingFlow::lend{
    "借阅", "已借", "没有文件要借阅", "没有文件要借阅, 请选择需要借阅的文件！", "]已经被借阅\r\n不允许借阅！",
    orvex::ui::MB_ICONINFORMATION, "正在借阅:[", "]\r\n借阅失败", &Tcio_do_interior_catalog::outreg};
const Tfrm_do_dossier_catalog_mtn::LendingFlow Tfrm_do_dossier_catalog_mtn::LendingFlow::giveBack{
    "归还", "未借", "没有文件要归还", "没有文件要归还, 请选择需要归还的文件！", "",
    0, "正在归还:[", "]\r\n归还失败", &Tcio_do_interior_catalog::inreg};
const Tfrm_do_dossier_catalog_mtn::LendingFlow Tfrm_do_dossier_catalog_mtn::LendingFlow::transfer{
    "转移", "未借", "没有文件要转移", "没有文件要转移, 请选择需要转移的文件！", "]未借阅\r\n不允许转移！",
    0, "正在转移:[", "]\r\n转移失败", &Tcio_do_interior_catalog::move};

// ---- Preparation ----

void Tfrm_do_dossier_catalog_mtn::prepareLending() {
    // The reminder tree: plain nodes; a click or an arrow key picks the filter.
    tv_hinttype->setCheckBoxes(false);
    spl_hinttype->setSizes({150, 850});
    connect(tv_hinttype, &QTreeWidget::itemClicked, this,
            [this] { orvex::client::Guarded([this] { tv_hinttypeClick(); }); });
    tv_hinttype->installEventFilter(this);  // tv_hinttypeKeyUp

    // The history report: its names, its title and its template from the server.
    rpt_do_interior_inout_his->Company = Report()->Company;
    rpt_do_interior_inout_his->OperatorName = Report()->OperatorName;
    rpt_do_interior_inout_his->Title = QStringLiteral("借阅历史");
    // Nothing to print before the page has been filled.
    btn_rptPrint->setEnabled(false);
    std::int32_t no = 0;
    std::string text;
    Variant bytes;
    if (cio_sm_file->Open(GlobalParamstr(), kHistoryTemplate, no, text, bytes) == 0) return;
    orvex::MemoryStream stream;
    utl_public::VarArrayToStream(bytes, stream);
    rpt_do_interior_inout_his->LoadFromMemoryStream(stream);
    if (rpt_do_interior_inout_his->Sections().Count() == 0) throw std::runtime_error("报表定义错误，请检查报表格式！");
    rpt_do_interior_inout_his->BuildGridColumns();
}

// ---- The reminder page ----

void Tfrm_do_dossier_catalog_mtn::buildHintTree() {
    tv_hinttype->clear();
    TOvTreeNode* root = tv_hinttype->AddChild(nullptr, QStringLiteral("所有"));
    root->kind = hnAll;
    const std::pair<HintNode, const char*> children[] = {
        {hnOverdue, "逾期"}, {hnToday, "今天"}, {hnWeek, "本周"}, {hnMonth, "本月"}, {hnYear, "本年"}};
    for (const auto& [kind, caption] : children) tv_hinttype->AddChild(root, QString::fromUtf8(caption))->kind = kind;
    tv_hinttype->expandAll();
    tv_hinttype->setCurrentItem(root);
    tv_hinttypeClick();
}

void Tfrm_do_dossier_catalog_mtn::tv_hinttypeClick() { applyHintFilter(); }

void Tfrm_do_dossier_catalog_mtn::applyHintFilter() {
    const TOvTreeNode* node = tv_hinttype->Selected();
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
    grd_do_interior_hint->SetFilter(filter);
    grd_do_interior_hint->SetFiltered(true);
}

bool Tfrm_do_dossier_catalog_mtn::reloadHints() {
    TOVDBGrids* grid = grd_do_interior_hint;
    grid->ClearColumnParams();
    Variant rows;
    if (!RunServerQuery(GlobalParamstr(), kHintQuery, rows)) return false;
    grid->RebuildDataSet();
    grid->LoadRecords(rows);
    grid->set_RowIsEmpty(true);
    // The node's filter stays in force over the new rows.
    applyHintFilter();
    return true;
}

// ---- The history page ----

void Tfrm_do_dossier_catalog_mtn::refreshHistory() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TOvSecColumns& sections = rpt_do_interior_inout_his->Sections();
    if (sections.Count() == 0) return;
    WorkParams().Clear();
    WorkParams().SetParam("fnumber", Variant(curFileNumber_));
    Variant last;
    for (int i = 0; i < sections.Count(); ++i) {
        const QString name = sections.GetSection(i)->SectionName();
        WorkParams().SetParam("sectionname", Variant(name.toStdString()));
        if (cio_do_interior_inout_his->do_interior_inout_his(GlobalParamstr(), WorkParams().GetData(), rstno, rststr,
                                                             rstrs) == 0)
            return;
        if (TOvSecColumn* section = sections.FindSection(name)) section->SetRecordset(rstrs);
        last = rstrs;
    }
    rpt_do_interior_inout_his->RefreshGrid();
    btn_rptPrint->setEnabled(last.isRecordset() && last.recordset()->recordCount() > 0);
}

void Tfrm_do_dossier_catalog_mtn::btn_rptPrintClick() { rpt_do_interior_inout_his->ShowReport(); }

// ---- Lending, return and transfer ----

TOVDBGrids* Tfrm_do_dossier_catalog_mtn::lendingGrid() const {
    switch (ts_filehint->currentIndex()) {
        case 0: return grd_do_interior_catalog;
        case 2: return grd_do_interior_hint;
        default: return nullptr;
    }
}

TOVDBGrids* Tfrm_do_dossier_catalog_mtn::otherGrid(const TOVDBGrids* grid) const {
    return grid == grd_do_interior_catalog ? grd_do_interior_hint : grd_do_interior_catalog;
}

void Tfrm_do_dossier_catalog_mtn::openLendingDialog(TPlacedDialog* dialog, const QString& caption,
                                                    void (Tfrm_do_dossier_catalog_mtn::*ok)()) {
    for (auto& edit : dialog->Edits()) edit.clear();
    showDialog(dialog, caption, ok);
}

bool Tfrm_do_dossier_catalog_mtn::checkTicked(TOVDBGrids* grid, const LendingFlow& flow) {
    Variant checked;
    grid->GetCheckedRecords(checked);
    const auto* ticked = checked.isRecordset() ? checked.recordset().get() : nullptr;
    const std::size_t count = ticked ? ticked->recordCount() : 0;
    const unsigned box = orvex::ui::MB_OK;
    beginLong(grid, static_cast<int>(count));
    setStatus(QStringLiteral("正在扫描文件......"));
    bool passed = true;
    if (count == 0) {
        setStatus(qs(flow.noneStatus));
        orvex::ui::uiService()->messageBox(flow.caption, flow.noneBox, box | orvex::ui::MB_ICONINFORMATION);
        passed = false;
    }
    for (std::size_t i = 0; passed && !flow.refusal.empty() && i < count; ++i) {
        if (ticked->cell(i, ticked->fieldIndex("do_interior_catalog_fstate")).toText() == flow.passedState) {
            const std::string name = ticked->cell(i, ticked->fieldIndex("do_interior_catalog_name")).toText();
            orvex::ui::uiService()->messageBox(flow.caption, "文件:[" + name + flow.refusal, box | flow.refusalIcon);
            passed = false;
        }
        stepLong();
    }
    endLong(grid);
    return passed;
}

bool Tfrm_do_dossier_catalog_mtn::walkTicked(const LendingFlow& flow, TOVDBGrids* grid, TOVDBGrids* other) {
    if (grid->_RowCount() == 0) return false;
    Variant checked;
    grid->GetCheckedRecords(checked);
    const int count = checked.isRecordset() ? static_cast<int>(checked.recordset()->recordCount()) : 0;
    const int remembered = grid->_row();
    const bool onEmptyRow = grid->_RowIsEmpty();
    beginLong(grid, count);
    setStatus(QStringLiteral("正在扫描文件......"));
    // Any file can be found in the other grid while its filter is off.
    if (other) {
        other->setEnabled(false);
        other->SetFiltered(false);
    }
    auto finish = [&] {
        grid->set_row(remembered);
        if (onEmptyRow) grid->set_RowIsEmpty(true);
        if (other) {
            other->SetFiltered(true);
            other->setEnabled(true);
        }
        endLong(grid);
    };
    if (count == 0) {
        setStatus(qs(flow.noneStatus));
        orvex::ui::uiService()->messageBox(flow.caption, flow.noneBox, orvex::ui::MB_OK | orvex::ui::MB_ICONINFORMATION);
        finish();
        return false;
    }
    auto store = [](TOVDBGrids* target, const Variant& finter, const Variant& fstate, const Variant& fjperson) {
        target->SetFieldValue(QStringLiteral("do_interior_catalog_finter"), finter);
        target->SetFieldValue(QStringLiteral("do_interior_catalog_fstate"), fstate);
        target->SetFieldValue(QStringLiteral("do_interior_his_fjperson"), fjperson);
    };
    try {
        for (int row = 1; row <= grid->_RowCount(); ++row) {
            grid->set_row(row);
            if (!fieldOf(grid, "selectcol").toBool()) continue;
            if (fieldOf(grid, "do_interior_catalog_fstate").toText() == flow.passedState) {
                stepLong();
                continue;
            }
            const std::string name = fieldOf(grid, "do_interior_catalog_name").toText();
            const Variant rid = fieldOf(grid, "do_interior_catalog_rid");
            setStatus(qs(flow.walking + name + "]"));
            WorkParams().SetParam("rid", Variant(rid.toInt32()));
            // A return is booked as made by the borrower.
            if (flow.returns()) WorkParams().SetParam("fbperson", Variant(fieldOf(grid, "do_interior_his_fjperson").toText()));
            if ((cio_do_interior_catalog->*flow.call)(GlobalParamstr(), WorkParams().GetData(), rstno, rststr,
                                                             rstrs) == 0 ||
                !rstrs.isRecordset() || rstrs.recordset()->recordCount() == 0) {
                // Another desk may have lent, returned or handed on the file since this grid read
                // it, which is why the server refused: the rows show what it holds now.
                refreshLendingRow(grid, rid.toInt32());
                if (other && other->Locate(QStringLiteral("do_interior_catalog_rid"), rid)) refreshLendingRow(other, rid.toInt32());
                throw std::runtime_error("文件:[" + name + flow.failure);
            }
            const auto& state = *rstrs.recordset();
            const Variant fjperson = flow.returns() ? Variant(std::string()) : state.value("fjperson");
            // The call also changed what the answer does not tell (the lending count, the new
            // lending's dates): the rows take them from the server first.
            refreshLendingRow(grid, rid.toInt32());
            store(grid, state.value("finter"), state.value("fstate"), fjperson);
            if (other && other->Locate(QStringLiteral("do_interior_catalog_rid"), rid)) {
                refreshLendingRow(other, rid.toInt32());
                store(other, state.value("finter"), state.value("fstate"), fjperson);
            }
            stepLong();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (grid == grd_do_interior_catalog) FilePart().SetButtonState();
    return true;
}

void Tfrm_do_dossier_catalog_mtn::refreshLendingRow(TOVDBGrids* grid, std::int32_t rid) {
    Variant rows;
    const bool read = grid == grd_do_interior_hint
                          ? RunServerQuery(GlobalParamstr(),
                                           std::string(kHintQuery) + "and do_interior_catalog.rid = " + std::to_string(rid),
                                           rows)
                          : FilePart().FetchRow(rid, rows);
    // A file back on the shelf has left the reminders' query; the answer's state is all there is.
    if (!read || !rows.isRecordset() || rows.recordset()->recordCount() == 0) return;
    const orvex::Recordset& row = *rows.recordset();
    for (std::size_t field = 0; field < row.fieldCount(); ++field) {
        const QString name = QString::fromStdString(row.fields()[field].name);
        if (grid->FieldCanModify(name)) grid->SetFieldValue(name, row.value(field));
    }
}

void Tfrm_do_dossier_catalog_mtn::btn_outregClick() {
    if (grd_do_interior_catalog->_RowIsEmpty()) return;
    if (!checkTicked(grd_do_interior_catalog, LendingFlow::lend)) return;
    openLendingDialog(outregDialog_, QStringLiteral("[文件借阅登记]"), &Tfrm_do_dossier_catalog_mtn::LendFiles);
}

void Tfrm_do_dossier_catalog_mtn::LendFiles() {
    if (grd_do_interior_catalog->_RowCount() == 0 || !outregDialog_->CheckEdits()) return;
    editsToBag(outregDialog_, true);
    outregDialog_->hide();
    outregDialog_->accept();
    // The reminders list every file out on loan, also when the walk stopped at a refused file:
    // those lent before it, and the refused one when another desk lent it.
    try {
        walkTicked(LendingFlow::lend, grd_do_interior_catalog, nullptr);
    } catch (...) {
        reloadHints();
        throw;
    }
    reloadHints();
}

void Tfrm_do_dossier_catalog_mtn::openForPage(const LendingFlow& flow, TPlacedDialog* dialog, const QString& caption,
                                              void (Tfrm_do_dossier_catalog_mtn::*ok)()) {
    // On the history page the dialog opens without a check.
    if (TOVDBGrids* grid = lendingGrid()) {
        if (grid->_RowCount() == 0 || !checkTicked(grid, flow)) return;
    }
    openLendingDialog(dialog, caption, ok);
}

void Tfrm_do_dossier_catalog_mtn::walkPage(const LendingFlow& flow, TPlacedDialog* dialog) {
    // On the history page the dialog has nothing to work on and stays open.
    TOVDBGrids* grid = lendingGrid();
    if (!grid || grid->_RowCount() == 0 || !dialog->CheckEdits()) return;
    editsToBag(dialog, true);
    dialog->hide();
    dialog->accept();
    walkTicked(flow, grid, otherGrid(grid));
}

void Tfrm_do_dossier_catalog_mtn::btn_inregClick() {
    openForPage(LendingFlow::giveBack, inregDialog_, QStringLiteral("[文件归还]"), &Tfrm_do_dossier_catalog_mtn::ReturnFiles);
}

void Tfrm_do_dossier_catalog_mtn::ReturnFiles() { walkPage(LendingFlow::giveBack, inregDialog_); }

void Tfrm_do_dossier_catalog_mtn::btn_moveClick() {
    openForPage(LendingFlow::transfer, outregDialog_, QStringLiteral("[文件转移]"), &Tfrm_do_dossier_catalog_mtn::TransferFiles);
}

void Tfrm_do_dossier_catalog_mtn::TransferFiles() { walkPage(LendingFlow::transfer, outregDialog_); }
