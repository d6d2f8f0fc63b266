/*
 * Builds and drives the backup and restore dialog for the system database, choosing between the
 * PostgreSQL and SQLite routines by the database type in the console settings. Each button handler
 * asks for a file through the UI service, confirms where needed, calls the matching routine with a
 * progress callback, and reports the outcome in status panel 1 and a message box. Progress
 * callbacks move the bar and run pending non-input events, so the window repaints during long work
 * while clicks wait. A successful restore clears the connection pool and accepts the dialog.
 */
#include "client/dbadmin/dbsafe_frm.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "client/dbadmin/admin_dialog_parts.h"
#include "client/dbadmin/postgres_backup.h"
#include "client/dbadmin/sqlite_backup.h"
#include "platform/ado/connection_pool.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "shared/utl_public.h"

namespace {

namespace ui = orvex::ui;
using orvex::client::DatabaseAdminError;

// Pairs the file dialog's filter text with the default extension of one backup format: the SQL
// kind serves PostgreSQL, the Access kind the SQLite file.
struct BackupKind {
    const char* filter;
    const char* extension;
};
const BackupKind kSqlBackup{"SQL备份文件|*.OvSQL", "OvSQL"};
const BackupKind kAccessBackup{"Access备份文件|*.OvAccess", "OvAccess"};

// Types compare without regard to letter case, so a setting of "sql" or "ACCESS" still selects its
// routine.
bool isType(const std::string& dbType, const char* name) { return orvex::codepage::equalsIgnoreCase(dbType, name); }

void inform(const std::string& text) { utl_public::ShowMessageDlg(text, ui::mbOK, ui::DialogKind::mtInformation); }
// A step that failed is told under the failure icon.
void fail(const std::string& text) { utl_public::ShowMessageDlg(text, ui::mbOK, ui::DialogKind::mtError); }

// An empty path counts as missing before the file system is asked, and the error_code overload
// makes a location that cannot be checked count as absent instead of throwing.
bool fileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(orvex::paths::localPath(path), error);
}

// User input is excluded, so a click on 备份 or 还原 is not handled while a step is still running
// beneath this call.
void letMessagesRun() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

Tfrm_dbsafe::Tfrm_dbsafe(TOvRegister& settings, TOvParameters& globals, QWidget* owner)
    : TOvDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      settings_(settings),
      globals_(globals) {
    setObjectName(QStringLiteral("frm_dbsafe"));
    setWindowTitle(QStringLiteral("备份与还原"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The geometry below is absolute and the dialog fixed in size, so every widget's place depends
    // on these 492 by 264 pixels.
    setFixedSize(492, 264);

    Memo1 = orvex::client::AdviceMemo(this, "Memo1",
                                      {"  为了防止意外的数据丢失，做好日常的数据备份非常", "重要。",
                                       "  一般每天做一次数据备份，为了节省磁盘空间，可以", "",
                                       "保留一周的数据，同时要注意把备份文件转移到其他的", "",
                                       "机器上，防止机器故障引起数据丢失，减少工作损失。"});
    Memo1->setGeometry(10, 10, 472, 150);

    // Every button shares one row and size; autoDefault is off so that Enter does not start a
    // backup or restore.
    const auto button = [this](const char* name, const char* caption, int left) {
        auto* created = new QPushButton(QString::fromUtf8(caption), this);
        created->setObjectName(QLatin1String(name));
        created->setGeometry(left, 172, 75, 25);
        created->setAutoDefault(false);
        return created;
    };
    btn_Backup = button("btn_Backup", "备份", 130);
    btn_Restore = button("btn_Restore", "还原", 215);
    btn_exit = button("btn_exit", "退出", 300);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(0, 222, 492, 18);
    // PanelStatusBar fills panels_ with one label per entry of the list; setPanel(0) and
    // setPanel(1) rely on there being two.
    StatusBar1 = orvex::client::PanelStatusBar(this, "StatusBar1", {150, 300}, panels_);

    connect(btn_Backup, &QPushButton::clicked, this, &Tfrm_dbsafe::btn_BackupClick);
    connect(btn_Restore, &QPushButton::clicked, this, &Tfrm_dbsafe::btn_RestoreClick);
    // 退出 rejects, as Esc and the close box do, so the opener can tell it apart from the accept
    // that follows a restore.
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfrm_dbsafe::InitDialog() {
    setPanel(0, "当前数据库：" + settings_.Console().GetDBType());
    return true;
}

void Tfrm_dbsafe::setPanel(int index, const std::string& text) { panels_[index]->setText(QString::fromStdString(text)); }

// A total of zero or less keeps a maximum of 100 so the bar has a valid range; done 30 of total
// 120 sets maximum 120 and value 30.
void Tfrm_dbsafe::showProgress(long long done, long long total) {
    ProgressBar1->setMaximum(total > 0 ? static_cast<int>(total) : 100);
    ProgressBar1->setValue(static_cast<int>(done));
    letMessagesRun();
}

// Splits the connection string on ';' and keeps the value of the last field containing the key, so
// "Data Source=a.db;Data Source=b.db" gives "b.db"; the value is cut by position, so the field
// must begin with the key.
std::string Tfrm_dbsafe::GetAccessDataFile() const {
    const std::string connection = globals_.GetParam("DBConnstr").toText();
    std::string file;
    const int count = utl_public::CountSeparatedFields(connection, ';');
    for (int i = 0; i < count; ++i) {
        const std::string field = utl_public::GetSeparatedField(connection, ';', i);
        if (field.find("Data Source=") != std::string::npos) file = field.size() > 12 ? field.substr(12) : "";
    }
    return file;
}

std::string Tfrm_dbsafe::existingAccessDataFile() {
    const std::string file = GetAccessDataFile();
    if (fileExists(file)) return file;
    fail("找不到数据文件" + file);
    return {};
}

void Tfrm_dbsafe::btn_BackupClick() { BackupDatabase(settings_.Console().GetDBType()); }

// Any type but SQL or Access stops before a file is asked for.
void Tfrm_dbsafe::BackupDatabase(const std::string& dbType) {
    const bool sql = isType(dbType, "SQL");
    if (!sql && !isType(dbType, "Access")) {
        fail("不支持的数据库类型：" + dbType);
        return;
    }
    const BackupKind& kind = sql ? kSqlBackup : kAccessBackup;
    ui::FileDialogRequest request;
    request.filter = kind.filter;
    request.defaultExt = kind.extension;
    // The PostgreSQL backup asks its own question before it overwrites a file.
    request.confirmOverwrite = !sql;
    std::string chosen;
    // A cancelled dialog returns before any status panel is touched.
    if (!ui::uiService()->saveFileDialog(request, chosen)) return;
    try {
        if (sql) {
            // Cancel keeps the existing file and returns with no status message.
            if (fileExists(chosen) &&
                utl_public::ShowMessageDlg("该目录下已经存在一个相同的文件,是否覆盖?", ui::mbOK | ui::mbCancel,
                                           ui::DialogKind::mtConfirmation) != ui::mrOk)
                return;
            setPanel(1, "正在备份数据库...........");
            // Lets the panel text paint before the dump starts, since this backup gets only the
            // wait hook and moves no bar.
            letMessagesRun();
            orvex::client::BackupPostgresDatabase(settings_.Console().GetDBconnStr(), chosen, letMessagesRun);
        } else {
            const std::string file = existingAccessDataFile();
            if (file.empty()) return;
            setPanel(1, "正在备份数据");
            // The bar follows the copy and is set back to empty once the copy returns.
            orvex::client::BackupSqliteDatabase(orvex::paths::localPath(file).string(), chosen,
                                                [this](long long done, long long total) { showProgress(done, total); });
            ProgressBar1->setValue(0);
        }
    } catch (const DatabaseAdminError& e) {
        ProgressBar1->setValue(0);
        setPanel(1, "");
        fail(e.what());
        return;
    }
    setPanel(1, "备份完成");
    inform("备份完成,文件已经保存为" + chosen);
}

// Asks in turn for the file, checks that it exists and asks for a confirmation, since the restore
// cannot be undone; only then runs the restore.
void Tfrm_dbsafe::btn_RestoreClick() {
    const std::string dbType = settings_.Console().GetDBType();
    const bool sql = isType(dbType, "SQL");
    if (!sql && !isType(dbType, "Access")) {
        fail("不支持的数据库类型：" + dbType);
        return;
    }
    ui::FileDialogRequest request;
    // No default extension is set here, as only an existing file can be opened.
    request.filter = (sql ? kSqlBackup : kAccessBackup).filter;
    std::string chosen;
    if (!ui::uiService()->openFileDialog(request, chosen)) return;
    if (!fileExists(chosen)) {
        fail(chosen + "不存在");
        return;
    }
    if (utl_public::ShowMessageDlg("系统还原后将不可恢复，是否继续!!", ui::mbOK | ui::mbCancel,
                                   ui::DialogKind::mtConfirmation) != ui::mrOk)
        return;
    if (RestoreDatabase(dbType, chosen)) accept();
}

namespace {
// A failed restore says first what the user can do about it; the database's or the tool's own
// words follow as the detail.
constexpr const char* kRestoreFailed = "还原失败\n";
// Each advice goes between kRestoreFailed and the routine's own words: 还原失败, then the advice, then
// 详细信息: and the detail.
constexpr const char* kSqliteRestoreAdvice =
    "请选择本系统完好的备份文件(.OvAccess), 关闭其他正在使用数据库的程序后重试。\n\n详细信息: ";
constexpr const char* kPostgresFileAdvice = "请选择本系统完好的备份文件(.OvSQL)。\n\n详细信息: ";
}  // namespace

// Gives each routine's failures the prefix and advice of their kind, then one outer handler resets
// the bar and panel and shows the text; only success reaches the pool clearing and returns true.
bool Tfrm_dbsafe::RestoreDatabase(const std::string& dbType, const std::string& file) {
    setPanel(1, "正在还原数据......");
    letMessagesRun();
    try {
        if (isType(dbType, "SQL")) {
            // Only a file the restore cannot take sends the user to choose another; every other
            // failure names its own cause.
            try {
                // The wait hook runs events while the tools work, and the progress callback moves
                // the bar as the restore reports its steps.
                orvex::client::RestorePostgresDatabase(
                    settings_.Console().GetDBconnStr(), file, letMessagesRun,
                    [this](long long done, long long total) { showProgress(done, total); });
                ProgressBar1->setValue(0);
            } catch (const orvex::client::BackupFileError& e) {
                throw DatabaseAdminError(std::string(kRestoreFailed) + kPostgresFileAdvice + e.what());
            } catch (const orvex::client::RestoreUnderWayError&) {
                throw;
            } catch (const DatabaseAdminError& e) {
                throw DatabaseAdminError(std::string(kRestoreFailed) + e.what());
            }
        } else {
            const std::string database = existingAccessDataFile();
            // The missing file has already been told by existingAccessDataFile; only the panel is
            // cleared.
            if (database.empty()) {
                setPanel(1, "");
                return false;
            }
            try {
                orvex::client::RestoreSqliteDatabase(file, orvex::paths::localPath(database).string(),
                                                     [this](long long done, long long total) { showProgress(done, total); });
            } catch (const orvex::client::RestoreUnderWayError&) {
                throw;
            } catch (const orvex::client::FolderError& e) {
                throw DatabaseAdminError(std::string(kRestoreFailed) + e.what());
            } catch (const DatabaseAdminError& e) {
                throw DatabaseAdminError(std::string(kRestoreFailed) + kSqliteRestoreAdvice + e.what());
            }
            ProgressBar1->setValue(0);
        }
    } catch (const DatabaseAdminError& e) {
        ProgressBar1->setValue(0);
        setPanel(1, "");
        fail(e.what());
        return false;
    }
    // Sessions kept idle over the old content are not used again.
    orvex::ado::ConnectionPool::instance().clear();
    setPanel(1, "还原完成");
    // The message tells the user of the new login that follows the accept.
    inform("数据还原已成功，将重新登录");
    return true;
}
