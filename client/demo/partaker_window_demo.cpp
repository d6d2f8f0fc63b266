// Drives the desktop of an installed system as a user would: logs in as the super user, opens
// 通讯录 from the desktop's tool bar, adds a contact through the add/edit dialog, imports a
// workbook through the import window (通讯录导入), looks at the query dialog, and prints the list
// and the cards of the selected contacts to PDF from their previews, saving a picture of each
// window on the way.
// Usage: partaker_window_demo <installed bin folder> <admin password> <workbook> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Writes partaker-gaf.png, partaker-import.png,
// partaker-window.png, partaker-gbf.png, partaker-cards.png, contacts.pdf and cards.pdf into the
// output folder.
#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "client/controls/ovbuttons.h"
#include "client/demo/window_demo.h"
#include "client/grid/dbimport.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_preview.h"
#include "client/sm/sm_partaker_mtn_frm.h"
#include "client/windows/query_dialog.h"

namespace {

QString output;

void save(QWidget* window, const char* name) { window_demo::save(window, output, name); }
using window_demo::whenModal;

int fail(const char* what) {
    std::fprintf(stderr, "partaker_window_demo: %s\n", what);
    return 1;
}

// Prints the drop-down item from its preview into the PDF file; false when no preview came.
bool printToPdf(Tfrm_sm_partaker_mtn* window, int item, const char* picture, const QString& pdf,
                orvex::ui::RecordingUiService& ui) {
    window->PrintButton()->Menu()->actions().at(item)->trigger();
    return window_demo::previewToPdf(window->Report(), output, picture, pdf, ui);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5)
        return fail("usage: partaker_window_demo <installed bin folder> <admin password> <workbook> <output folder>");
    const QString workbook = QString::fromLocal8Bit(argv[3]);
    output = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(output);
    window_demo::LoggedInDesktop login(argv[1], argv[2]);
    if (!login.Failure().empty()) return fail(login.Failure().c_str());
    Tfrm_DeskTop& desktop = login.Desktop();
    orvex::ui::RecordingUiService* ui = login.ui.get();

    // 通讯录 from the desktop's tool bar.
    auto* item = desktop.findChild<QToolButton*>(QStringLiteral("sb_partaker"));
    if (!item) return fail("the desktop has no 通讯录 button");
    item->click();
    QApplication::processEvents();
    auto* window = desktop.findChild<Tfrm_sm_partaker_mtn*>();
    if (!window) return fail("通讯录 opened no address-book window");
    std::printf("address book: %d contacts\n", window->Grid()->_RowCount());

    // A contact through the add/edit dialog, which stays open for the next one.
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        const std::pair<const char*, const char*> values[] = {
            {"name", "李明"},        {"code", "lm"},           {"symbol", "先生"},
            {"relatype", "朋友"},    {"relagrade", "密切"},    {"tel", "010-62345678"},
            {"mobile", "13900001111"}, {"email", "liming@example.cn"}, {"company", "澄岳信息技术有限公司"},
            {"duty", "工程师"},      {"precinct", "华北"},     {"kidney", "开朗"},
            {"fancy", "围棋"},       {"birthday", "1988-06-01"}, {"homeaddr", "北京市海淀区"},
            {"business", "系统集成"}};
        for (const auto& [column, value] : values) dialog->Edit(column)->setValue(orvex::Variant(std::string(value)));
        save(dialog, "partaker-gaf.png");
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_insert")->click();
    std::printf("after the insert: %d contacts, new rid %d\n", window->Grid()->_RowCount(), window->NewRid());

    // The workbook through the import window.
    whenModal<TfrmImport>([&](TfrmImport* form) {
        form->resize(1000, 420);
        ui->answerText(workbook.toStdString());
        form->OpenImportFile();
        save(form, "partaker-import.png");
        form->btn_insertClick();
        form->btn_exitClick();
    });
    window->ExcelButton()->Menu()->actions().at(0)->trigger();
    std::printf("after the import: %d contacts\n", window->Grid()->_RowCount());

    // The first and the last contact selected, the window as it stands.
    window->Grid()->selectRow(0);
    window->Grid()->selectionModel()->select(window->Grid()->model()->index(window->Grid()->_RowCount() - 1, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::processEvents();
    save(&desktop, "partaker-window.png");

    // The query dialog, looked at and cancelled: the grid stays.
    whenModal<TQueryDialog>([](TQueryDialog* dialog) {
        dialog->Edits().at(3).setValue(orvex::Variant(std::string("密切")));
        save(dialog, "partaker-gbf.png");
        dialog->CancelButton()->click();
    });
    window->Button("btn_query")->click();

    if (!printToPdf(window, 0, nullptr, output + "/contacts.pdf", *ui)) return fail("the list was not printed");
    if (!printToPdf(window, 1, "partaker-cards.png", output + "/cards.pdf", *ui)) return fail("the cards were not printed");
    std::printf("wrote %s/contacts.pdf and cards.pdf\n", output.toLocal8Bit().constData());
    return 0;
}
