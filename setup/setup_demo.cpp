// setup_demo PACKAGE_FOLDER PAGE OUTPUT.png: the wizard of the package on one page (0 welcome,
// 1 agreement, 2 notes, 3 begin; 4: the begin page after the single-user edition was installed
// into $TMPDIR/setup-demo, every question answered OK, showing the new database's password;
// 5: the begin page with the folder dialog of 浏览.. open; 6: the begin page after installing again
// over page 4's installation with a folder in the desktop program's place, the copy's question
// answered Cancel; 7: the notes page of a package with only the network edition, nothing chosen;
// 8: the begin page of a second installation, proposing the installed folder; 9: the same after
// 浏览.. chose another folder, saying what stays in the installed one; 10: the same after installing
// there, every question answered OK, showing the new database's password; 11: page 9 with a
// folder of 172 characters chosen; 12: installing again into another folder that stops halfway,
// a folder standing where a grid layout goes, the copy's question answered Abort: the page says
// what stays in use), captured from the
// screen, for review under a virtual X server (scripts/setup-screenshots). The settings are the
// caller's (ORVEX_REGISTRY). A first password the page shows is also printed.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <fstream>

#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"
#include "setup/frm_setup.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: setup_demo PACKAGE_FOLDER PAGE OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    orvex::client::LoadQtTranslations();
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!folder.endsWith('/')) folder += '/';
    const int page = QString(argv[2]).toInt();
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (page == 7) {
        // A package of the network edition alone (its page texts left out).
        folder = QDir::tempPath() + "/setup-demo-net/";
        QDir().mkpath(folder);
        std::ofstream((folder + "Install.txt").toStdString(), std::ios::binary) << orvex::codepage::utf8ToGbk(
            "<?xml version=\"1.0\" encoding=\"GB2312\" ?><P><ProductEnName>OrvexNet</ProductEnName><ProductCHName>"
            "澄岳ERP</ProductCHName><ProductVersion>1.0.0</ProductVersion><Net/></P>");
    }
    orvex::setup::SetupEnvironment env = orvex::setup::defaultSetupEnvironment(folder);
    // The folder dialog opens on what the install page left there; a second installation is
    // proposed the installed folder, not this default.
    if (page >= 4) env.programsBase = QDir::tempPath() + (page == 8 ? "/setup-demo-default" : "/setup-demo");
    // Questions (the reinstall after page 4's installation) are answered OK; on page 6 the copy's
    // question is answered Cancel.
    if (page >= 4) orvex::ui::installUiService(std::make_shared<orvex::ui::ConsoleUiService>());
    if (page == 6) {
        auto answers = std::make_shared<orvex::ui::RecordingUiService>();
        for (int answer : {orvex::ui::IDOK, orvex::ui::IDOK, orvex::ui::IDCANCEL}) answers->answer(answer);
        orvex::ui::installUiService(answers);
        const QString program = env.programsBase + "/澄岳ERP/bin/orvex-desktop";
        QFile::remove(program);
        QDir().mkpath(program);
    }
    if (page >= 9) {
        auto answers = std::make_shared<orvex::ui::RecordingUiService>();
        answers->answer(orvex::ui::IDOK);
        QString other = QDir::tempPath() + "/setup-demo-other";
        if (page == 11) other = QDir::tempPath() + "/" + QString("OrvexInstallationFolder").repeated(8).left(172);
        if (page == 12) {
            // A folder where the first grid layout goes.
            other = QDir::tempPath() + "/setup-demo-halfway";
            const QString grid = QDir(folder + "grid").entryList(QDir::Files, QDir::Name).value(0);
            QDir().mkpath(other + "/澄岳ERP/Console/RunTimeData/grid/" + grid + "/keep");
        }
        QDir().mkpath(other);
        answers->answerText(other.toStdString());
        // Page 10: the run's first question, then the one about the other folder; page 12 also
        // the failed copy's.
        for (int answer : {orvex::ui::IDOK, orvex::ui::IDOK, orvex::ui::IDABORT}) answers->answer(answer);
        orvex::ui::installUiService(answers);
    }
    Tfrm_SetUp host(env, folder);
    if (!host.ReadPackage()) return 1;
    if (page == 5) orvex::ui::installUiService(std::make_shared<QtUiService>());
    host.move(20, 20);
    host.show();
    host.showPage(page < 4 ? page : page == 7 ? 2 : 3);
    // The agreement accepted and the network edition's server part chosen, as a user would.
    for (auto* r : host.findChildren<QRadioButton*>())
        if (r->text() == "同意" || (page == 2 && (r->text() == "网络版" || r->text() == "服务端"))) r->click();
    if (page == 4 || page == 6) host.btn_SetupClick();
    if (page >= 9) host.Browse();
    if (page == 10 || page == 12) host.btn_SetupClick();
    // What the page shows, for a caller that goes on with the installation.
    if (!host.shownPassword().isEmpty()) {
        std::printf("setup_demo: 页面显示的初始密码: %s\n", qPrintable(host.shownPassword()));
        std::fflush(stdout);
    }
    int status = 1;
    if (page == 5) {
        // The dialog is modal: it is captured and closed from inside its own loop.
        QTimer::singleShot(1500, [&] {
            QWidget* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && qobject_cast<QFileDialog*>(widget)) dialog = widget;
            const QRect area = dialog ? dialog->frameGeometry().united(host.frameGeometry()) : host.frameGeometry();
            status = QGuiApplication::primaryScreen()->grabWindow(0).copy(area.adjusted(-10, -10, 10, 10)).save(output) ? 0 : 1;
            if (dialog) dialog->close();
            app.exit(0);  // not quit(): that would close the window, whose close box asks first
        });
        QTimer::singleShot(0, [&] { host.Browse(); });
        app.exec();
        return status;
    }
    QTimer::singleShot(700, [&] {
        // The long folder's page is taken with the whole screen, to show the window within it.
        const QRect area = page == 11 ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, host.width() + 40, host.height() + 40);
        status = QGuiApplication::primaryScreen()->grabWindow(0).copy(area).save(output) ? 0 : 1;
        app.exit(0);  // not quit(): that would close the window, whose close box asks first
    });
    app.exec();
    return status;
}
