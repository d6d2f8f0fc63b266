// setup: installs the product from the package folder it lies in.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "platform/ui_service.h"
#include "setup/frm_setup.h"

int main(int argc, char** argv) {
    // One setup per machine user at a time: a second one ends silently, before any window.
    QLockFile lock(QDir::tempPath() + "/Orvex_Install.lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvex_Install");
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString folder = QCoreApplication::applicationDirPath() + "/";
    Tfrm_SetUp host(orvex::setup::defaultSetupEnvironment(folder), folder);
    if (!host.ReadPackage()) return 0;
    host.show();
    host.showPage(0);
    return app.exec();
}
