/*
 * Moves the SQLite ("Access") database to PostgreSQL as a chain of steps, each returning false
 * after telling the user or quietly. The steps are: confirm, check for a local server, ask for a
 * login, test it, prepare the target, and copy the tables with two progress bars. Only after all
 * of them succeed are this machine's settings and the global bag rewritten. During the copy,
 * reject() becomes a stop request, which the progress callbacks act on by throwing.
 */
#include "client/dbadmin/chgdb_frm.h"

#include <memory>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "client/dbadmin/admin_dialog_parts.h"
#include "client/dbadmin/configdb_frm.h"
#include "client/dbadmin/database_upgrade.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "shared/utl_public.h"

namespace {

namespace ui = orvex::ui;
using orvex::client::DatabaseAdminError;

void inform(const std::string& text) { utl_public::ShowMessageDlg(text, ui::mbOK, ui::DialogKind::mtInformation); }

// This lets the status panel repaint before a blocking step, while user input stays queued, so
// clicks are not acted on mid-step.
void letMessagesRun() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The text after a copy the user stopped.
const char* const kCopyStopped = "数据库升级已取消: 没有复制任何数据, 数据库仍是原来的SQLite数据库。";

// Each bar starts on a 0..100 scale; the copy's callbacks reset the maximum to the real total.
QProgressBar* progressBar(QWidget* parent, const char* name, int top) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setGeometry(10, top, 459, 16);
    return bar;
}

}  // namespace

Tfrm_chgdb::Tfrm_chgdb(TOvRegister& settings, TOvParameters& globals, QWidget* owner)
    : TOvDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      settings_(settings),
      globals_(globals) {
    setObjectName(QStringLiteral("frm_chgdb"));
    setWindowTitle(QStringLiteral("升级到PostgreSQL"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The dialog is sized before PanelStatusBar, which places the bar from the dialog's height.
    setFixedSize(479, 277);

    Lab_status = orvex::client::AdviceMemo(
        this, "Lab_status",
        {"   本软件目前提供两种数据库类型:", "    1.PostgreSQL", "    2.Access",
         "   在安装时系统默认使用的是Access数据库,您可以将", "数据库升级到PostgreSQL.",
         "   升级数据库时系统会将Access中的所有数据导入到", "PostgreSQL中.",
         "   在升级数据库之前请做好Access数据的备份,以防止数", "据丢失."});
    Lab_status->setGeometry(10, 10, 459, 160);

    pgs_record = progressBar(this, "pgs_record", 178);
    pgs_table = progressBar(this, "pgs_table", 198);

    btn_ok = new QPushButton(QStringLiteral("确定"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setGeometry(300, 222, 75, 25);
    btn_ok->setDefault(true);
    btn_exit = new QPushButton(QStringLiteral("取消"), this);
    btn_exit->setObjectName(QStringLiteral("btn_exit"));
    btn_exit->setGeometry(390, 222, 75, 25);
    btn_exit->setAutoDefault(false);
    // There are two panels: 0 for the database type and 1 for the running step. setPanel indexes
    // panels_ without a check, so only 0 and 1 are valid.
    StatusBar1 = orvex::client::PanelStatusBar(this, "StatusBar1", {150, 200}, panels_);

    connect(btn_ok, &QPushButton::clicked, this, &Tfrm_chgdb::btn_okClick);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// This must run before UpgradeDatabase, which tests dbType_ and names the new database after
// product_.
bool Tfrm_chgdb::InitDialog() {
    dbType_ = globals_.GetParam("DBType").toText();
    product_ = globals_.GetParam("product").toText();
    setPanel(0, "当前数据库:" + dbType_);
    return true;
}

void Tfrm_chgdb::setPanel(int index, const std::string& text) { panels_[index]->setText(QString::fromStdString(text)); }

void Tfrm_chgdb::btn_okClick() {
    if (UpgradeDatabase()) accept();
}

void Tfrm_chgdb::reject() {
    // The copy's callbacks see stopAsked_ on their next call and throw, so the dialog stays open
    // until the copy has unwound.
    if (copying_) {
        stopAsked_ = true;
        setPanel(1, "正在取消,请稍候....");
        return;
    }
    TOvDialog::reject();
}

// Each step returns false on failure or cancel, and nothing after it runs; the settings and the
// bag change only once the copy has succeeded.
bool Tfrm_chgdb::UpgradeDatabase() {
    // Only a single-user database moves; the desktop offers the dialog for no other.
    if (!orvex::codepage::equalsIgnoreCase(dbType_, "Access")) {
        inform("当前数据库不是Access数据库,不需要升级");
        return false;
    }
    if (utl_public::ShowMessageDlg(
            "在升级到PostgreSQL数据库之前请做好Sql数据库备份,是否现在就开始将系统数据库升级到PostgreSQL?",
            ui::mbOK | ui::mbCancel, ui::DialogKind::mtConfirmation) != ui::mrOk)
        return false;
    if (!FindSqlDataFolder()) return false;

    std::string configured;
    {
        // The login dialog is destroyed as soon as its string is read, before the slow steps
        // start.
        std::unique_ptr<Tfrm_ConfigDB> config(new Tfrm_ConfigDB(this));
        if (config->exec() != QDialog::Accepted) return false;
        configured = config->ConnStr();
    }
    std::string server;
    if (!TestSqlLogin(configured, server)) return false;
    // The server the login reached is named in the string, so that every later start finds the
    // same one whatever PGHOST and PGPORT then say.
    const std::string target = configured + "Data Source=" + orvex::ado::connectionValue(server) +
                               ";Initial Catalog=" + orvex::ado::connectionValue(product_);
    if (!RestoreTemplateDatabase(target)) return false;

    TConsole& console = settings_.Console();
    // The source is the connection string the settings hold now, read before it is replaced.
    if (!CopyAccessTables(console.GetDBconnStr(), target)) return false;
    console.SetDBconnStr(target);
    console.SetDBType("SQL");
    // The bag's type is changed too, so the bag and the settings agree on the new type.
    globals_.SetParam("DBType", orvex::Variant(std::string("SQL")));
    // The bag travels with every call: it names the database as the server's settings do,
    // without the password, which the server joins in itself.
    globals_.SetParam("DBconnStr", orvex::Variant(console.GetDBconnStrWithoutPassword()));
    return true;
}

bool Tfrm_chgdb::FindSqlDataFolder() {
    if (orvex::client::LocalPostgresAnswers()) return true;
    inform("您没有安装PostgreSQL,请先安装后再切换数据库");
    return false;
}

bool Tfrm_chgdb::TestSqlLogin(const std::string& connStr, std::string& server) {
    setPanel(1, "正在登陆PostgreSQL...... ");
    letMessagesRun();
    // A string that VarToTrimmedText leaves empty fails without a login attempt.
    bool ok = !utl_public::VarToTrimmedText(connStr).empty();
    if (ok) {
        try {
            server = orvex::client::TestPostgresLogin(connStr);
        } catch (const DatabaseAdminError&) {
            ok = false;
        }
    }
    if (!ok) setPanel(1, "");
    return ok;
}

bool Tfrm_chgdb::RestoreTemplateDatabase(const std::string& connStr) {
    setPanel(1, "正在初始化PostgreSQL数据库......");
    letMessagesRun();
    try {
        orvex::client::PrepareUpgradeDatabase(connStr);
    } catch (const DatabaseAdminError& e) {
        setPanel(1, "");
        inform(e.what());
        return false;
    }
    return true;
}

bool Tfrm_chgdb::CopyAccessTables(const std::string& source, const std::string& target) {
    setPanel(1, "正在导入数据,请稍候....");
    letMessagesRun();
    // This builds one progress callback per bar; with pump true the callback lets events run on
    // every call.
    const auto move = [this](QProgressBar* bar, bool pump) {
        return [this, bar, pump](long long done, long long total) {
            // A total of 0 or less falls back to a maximum of 100.
            bar->setMaximum(total > 0 ? static_cast<int>(total) : 100);
            bar->setValue(static_cast<int>(done));
            // Every 64th record and at each table, so painting and 取消 keep up without slowing
            // the copy; a stop asked for ends it here, and the copy rolls back.
            if (pump || done % 64 == 0) QApplication::processEvents();
            if (stopAsked_) throw DatabaseAdminError(kCopyStopped);
        };
    };
    // While it runs only 取消 (Escape, the close button) is taken: it asks the copy to stop.
    copying_ = true;
    stopAsked_ = false;
    btn_ok->setEnabled(false);
    bool ok = true;
    try {
        // The table bar pumps events at every table, and the record bar only at every 64th record.
        orvex::client::CopyDatabaseTables(source, target, move(pgs_table, true), move(pgs_record, false));
    } catch (const DatabaseAdminError& e) {
        copying_ = false;
        inform(e.what());
        ok = false;
    }
    // The flags and the OK button are reset on both paths, so a later OK can run the upgrade
    // again.
    copying_ = false;
    stopAsked_ = false;
    btn_ok->setEnabled(true);
    setPanel(1, "");
    return ok;
}
