// setup: installs the product from the package folder it lies in; with --unattended, without
// pages (see setup/unattended.h).
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "client/controls/qt_translations.h"
#include "client/controls/qt_ui_service.h"
#include "client/controls/guarded_application.h"
#include "platform/registry.h"
#include "platform/ui_service.h"
#include "setup/frm_setup.h"
#include "setup/settings_transaction.h"
#include "setup/unattended.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const orvex::setup::UnattendedOptions options = orvex::setup::parseUnattendedOptions(arguments);
    if (!options.problem.isEmpty()) {
        std::fprintf(stderr, "setup: %s\n%s", qPrintable(options.problem), qPrintable(orvex::setup::unattendedUsage()));
        return 2;
    }
    // One setup per settings folder at a time. A second wizard while the first runs ends quietly,
    // making no window (the first one is on the screen); a wizard that cannot run for another
    // reason says why in a box; an unattended one says so and fails, since its caller waits for
    // an installation.
    QString problem;
    bool busy = false;
    if (!orvex::setup::holdSettingsFolder(QString::fromStdString(orvex::registryDirectory().string()), problem, &busy)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(problem));
        if (options.requested) return 1;
        if (busy) return 0;
        QApplication app(argc, argv);
        orvex::client::LoadQtTranslations();
        QtUiService().messageBox("澄岳软件", problem.toStdString(), orvex::ui::MB_OK | orvex::ui::MB_ICONWARNING);
        return 1;
    }
    if (options.requested) {
        QCoreApplication app(argc, argv);
        return orvex::setup::runUnattended(options, QCoreApplication::applicationDirPath() + "/");
    }
    // An exception that a page's handler lets through is reported and the wizard goes on.
    orvex::client::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Orvex_Install");
    // The folder dialog of 浏览.. and the question boxes speak Chinese as the pages do.
    orvex::client::LoadQtTranslations();
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString folder = QCoreApplication::applicationDirPath() + "/";
    Tfrm_SetUp host(orvex::setup::defaultSetupEnvironment(folder), folder);
    if (!host.ReadPackage()) return 0;
    host.show();
    host.showPage(0);
    return app.exec();
}
