// Drives the desktop of an installed system as the archive clerk would: logs in as the super user,
// opens 档案 from the desktop's tool bar, makes dossier types with 分类 and files dossiers under
// them by dragging, picks a type and searches among its dossiers, makes a dossier through 立卷
// and two files in it through 组卷, looks at the merge, lending, return and dossier query dialogs,
// and prints the dossier list and the dossier's files to PDF from their previews; then lends a
// file out with a due date three weeks back, finds it under 逾期 on the reminder page, takes it
// back late and prints its lending history to PDF, and at last merges a new dossier into an
// existing one that is not ticked, saving a picture of each window on the way.
// Usage: dossier_window_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Writes dossier-window.png, dossier-gaf.png,
// dossier-coali.png, dossier-gbf.png, file-gaf.png, his-outreg.png, his-inreg.png,
// dossier-list.png, dossiers.pdf, files.pdf, types-new.png, types-tree.png, types-picked.png,
// types-search.png, lending-outreg.png, lending-lent.png, lending-overdue.png, lending-inreg.png,
// lending-returned.png, lending-history.png, history-preview.png, history.pdf and dossier-merged.png
// into the output
// folder.
#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "client/controls/ovcheckboxtreeview.h"
#include "client/controls/ovedit.h"
#include "client/demo/window_demo.h"
#include "client/do/do_dossier_catalog_mtn_frm.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"

namespace {

QString output;

void save(QWidget* window, const char* name) { window_demo::save(window, output, name); }
using window_demo::whenModal;

int fail(const char* what) {
    std::fprintf(stderr, "dossier_window_demo: %s\n", what);
    return 1;
}

void fill(TPlacedDialog* dialog, std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [column, value] : values) dialog->Edit(column)->setValue(orvex::Variant(std::string(value)));
}

// Prints through the button into the PDF file; false when no preview came.
bool printToPdf(Tfrm_do_dossier_catalog_mtn* window, const char* button, const char* picture, const QString& pdf,
                orvex::ui::RecordingUiService& ui) {
    window->Button(button)->click();
    return window_demo::previewToPdf(window->Report(), output, picture, pdf, ui);
}

// Shows a dialog the window keeps for the lending work for its picture only.
void picture(QDialog* dialog, const QString& caption, const char* name) {
    dialog->setWindowTitle(caption);
    dialog->show();
    save(dialog, name);
    dialog->hide();
}

// The type tree's node of a path ("" for the root 所有); null when there is none.
TOvTreeNode* typeNode(Tfrm_do_dossier_catalog_mtn* window, const QString& path) {
    for (QTreeWidgetItemIterator it(window->TypeTree()); *it; ++it) {
        auto* node = static_cast<TOvTreeNode*>(*it);
        if (node->path == path && (node->Parent() != nullptr) == !path.isEmpty()) return node;
    }
    return nullptr;
}

// The clerk's types: made with 分类 (nested paths typed at once), three dossiers made at the root
// and dragged onto their types, the tree with its counts, a type picked and a search typed.
// Writes types-new.png, types-tree.png, types-picked.png and types-search.png.
int clerksTypes(Tfrm_DeskTop& desktop, Tfrm_do_dossier_catalog_mtn* window, orvex::ui::RecordingUiService& ui) {
    TOvCheckBoxTreeView* tree = window->TypeTree();
    for (const char* path : {"人事\\任免", "人事\\考核", "财务\\报表"}) {
        tree->setCurrentItem(typeNode(window, QString()));
        ui.answerText(path);
        window->Button("btn_dotype")->click();
    }
    // One more below the current node 财务\报表, through the tree's menu.
    ui.answerText("年报");
    for (QAction* action : window->TypeMenu()->actions())
        if (action->text() == QStringLiteral("新增子项")) action->trigger();
    if (!typeNode(window, QStringLiteral("财务\\报表\\年报"))) return fail("分类 made no type 财务\\报表\\年报");
    save(window, "types-new.png");

    // Three dossiers at the root, so without a type.
    tree->setCurrentItem(typeNode(window, QString()));
    whenModal<Tfrm_do_dossier_catalog_gaf>([](Tfrm_do_dossier_catalog_gaf* dialog) {
        fill(dialog, {{"name", "二〇二五年干部任免"}, {"fnumber", "RS-2025-01"}, {"limter", "永久"}, {"hfyear", "2025"}});
        dialog->OkButton()->click();
        fill(dialog, {{"name", "二〇二五年年度考核"}, {"fnumber", "RS-2025-02"}, {"limter", "长期"}, {"hfyear", "2025"}});
        dialog->OkButton()->click();
        fill(dialog, {{"name", "二〇二五年财务年报"}, {"fnumber", "CW-2025-01"}, {"limter", "永久"}, {"hfyear", "2025"}});
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_insert")->click();

    // Each dragged from the grid onto its type: picked in the grid, then over the node and let go.
    TOVDBGrids* grid = window->DossierGrid();
    const std::pair<const char*, const char*> filings[] = {
        {"RS-2025-01", "人事\\任免"}, {"RS-2025-02", "人事\\考核"}, {"CW-2025-01", "财务\\报表\\年报"}};
    for (const auto& [fnumber, path] : filings) {
        if (!grid->Locate(QStringLiteral("do_dossier_catalog_fnumber"), orvex::Variant(std::string(fnumber))))
            return fail("a new dossier is not in the grid");
        grid->set_row(grid->_row());
        TOvTreeNode* node = typeNode(window, QString::fromUtf8(path));
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        if (!window->DoTreeDragOver(tree, tree->viewport(), at, grid)) return fail("the type tree took no drag");
        window->DoTreeDragDrop(tree, tree->viewport(), at, grid);
    }
    grid->set_RowIsEmpty(true);
    save(&desktop, "types-tree.png");
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        std::printf("type %s: %s\n", static_cast<TOvTreeNode*>(*it)->path.toUtf8().constData(),
                    (*it)->text(0).toUtf8().constData());

    // 人事 picked: its dossiers and its sub-types'; then 考核 searched for among them.
    tree->setCurrentItem(typeNode(window, QStringLiteral("人事")));
    std::printf("人事 shows %d dossiers\n", grid->_RowCount());
    save(&desktop, "types-picked.png");
    window->SearchEdit()->setText(QStringLiteral("考核"));
    std::printf("人事 and 考核 show %d dossiers\n", grid->_RowCount());
    save(&desktop, "types-search.png");
    window->SearchEdit()->clear();
    tree->setCurrentItem(typeNode(window, QString()));
    return 0;
}

// Picks the grid's first row, as a click does.
void pickFirst(TOVDBGrids* grid) {
    grid->set_row(1);
    grid->set_RowIsEmpty(false);
    QApplication::processEvents();
}

// The lending part of the clerk's day: the dossier's first file lent out three weeks ago for a
// week, found under 逾期 on the reminder page, taken back today (late), and its lending history
// printed. Returns the failure, or an empty text.
std::string lendingDay(Tfrm_DeskTop& desktop, Tfrm_do_dossier_catalog_mtn* window, orvex::ui::RecordingUiService& ui) {
    const QString lent = QDate::currentDate().addDays(-21).toString(QStringLiteral("yyyy-MM-dd"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    TOVDBGrids* files = window->FileGrid();
    files->set_row(1);
    files->SetFieldValue(QStringLiteral("selectcol"), orvex::Variant(true));
    pickFirst(files);
    whenModal<Tfrm_do_interior_his_outreg>([lent](Tfrm_do_interior_his_outreg* dialog) {
        fill(dialog, {{"fjdate", lent.toUtf8().constData()}, {"fjperson", "李明"}, {"fjdescr", "复核任职材料"}});
        dialog->Edit("fjends")->setValue(orvex::Variant(std::int32_t{7}));
        save(dialog, "lending-outreg.png");
        dialog->OkButton()->click();
    });
    window->Button("btn_outreg")->click();
    save(&desktop, "lending-lent.png");
    std::printf("lent out on %s for 7 days: %d file(s) on the reminder page\n", lent.toUtf8().constData(),
                window->HintGrid()->_RowCount());

    // The reminder page, its 逾期 node picked.
    window->FileHintTabs()->setCurrentIndex(2);
    QApplication::processEvents();
    TOvCheckBoxTreeView* tree = window->HintTree();
    QTreeWidgetItem* overdue = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(overdue);
    emit tree->itemClicked(overdue, 0);
    QApplication::processEvents();
    save(&desktop, "lending-overdue.png");
    TOVDBGrids* hints = window->HintGrid();
    std::printf("逾期: %d file(s)\n", hints->_RowCount());
    if (hints->_RowCount() != 1) return "the lent file is not overdue on the reminder page";

    // Taken back today from the reminder page.
    hints->set_row(1);
    hints->SetFieldValue(QStringLiteral("selectcol"), orvex::Variant(true));
    whenModal<Tfrm_do_interior_his_inreg>([today](Tfrm_do_interior_his_inreg* dialog) {
        fill(dialog, {{"fdate", today.toUtf8().constData()}});
        save(dialog, "lending-inreg.png");
        dialog->OkButton()->click();
    });
    window->Button("btn_inreg")->click();
    save(&desktop, "lending-returned.png");

    // The file's lending history, printed.
    window->FileHintTabs()->setCurrentIndex(0);
    pickFirst(files);
    window->FileHintTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    save(&desktop, "lending-history.png");
    window->HistoryPrintButton()->click();
    if (!window_demo::previewToPdf(window->HistoryReport(), output, "history-preview.png", output + "/history.pdf", ui))
        return "the lending history was not printed";
    std::printf("wrote %s/history.pdf\n", output.toLocal8Bit().constData());
    return {};
}

// A dossier made through 立卷 and ticked alone, merged through 合并 into the number of an existing
// dossier that is not ticked: the target shows once, the tree counts each dossier once.
std::string mergeIntoExisting(Tfrm_do_dossier_catalog_mtn* window, Tfrm_DeskTop& desktop) {
    // Every dossier in sight: the root 所有 picked.
    window->TypeTree()->setCurrentItem(typeNode(window, QString()));
    window->tv_dotypeClick();
    whenModal<Tfrm_do_dossier_catalog_gaf>([](Tfrm_do_dossier_catalog_gaf* dialog) {
        fill(dialog, {{"name", "二〇二六年人事补充"}, {"fnumber", "RS-2026-02"}, {"limter", "永久"}});
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_insert")->click();
    TOVDBGrids* grid = window->DossierGrid();
    grid->set_row(grid->_RowCount());
    grid->SetFieldValue(QStringLiteral("selectcol"), orvex::Variant(true));
    grid->set_RowIsEmpty(false);
    QApplication::processEvents();
    whenModal<Tfrm_do_dossier_catalog_coali>([](Tfrm_do_dossier_catalog_coali* dialog) {
        fill(dialog, {{"name", "二〇二六年人事任免"}, {"fnumber", "RS-2026-01"}});
        dialog->OkButton()->click();
    });
    window->Button("btn_hb")->click();
    int shown = 0;
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        orvex::Variant number;
        grid->GetFieldValue(QStringLiteral("do_dossier_catalog_fnumber"), number);
        if (number.toText() == "RS-2026-01") ++shown;
    }
    grid->set_RowIsEmpty(true);
    QApplication::processEvents();
    std::printf("after the merge into RS-2026-01: %d dossiers, the target %d time(s), tree %s, status panel 0 \"%s\"\n",
                grid->_RowCount(), shown, typeNode(window, QString())->Text().toUtf8().constData(),
                window->StatusPanel(0)->text().toUtf8().constData());
    save(&desktop, "dossier-merged.png");
    return shown == 1 ? std::string() : "the merge's target is not shown once";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return fail("usage: dossier_window_demo <installed bin folder> <admin password> <output folder>");
    output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    window_demo::LoggedInDesktop login(argv[1], argv[2]);
    if (!login.Failure().empty()) return fail(login.Failure().c_str());
    Tfrm_DeskTop& desktop = login.Desktop();
    orvex::ui::RecordingUiService* ui = login.ui.get();

    auto* item = desktop.findChild<QToolButton*>(QStringLiteral("sb_doss"));
    if (!item) return fail("the desktop has no 档案 button");
    item->click();
    QApplication::processEvents();
    auto* window = desktop.findChild<Tfrm_do_dossier_catalog_mtn*>();
    if (!window) return fail("档案 opened no dossier window");
    std::printf("dossier window: %d dossiers, %d files\n", window->DossierGrid()->_RowCount(),
                window->FileGrid()->_RowCount());
    if (const int failed = clerksTypes(desktop, window, *ui)) return failed;

    // A dossier through 立卷; the dialog stays open, empty, for the next one.
    whenModal<Tfrm_do_dossier_catalog_gaf>([](Tfrm_do_dossier_catalog_gaf* dialog) {
        fill(dialog, {{"name", "二〇二六年人事任免"}, {"fnumber", "RS-2026-01"}, {"limter", "永久"},
                      {"hfyear", "2026"}, {"htyear", "2026"}, {"hposition", "一号柜三层"}, {"descr", "干部任免文件"}});
        save(dialog, "dossier-gaf.png");
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_insert")->click();
    std::printf("after 立卷: %d dossiers\n", window->DossierGrid()->_RowCount());

    // The new dossier picked, two files through 组卷.
    window->DossierGrid()->set_row(window->DossierGrid()->_RowCount());
    window->DossierGrid()->set_RowIsEmpty(false);
    QApplication::processEvents();
    whenModal<Tfrm_do_interior_catalog_gaf>([](Tfrm_do_interior_catalog_gaf* dialog) {
        fill(dialog, {{"name", "关于张三同志任职的通知"}, {"fnumber", "RS-2026-001"}, {"duty", "人事处"},
                      {"fsource", "本单位"}, {"fdate", "2026-03-02"}, {"limter", "永久"}, {"secretlvl", "内部"},
                      {"pages", "2"}, {"pagecount", "3"}, {"descr", "原件"}});
        save(dialog, "file-gaf.png");
        dialog->OkButton()->click();
        fill(dialog, {{"name", "二〇二六年第一季度考核纪要"}, {"fnumber", "RS-2026-002"}, {"duty", "人事处"},
                      {"fdate", "2026-04-10"}, {"pages", "1"}, {"pagecount", "5"}});
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_fileadd")->click();
    window->DossierGrid()->set_RowIsEmpty(false);
    QApplication::processEvents();
    std::printf("files of the new dossier: %d\n", window->FileGrid()->_RowCount());
    save(&desktop, "dossier-window.png");

    // The merge dialog, looked at and left.
    whenModal<Tfrm_do_dossier_catalog_coali>([](Tfrm_do_dossier_catalog_coali* dialog) {
        save(dialog, "dossier-coali.png");
        dialog->CancelButton()->click();
    });
    window->Button("btn_hb")->click();
    picture(window->OutregDialog(), QStringLiteral("[文件借阅登记]"), "his-outreg.png");
    picture(window->InregDialog(), QStringLiteral("[文件归还]"), "his-inreg.png");

    // The exported dossier query dialog, looked at and cancelled.
    whenModal<Tfrm_do_dossier_catalog_gbf>([](Tfrm_do_dossier_catalog_gbf* dialog) {
        save(dialog, "dossier-gbf.png");
        dialog->reject();
    });
    orvex::Variant params;
    do_dossier_catalog_gbf(desktop.findChild<Tfrm_do_dossier_catalog_mtn*>()->GlobalParamstr(),
                           orvex::Variant(std::string("模糊查询案卷")), params);

    if (!printToPdf(window, "btn_print", "dossier-list.png", output + "/dossiers.pdf", *ui))
        return fail("the dossier list was not printed");
    window->FileGrid()->set_row(1);
    window->FileGrid()->set_RowIsEmpty(false);
    QApplication::processEvents();
    if (!printToPdf(window, "btn_fileprint", nullptr, output + "/files.pdf", *ui))
        return fail("the file list was not printed");
    std::printf("wrote %s/dossiers.pdf and files.pdf\n", output.toLocal8Bit().constData());
    if (const std::string failure = lendingDay(desktop, window, *ui); !failure.empty()) return fail(failure.c_str());
    if (const std::string failure = mergeIntoExisting(window, desktop); !failure.empty()) return fail(failure.c_str());
    return 0;
}
