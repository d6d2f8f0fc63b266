// Shows the database dialogs, each in a state of its work, and saves a picture of each, so their
// look (Chinese texts, memo, panels, progress bars) can be reviewed. The settings go to a
// temporary registry folder. Usage: dbadmin_demo <folder>: dbsafe.png, chgdb.png, configdb.png
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "client/dbadmin/chgdb_frm.h"
#include "client/dbadmin/configdb_frm.h"
#include "client/dbadmin/dbsafe_frm.h"
#include "client/desktop/ovdesktop.h"

namespace {

void setPanel(QWidget& dialog, int index, const char* text) {
    if (auto* panel = dialog.findChild<QLabel*>(QStringLiteral("StatusBar1_panel%1").arg(index)))
        panel->setText(QString::fromUtf8(text));
}

void shoot(QWidget& dialog, const QString& file) {
    dialog.show();
    dialog.raise();
    QApplication::processEvents();
    QPixmap picture = dialog.screen()->grabWindow(dialog.winId());
    if (picture.isNull() || picture.width() < 10) picture = dialog.grab();
    picture.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/orvex-dbadmin-demo-XXXXXX";
    const std::filesystem::path registry = mkdtemp(pattern);
    setenv("ORVEX_REGISTRY", registry.c_str(), 1);
    QApplication app(argc, argv);
    orvex::ui::installUiService(std::make_shared<QtUiService>());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    TOvDeskTop session;
    session.Register().SetProductKey("Orvex");
    session.Register().Console().SetDBType("Access");
    session.GlobalParams().SetParam("DBType", orvex::Variant(std::string("Access")));
    session.GlobalParams().SetParam("product", orvex::Variant(std::string("Orvex")));

    Tfrm_dbsafe dbsafe(session.Register(), session.GlobalParams());
    dbsafe.InitDialog();
    setPanel(dbsafe, 1, "正在备份数据");
    dbsafe.ProgressBar1->setValue(60);

    Tfrm_chgdb chgdb(session.Register(), session.GlobalParams());
    chgdb.InitDialog();
    setPanel(chgdb, 1, "正在导入数据,请稍候....");
    chgdb.pgs_record->setValue(35);
    chgdb.pgs_table->setValue(70);

    Tfrm_ConfigDB configdb;
    configdb.rb_default->click();

    QTimer::singleShot(300, [&] {
        for (auto [dialog, name] : {std::pair<QWidget*, const char*>{&dbsafe, "dbsafe.png"}, {&chgdb, "chgdb.png"},
                                    {&configdb, "configdb.png"}}) {
            shoot(*dialog, folder + QLatin1Char('/') + QLatin1String(name));
            QApplication::processEvents();
            dialog->hide();
        }
        app.quit();
    });
    const int result = app.exec();
    std::filesystem::remove_all(registry);
    return result;
}
