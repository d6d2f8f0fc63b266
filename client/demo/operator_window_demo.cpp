// Drives the desktop of an installed system as a user would: logs in as the super user, opens
// 用户权限 from the menu, adds an operator through the add/edit dialog, opens his rights from 权限,
// looks at the query dialog,
// prints the list of operators to PDF from the preview and saves the grid as an Excel workbook,
// saving a picture of each window on the way.
// Usage: operator_window_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Writes opr-window.png, opr-gaf.png,
// opr-rights.png, opr-gbf.png, opr-preview.png, operators.pdf and operators.xlsx into the output folder.
#include <cstdio>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>

#include "client/controls/ovbuttons.h"
#include "client/demo/window_demo.h"
#include "client/grid/ovdbgrids.h"
#include "client/reports/ovreport.h"
#include "client/sm/sm_opr_mtn_frm.h"
#include "client/sm/sm_opr_subsystem_mtn_frm.h"
#include "client/windows/query_dialog.h"

namespace {

QString output;

void save(QWidget* window, const char* name) { window_demo::save(window, output, name); }
using window_demo::whenModal;

int fail(const char* what) {
    std::fprintf(stderr, "operator_window_demo: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return fail("usage: operator_window_demo <installed bin folder> <admin password> <output folder>");
    output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    window_demo::LoggedInDesktop login(argv[1], argv[2]);
    if (!login.Failure().empty()) return fail(login.Failure().c_str());
    Tfrm_DeskTop& desktop = login.Desktop();
    orvex::ui::RecordingUiService* ui = login.ui.get();

    // 用户权限 from the menu.
    desktop.findChild<QAction*>(QStringLiteral("N_Right"))->trigger();
    QApplication::processEvents();
    auto* window = desktop.findChild<Tfrm_sm_opr_mtn*>();
    if (!window) return fail("用户权限 opened no operator window");
    std::printf("operator window: %d operators\n", window->Grid()->_RowCount());
    save(&desktop, "opr-window.png");

    // A new operator through the add/edit dialog, which stays open for the next one.
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        const std::pair<const char*, const char*> values[] = {
            {"code", "zhaoliu"}, {"name", "赵六"}, {"sex", "男"},          {"duty", "档案员"}, {"dept", "档案室"},
            {"tel", "010-62345678"}, {"mobile", "13900001111"}, {"email", "zhaoliu@orvex.example"},
            {"addr", "北京市海淀区"}, {"birthday", "1990-05-17"}, {"remark", "演示新增"}};
        for (const auto& [column, value] : values) dialog->Edit(column)->setValue(orvex::Variant(std::string(value)));
        save(dialog, "opr-gaf.png");
        dialog->OkButton()->click();
        dialog->CancelButton()->click();
    });
    window->Button("btn_insert")->click();
    std::printf("after the insert: %d operators, new rid %d\n", window->Grid()->_RowCount(), window->NewRid());

    // The new operator's rights, opened from 权限: the window under its caption and icon.
    window->Grid()->Locate(QStringLiteral("sm_opr_code"), orvex::Variant(std::string("zhaoliu")));
    QApplication::processEvents();
    whenModal<Tfrm_sm_opr_subsystem_mtn>([](Tfrm_sm_opr_subsystem_mtn* rights) {
        rights->resize(420, 460);
        window_demo::saveFramed(rights, output, "opr-rights.png");
        rights->close();
    });
    window->Button("btn_role")->click();

    // The query dialog, looked at and cancelled: the grid stays.
    whenModal<TQueryDialog>([](TQueryDialog* dialog) {
        dialog->Edits().at(1).setValue(orvex::Variant(std::string("赵")));
        save(dialog, "opr-gbf.png");
        dialog->CancelButton()->click();
    });
    window->Button("btn_query")->click();

    // The list printed to PDF from its preview.
    window->PrintButton()->Menu()->actions().at(0)->trigger();
    TfrPreviewForm* preview = window->Report()->LastPreview();
    if (!preview) return fail("printing showed no preview");
    preview->resize(900, 700);
    save(preview, "opr-preview.png");
    ui->answerText((output + "/operators.pdf").toStdString());
    if (!preview->ExportPdf()) return fail("the PDF was not written");
    preview->close();

    // The grid saved as a workbook from its row menu.
    ui->answerText((output + "/operators.xlsx").toStdString());
    window->Grid()->RowMenu()->findChild<QAction*>(QStringLiteral("N_SaveAsExcel"))->trigger();
    std::printf("wrote %s/operators.pdf and operators.xlsx\n", output.toLocal8Bit().constData());
    return 0;
}
