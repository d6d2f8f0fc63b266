// Drives the desktop of an installed system as the archive clerk would: logs in as the super user,
// opens 档案 from the desktop's tool bar, makes a dossier through 立卷 and two files in it through
// 组卷, looks at the merge, lending, return and dossier query dialogs, and prints the dossier list
// and the dossier's files to PDF from their previews, saving a picture of each window on the way.
// Usage: dossier_window_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Writes dossier-window.png, dossier-gaf.png,
// dossier-coali.png, dossier-gbf.png, file-gaf.png, his-outreg.png, his-inreg.png,
// dossier-list.png, dossiers.pdf and files.pdf into the output folder.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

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
    return 0;
}
