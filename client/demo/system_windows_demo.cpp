// Drives the desktop of an installed system as a user would: logs in as the super user and opens
// 系统参数, 系统编号 and 系统选项 from the menu; changes the company name, tries a numbering prefix
// another rule carries and then a free one, and makes a choice of an option its default, saving a
// picture of each window and dialog on the way. The messages the windows show are printed.
// Usage: system_windows_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings; the numbering rules and the option the demo
// works on are in the database before it starts).
#include <cstdio>
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "client/controls/ovcombobox.h"
#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/startup.h"
#include "client/grid/ovdbgrids.h"
#include "client/sm/sm_parameter_mtn_frm.h"
#include "client/sm/sm_seqno_mtn_frm.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "client/windows/query_dialog.h"
#include "client/demo/window_demo.h"

namespace {

QString output;

void save(QWidget* window, const char* name) { window_demo::save(window, output, name); }
using window_demo::whenModal;

int fail(const char* what) {
    std::fprintf(stderr, "system_windows_demo: %s\n", what);
    return 1;
}

// Selects the grid's data row whose field has the value, as a click on it does.
bool selectRow(TOVDBGrids* grid, const QString& field, const std::string& value) {
    for (int row = 1; row <= grid->_RowCount(); ++row) {
        grid->set_row(row);
        orvex::Variant found;
        grid->GetFieldValue(field, found);
        if (found.toText() == value) {
            grid->set_RowIsEmpty(false);
            return true;
        }
    }
    return false;
}

void printRows(TOVDBGrids* grid, const char* what, const QStringList& fields) {
    orvex::Variant all;
    grid->GetDataNode(all);
    std::printf("%s:\n", what);
    const auto& rows = *all.recordset();
    for (std::size_t row = 0; row < rows.recordCount(); ++row) {
        std::string line;
        for (const QString& field : fields)
            line += (line.empty() ? "  " : " | ") + rows.cell(row, rows.fieldIndex(field.toStdString())).toText();
        std::printf("%s\n", line.c_str());
    }
}

void setText(TMaintenanceDialog* dialog, const char* edit, const char* text) {
    auto* control = dialog->findChild<TOvEdit*>(QLatin1String(edit));
    control->clear();
    // A character at a time, as typed: the edit keeps what its length allows.
    for (QChar c : QString::fromUtf8(text)) control->insert(QString(c));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 4) return fail("usage: system_windows_demo <installed bin folder> <admin password> <output folder>");
    output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    window_demo::LoggedInDesktop login(argv[1], argv[2]);
    if (!login.Failure().empty()) return fail(login.Failure().c_str());
    Tfrm_DeskTop& desktop = login.Desktop();

    // 系统参数: the company name changed through the edit dialog.
    desktop.findChild<QAction*>(QStringLiteral("N_Parameter"))->trigger();
    QApplication::processEvents();
    auto* parameters = desktop.findChild<Tfrm_sm_parameter_mtn*>();
    if (!parameters) return fail("系统参数 opened no parameter window");
    if (!selectRow(parameters->Grid(), QStringLiteral("sm_parameter_name"), "公司名称")) return fail("no 公司名称");
    save(&desktop, "parameter-window.png");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        setText(dialog, "edt_hvalue", "澄岳档案信息有限公司");
        save(dialog, "parameter-gaf.png");
        dialog->OkButton()->click();
    });
    parameters->Button("btn_update")->click();
    printRows(parameters->Grid(), "parameters after the change", {"sm_parameter_name", "sm_parameter_hvalue"});

    // Its query dialog as another program calls it, the name fixed by the defaults.
    TOvParameters defaults;
    defaults.SetParam("name", orvex::Variant(std::string("公司名称")));
    orvex::Variant conditions;
    whenModal<TQueryDialog>([](TQueryDialog* dialog) {
        save(dialog, "parameter-gbf.png");
        dialog->OkButton()->click();
    });
    const int answer = sm_parameter_gbf(login.Session().GlobalParams().GetData(), orvex::Variant(std::string("请输入组合查询字段")),
                                        defaults.GetData(), conditions);
    TOvParameters returned;
    returned.SetData(conditions);
    std::printf("sm_parameter_gbf answered %d, name = %s\n", answer, returned.GetParam("name").toText().c_str());
    parameters->Button("btn_exit")->click();

    // 系统编号: a prefix another rule carries is refused, a free one stored.
    desktop.findChild<QAction*>(QStringLiteral("N_Seqno"))->trigger();
    QApplication::processEvents();
    auto* rules = desktop.findChild<Tfrm_sm_seqno_mtn*>();
    if (!rules) return fail("系统编号 opened no numbering window");
    printRows(rules->Grid(), "numbering rules listed", {"sm_seqno_name", "sm_seqno_prefixstr", "sm_seqno_prefixlen"});
    if (!selectRow(rules->Grid(), QStringLiteral("sm_seqno_name"), "收款单")) return fail("no 收款单");
    save(&desktop, "seqno-window.png");
    whenModal<TMaintenanceDialog>([](TMaintenanceDialog* dialog) {
        setText(dialog, "edt_prefixstr", "FK");
        dialog->OkButton()->click();
        std::printf("after FK the dialog is %s\n", dialog->isVisible() ? "still open" : "closed");
        setText(dialog, "edt_prefixstr", "SKTOOLONG");
        save(dialog, "seqno-gaf.png");
        dialog->OkButton()->click();
        if (dialog->isVisible()) dialog->CancelButton()->click();
    });
    rules->Button("btn_update")->click();
    printRows(rules->Grid(), "numbering rules after the change", {"sm_seqno_name", "sm_seqno_prefixstr"});
    rules->Button("btn_exit")->click();

    // 系统选项: an option chosen, a choice made its default.
    desktop.findChild<QAction*>(QStringLiteral("N_SysCtrl"))->trigger();
    QApplication::processEvents();
    auto* options = desktop.findChild<Tfrm_sm_sysctrl_mtn*>();
    if (!options) return fail("系统选项 opened no option window");
    save(&desktop, "sysctrl-opened.png");
    options->NameCombo()->setCurrentIndex(options->NameCombo()->findText(QStringLiteral("打印方式")));
    QApplication::processEvents();
    if (!selectRow(options->Grid(), QStringLiteral("sm_sysctrl_desc_name"), "预览后打印")) return fail("no 预览后打印");
    save(&desktop, "sysctrl-window.png");
    options->Button("btn_update")->click();
    if (!selectRow(options->Grid(), QStringLiteral("sm_sysctrl_desc_name"), "预览后打印")) return fail("no 预览后打印");
    save(&desktop, "sysctrl-chosen.png");
    printRows(options->Grid(), "choices after 选中", {"sm_sysctrl_desc_name", "sm_sysctrl_desc_deftag"});
    return 0;
}
