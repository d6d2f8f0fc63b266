// Drives the desktop of an installed system as a user would: logs in as the super user, opens the
// dictionary window by its form name the way the desktop opens every program, lists the
// dictionary 职务, adds three values, moves the last to the top, closes the window and opens it
// again to show the order the server kept, saving a picture at each step.
// Usage: datadic_window_demo <installed bin folder> <admin password> <output folder>
// (ORVEX_REGISTRY names the installation's settings). Writes datadic-window.png,
// datadic-moved.png and datadic-reopened.png into the output folder.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "client/controls/ovedit.h"
#include "client/desktop/desktop.h"
#include "client/desktop/ovdesktop.h"
#include "client/desktop/startup.h"
#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "platform/ui_service.h"

namespace {

QString output;

void save(QWidget* window, const char* name) {
    QApplication::processEvents();
    window->grab().save(output + "/" + name);
    std::printf("saved %s/%s\n", output.toLocal8Bit().constData(), name);
}

int fail(const char* what) {
    std::fprintf(stderr, "datadic_window_demo: %s\n", what);
    return 1;
}

void printGrid(Tfrm_sm_datadic_desc_mtn* w) {
    std::printf("grid:");
    for (int r = 0; r + 1 < w->Rows()->rowCount(); ++r)
        std::printf(" %s", w->Rows()->Text(r, "name").toUtf8().constData());
    std::printf("\n");
}

Tfrm_sm_datadic_desc_mtn* open(Tfrm_DeskTop& desktop) {
    desktop.OpenProgramWindow("数据字典说明维护", "frm_sm_datadic_desc_mtn");
    QApplication::processEvents();
    auto* w = desktop.findChild<Tfrm_sm_datadic_desc_mtn*>();
    if (w) w->edt_datadictype->SetValue(orvex::Variant("职务"));
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return fail("usage: datadic_window_demo <installed bin folder> <admin password> <output folder>");
    output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    auto ui = std::make_shared<orvex::ui::RecordingUiService>();
    ui->onShown([](const orvex::ui::RecordingUiService::Shown& shown) {
        std::printf("message: %s\n", shown.text.c_str());
    });
    orvex::ui::installUiService(ui);
    RegisterProgramWindows();

    TOvDeskTop session(argv[1]);
    if (!session.LoadStartupSettings()) return fail("no settings");
    session.Register().Desktop().SetLoginName("admin");
    session.SetPasswordText(session.Mystery().ScramblePassword(argv[2]));
    if (!session.ConnectServer() || !session.LoadSystemInfo() || !session.LoginOperator()) return fail("login failed");
    Tfrm_DeskTop desktop(session);
    desktop.resize(1100, 700);
    desktop.show();
    desktop.InitAfterLogin();

    Tfrm_sm_datadic_desc_mtn* w = open(desktop);
    if (!w) return fail("the desktop opened no dictionary window");
    // The operator's controls, by the names they carry.
    const auto button = [w](const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); };
    for (const char* name : {"经理", "主任", "科员"}) {
        w->SelectRow(w->Rows()->rowCount() - 1);
        w->findChild<TOvEdit*>(QStringLiteral("edt_Name"))->SetValue(orvex::Variant(name));
        button("btn_insert")->click();
    }
    w->SelectRow(1);
    printGrid(w);
    save(&desktop, "datadic-window.png");

    // 科员 to the top, in two moves.
    w->SelectRow(2);
    button("btn_up")->click();
    button("btn_up")->click();
    printGrid(w);
    save(&desktop, "datadic-moved.png");

    // 退出 closes the window's frame, which frees both once the event loop gets to it.
    QPointer<Tfrm_sm_datadic_desc_mtn> closing(w);
    button("btn_exit")->click();
    for (int i = 0; i < 20 && closing; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    if (closing) return fail("退出 left the window open");
    w = open(desktop);
    if (!w) return fail("the window did not open again");
    printGrid(w);
    save(&desktop, "datadic-reopened.png");
    return 0;
}
