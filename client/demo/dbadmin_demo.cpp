// Shows the database dialogs, each in a state of its work, and saves a picture of each, so their
// look (Chinese texts, memo, panels, progress bars) can be reviewed. The settings go to a
// temporary registry folder. Usage: dbadmin_demo <folder> [<folder on a full disk>]: dbsafe.png,
// chgdb.png, configdb.png, and the failure boxes of the backup and restore dialog on a real
// SQLite database: backup-missing-folder.png, backup-full-disk.png (with the second folder),
// restore-part-of-a-backup.png, and of a restore of a file carrying a trigger,
// restore-file-with-trigger.png.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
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
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "schema/database_schema.h"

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

// The real message boxes, with the file dialogs answered by the program: the next name given.
class ScriptedFiles : public QtUiService {
public:
    std::string next;
    bool openFileDialog(const orvex::ui::FileDialogRequest&, std::string& fileName) override {
        fileName = next;
        return true;
    }
    bool saveFileDialog(const orvex::ui::FileDialogRequest&, std::string& fileName) override {
        fileName = next;
        return true;
    }
};

// Clicks the button, and saves a picture of each message box it shows before answering it: the
// question with OK, the rest as they come.
void shootBoxes(QPushButton* button, const QString& file) {
    int shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        QApplication::processEvents();
        if (box->icon() != QMessageBox::Question) {
            QPixmap picture = box->screen()->grabWindow(box->winId());
            if (picture.isNull() || picture.width() < 10) picture = box->grab();
            picture.save(shown++ == 0 ? file : file + QString::number(shown));
        }
        // The first button accepts: 确定 of the question, or the box's only one.
        if (!box->buttons().isEmpty()) box->buttons().constFirst()->click();
        else box->accept();
    });
    watch.start(200);
    button->click();
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/orvex-dbadmin-demo-XXXXXX";
    const std::filesystem::path registry = mkdtemp(pattern);
    setenv("ORVEX_REGISTRY", registry.c_str(), 1);
    QApplication app(argc, argv);
    const auto files = std::make_shared<ScriptedFiles>();
    orvex::ui::installUiService(files);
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
        // The failure boxes of real work on a database of the demo's own.
        const std::filesystem::path database = registry / "orvex.db";
        orvex::schema::createDatabase("Provider=SQLite;Data Source=" + database.string());
        session.GlobalParams().SetParam("DBconnStr", orvex::Variant("Provider=SQLite;Data Source=" + database.string()));
        dbsafe.show();
        files->next = (registry / "没有的文件夹" / "每日备份.OvAccess").string();
        shootBoxes(dbsafe.btn_Backup, folder + QStringLiteral("/backup-missing-folder.png"));
        if (argc > 2) {
            files->next = (std::filesystem::path(argv[2]) / "每日备份.OvAccess").string();
            shootBoxes(dbsafe.btn_Backup, folder + QStringLiteral("/backup-full-disk.png"));
        }
        const std::filesystem::path part = registry / "只有操作员表.OvAccess";
        orvex::schema::createDatabase("Provider=SQLite;Data Source=" + part.string());
        {
            std::string drops;
            for (const std::string& table : orvex::schema::systemTableNames())
                if (table != "sm_opr") drops += "drop table " + table + ";";
            orvex::ado::Connection cut("Provider=SQLite;Data Source=" + part.string());
            cut.open();
            cut.executeRaw(drops);
        }
        files->next = part.string();
        shootBoxes(dbsafe.btn_Restore, folder + QStringLiteral("/restore-part-of-a-backup.png"));
        // A backup carrying a trigger of its own, which no restore takes.
        const std::filesystem::path triggered = registry / "带触发器的备份.OvAccess";
        orvex::schema::createDatabase("Provider=SQLite;Data Source=" + triggered.string());
        {
            orvex::ado::Connection file("Provider=SQLite;Data Source=" + triggered.string());
            file.open();
            file.executeRaw("create trigger promote after insert on sm_opr begin update sm_opr set oprtype = '超户' "
                            "where rid = new.rid; end");
        }
        orvex::ado::ConnectionPool::instance().clear();
        files->next = triggered.string();
        shootBoxes(dbsafe.btn_Restore, folder + QStringLiteral("/restore-file-with-trigger.png"));
        app.quit();
    });
    const int result = app.exec();
    std::filesystem::remove_all(registry);
    return result;
}
