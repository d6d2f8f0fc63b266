// The database dialogs on real databases: backup and restore of the single-user SQLite file and of
// a PostgreSQL database, the upgrade of the SQLite database into a new PostgreSQL database, the
// connection strings of the login choice, and the desktop's menu items and relogin around them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QCoreApplication>

#include "client/controls/ovedit.h"
#include "client/dbadmin/chgdb_frm.h"
#include "client/dbadmin/configdb_frm.h"
#include "client/dbadmin/database_upgrade.h"
#include "client/dbadmin/dbsafe_frm.h"
#include "client/desktop/desktop.h"
#include "client/desktop/login_frm.h"
#include "client/desktop/startup.h"
#include "client/calls/cio_sm_sql.h"
#include "client/dbadmin/postgres_backup.h"
#include "client/dbadmin/sqlite_backup.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"
#include "shared/ovparameters.h"
#include "tests/client/desktop/desktop_fixture.h"
#include "tests/shared/postgres_owner.h"

namespace {

namespace fs = std::filesystem;
namespace ui = orvex::ui;

std::string panelText(const QWidget& dialog, int index) {
    auto* panel = dialog.findChild<QLabel*>(QStringLiteral("StatusBar1_panel%1").arg(index));
    EXPECT_NE(panel, nullptr) << index;
    return panel ? panel->text().toStdString() : std::string();
}

std::string firstCompanyValue(const std::string& connection) {
    orvex::ado::Connection db(connection);
    db.open();
    return db.queryRaw("select hvalue from sm_parameter where name='公司名称'")->value(std::size_t{0}).toText();
}

void setCompanyValue(const std::string& connection, const std::string& value) {
    orvex::ado::Connection db(connection);
    db.open();
    db.execute("update sm_parameter set hvalue=:H_v where name='公司名称'", {{"H_v", orvex::Variant(value)}});
}

// The test server's connection string for a database of this test's own.
std::string ownPostgresDatabase(const char* stem) {
    auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
    parsed.setValue("Initial Catalog", std::string(stem) + std::to_string(::getpid()));
    return parsed.toString();
}

// The first line sqlite3 prints for the statement on the file.
std::string sqlite3Answer(const fs::path& file, const std::string& sql) {
    const std::string command = "sqlite3 -readonly '" + file.string() + "' \"" + sql + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(sqlite3 did not start)";
    char line[512] = {};
    std::string answer = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// The first line psql prints for the statement on the PostgreSQL database.
std::string psqlAnswer(const std::string& connection, const std::string& sql) {
    const orvex::client::PostgresToolTarget target = orvex::client::postgresToolTarget(connection);
    QStringList arguments;
    for (const std::string& argument : target.arguments) arguments << QString::fromStdString(argument);
    arguments << QStringLiteral("-At") << QStringLiteral("-c") << QString::fromStdString(sql);
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(target.password));
    psql.setProcessEnvironment(environment);
    psql.start(QStringLiteral("psql"), arguments);
    if (!psql.waitForFinished(60000)) return "(psql did not finish)";
    return QString::fromUtf8(psql.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).toStdString();
}

// Every row the tool prints for the statement, fields parted by \x1f and rows by \x1e, so that texts
// holding line breaks and tabs are read back whole.
std::string toolRows(const QString& program, const QStringList& arguments, const std::string& password = {}) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.empty()) environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(password));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000)) return "(" + program.toStdString() + " did not finish)";
    std::string rows = tool.readAllStandardOutput().toStdString();
    while (!rows.empty() && (rows.back() == '\n' || rows.back() == '\x1e')) rows.pop_back();
    return rows;
}

std::string sqlite3Rows(const fs::path& file, const std::string& sql) {
    return toolRows(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-separator"), QStringLiteral("\x1f"),
                                                QStringLiteral("-newline"), QStringLiteral("\x1e"),
                                                QString::fromStdString(file.string()), QString::fromStdString(sql)});
}

std::string psqlRows(const std::string& connection, const std::string& sql) {
    const orvex::client::PostgresToolTarget target = orvex::client::postgresToolTarget(connection);
    QStringList arguments;
    for (const std::string& argument : target.arguments) arguments << QString::fromStdString(argument);
    arguments << QStringLiteral("-At") << QStringLiteral("-F") << QStringLiteral("\x1f") << QStringLiteral("-R")
              << QStringLiteral("\x1e") << QStringLiteral("-c") << QString::fromStdString(sql);
    return toolRows(QStringLiteral("psql"), arguments, target.password);
}

// A text of exactly the characters given, Chinese but for the table's name: as wide as a column.
std::string widthOfText(const std::string& table, std::size_t characters) {
    std::string text = "表";
    for (std::size_t i = 1; i < characters; ++i) text += i <= table.size() ? std::string(1, table[i - 1]) : "档";
    return text;
}

// pg_dump of the PostgreSQL database into the file, in the backups' format, with the arguments
// added; true when it succeeded.
bool pgDump(const std::string& connection, const fs::path& file, const std::vector<std::string>& added = {}) {
    const orvex::client::PostgresToolTarget target = orvex::client::postgresToolTarget(connection);
    QStringList arguments{QStringLiteral("--format=custom"), QString::fromStdString("--file=" + file.string())};
    for (const std::string& argument : added) arguments << QString::fromStdString(argument);
    for (const std::string& argument : target.arguments) arguments << QString::fromStdString(argument);
    QProcess dump;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(target.password));
    dump.setProcessEnvironment(environment);
    dump.start(QStringLiteral("pg_dump"), arguments);
    return dump.waitForFinished(60000) && dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0;
}

std::string wholeDatabase(const std::string& connection);

// The environment of this test program started again to run one child test: whatever shard of
// the tests this run is, the child runs its test.
QProcessEnvironment childEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

bool havePostgres() {
    const char* server = std::getenv("ORVEX_TEST_PG");
    return server != nullptr && *server != '\0';
}

}  // namespace

class DatabaseDialogTest : public DesktopTest {
protected:
    Tfrm_DeskTop& started() {
        TOvDeskTop& desk = loggedIn();
        desktop = std::make_unique<Tfrm_DeskTop>(desk);
        desktop->show();
        EXPECT_TRUE(desktop->InitAfterLogin());
        return *desktop;
    }
    void TearDown() override {
        desktop.reset();
        DesktopTest::TearDown();
    }
    // The texts of the messages and questions shown, without the file dialogs.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& message : recorder->shown())
            if (message.request == ui::RecordingUiService::Request::MessageBox ||
                message.request == ui::RecordingUiService::Request::MessageDialog)
                texts.push_back(message.text);
        return texts;
    }
    QAction* item(const char* name) { return desktop->findChild<QAction*>(QString::fromLatin1(name)); }
    fs::path backupPath() const { return folder() / "每日备份.OvAccess"; }
    // Answers the login dialog of the relogin that follows the message with the super user's
    // password; waiting for the dialog starts with the message, however long the work before took.
    void answerReloginAfter(const std::string& message, int& logins) {
        // A message after the first login means it failed: the next dialog is cancelled, so the
        // test fails on the count instead of waiting for ever.
        recorder->onShown([message, &logins](const ui::RecordingUiService::Shown& shown) {
            if (shown.text != message && logins == 0) return;
            whenModal<Tfrm_login>([&logins](Tfrm_login* dialog) {
                if (++logins > 1) {
                    dialog->btn_Cancel->click();
                    return;
                }
                dialog->edt_password->clear();
                type(dialog->edt_password, QString::fromUtf8(kAdminPassword));
                dialog->btn_Ok->click();
            });
        });
    }

    std::unique_ptr<Tfrm_DeskTop> desktop;
};

TEST_F(DatabaseDialogTest, BackupDialogShowsItsControlsAndTheDatabaseType) {
    started();
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    EXPECT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("备份与还原"));
    EXPECT_EQ(dialog.size(), QSize(492, 264));
    EXPECT_EQ(panelText(dialog, 0), "当前数据库：Access");
    EXPECT_EQ(dialog.btn_Backup->text(), QStringLiteral("备份"));
    EXPECT_EQ(dialog.btn_Restore->text(), QStringLiteral("还原"));
    EXPECT_EQ(dialog.btn_exit->text(), QStringLiteral("退出"));
    EXPECT_FALSE(dialog.Memo1->isEnabled());
    EXPECT_TRUE(dialog.Memo1->toPlainText().startsWith(QStringLiteral("  为了防止意外的数据丢失")));
    EXPECT_EQ(dialog.ProgressBar1->maximum(), 100);
    // Esc closes it without a result, as 退出 does.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DatabaseDialogTest, UpgradeDialogShowsItsControls) {
    started();
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    EXPECT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.size(), QSize(479, 277));
    EXPECT_EQ(panelText(dialog, 0), "当前数据库:Access");
    EXPECT_EQ(dialog.btn_ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(dialog.btn_ok->isDefault());
    EXPECT_EQ(dialog.btn_exit->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog.Lab_status->toPlainText().split(QLatin1Char('\n')).size(), 9);
    EXPECT_FALSE(dialog.Lab_status->isEnabled());
    for (QProgressBar* bar : {dialog.pgs_record, dialog.pgs_table}) EXPECT_EQ(bar->maximum(), 100);
    // Cancelling the first question ends it with nothing done.
    recorder->answer(ui::mrCancel);
    dialog.btn_ok->click();
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(session->Register().Console().GetDBType(), "Access");
}

// The round trip from the desktop's menu: a backup, a change, a restore that brings the row back,
// and the relogin that follows the restore.
TEST_F(DatabaseDialogTest, RestoreFromTheMenuBringsBackTheBackedUpRowAndLogsInAgain) {
    started();
    const std::string before = firstCompanyValue(connectionString());
    int logins = 0;
    whenModal<Tfrm_dbsafe>([&](Tfrm_dbsafe* dialog) {
        EXPECT_EQ(panelText(*dialog, 0), "当前数据库：Access");
        recorder->answerText(backupPath().string());
        dialog->btn_Backup->click();
        EXPECT_EQ(panelText(*dialog, 1), "备份完成");
        EXPECT_TRUE(fs::exists(backupPath()));
        EXPECT_EQ(dialog->ProgressBar1->value(), 0);

        setCompanyValue(connectionString(), "备份之后改过");
        recorder->answerText(backupPath().string());
        answerReloginAfter("数据还原已成功，将重新登录", logins);
        dialog->btn_Restore->click();
    });
    item("N_DBSafe")->trigger();
    EXPECT_EQ(messages(), (std::vector<std::string>{"备份完成,文件已经保存为" + backupPath().string(),
                                                  "系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
    EXPECT_EQ(firstCompanyValue(connectionString()), before);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(session->GlobalParams().GetParam("Company").toText(), before);
    // The backup is a self-contained SQLite file that sqlite3 itself reads, holding the old value.
    EXPECT_EQ(sqlite3Answer(backupPath(), "pragma integrity_check"), "ok");
    EXPECT_EQ(sqlite3Answer(backupPath(), "pragma journal_mode"), "delete");
    EXPECT_EQ(sqlite3Answer(backupPath(), "select hvalue from sm_parameter where name='公司名称'"), before);
}

TEST_F(DatabaseDialogTest, WithoutADataSourceBothSayTheDataFileIsMissing) {
    started();
    session->GlobalParams().SetParam("DBconnStr", orvex::Variant(std::string("Provider=SQLite")));
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->answerText(backupPath().string());
    dialog.btn_Backup->click();
    fs::path existing = folder() / "some.OvAccess";
    std::ofstream(existing) << "x";
    recorder->answerText(existing.string());
    dialog.btn_Restore->click();
    EXPECT_EQ(messages(), (std::vector<std::string>{"找不到数据文件", "系统还原后将不可恢复，是否继续!!", "找不到数据文件"}));
    EXPECT_FALSE(fs::exists(backupPath()));
}

TEST_F(DatabaseDialogTest, CancellingTheRestoreQuestionLeavesTheDatabaseUntouched) {
    started();
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->answerText(backupPath().string());
    dialog.btn_Backup->click();
    setCompanyValue(connectionString(), "改过");
    recorder->answerText(backupPath().string());
    recorder->answer(ui::mrCancel);
    dialog.btn_Restore->click();
    EXPECT_EQ(firstCompanyValue(connectionString()), "改过");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(messages().back(), "系统还原后将不可恢复，是否继续!!");
}

// A restore starts only from an intact backup of this system: each bad file is refused and the
// database stays as it is.
TEST_F(DatabaseDialogTest, ARestoreRefusesFilesThatAreNoIntactBackup) {
    started();
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->answerText(backupPath().string());
    dialog.btn_Backup->click();
    setCompanyValue(connectionString(), "改过");

    const fs::path truncated = folder() / "truncated.OvAccess";
    fs::copy_file(backupPath(), truncated);
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    const fs::path text = folder() / "text.OvAccess";
    std::ofstream(text) << "not a database at all";
    const fs::path foreign = folder() / "foreign.OvAccess";
    ASSERT_EQ(std::system(("sqlite3 '" + foreign.string() + "' 'create table t(a integer)'").c_str()), 0);
    for (const fs::path& bad : {truncated, text, foreign}) {
        recorder->clear();
        recorder->answerText(bad.string());
        dialog.btn_Restore->click();
        ASSERT_EQ(messages().size(), 2u) << bad;
        // What to do comes first; the database's own words follow.
        EXPECT_TRUE(messages()[1].starts_with("还原失败\n请选择本系统完好的备份文件(.OvAccess)")) << messages()[1];
        EXPECT_NE(messages()[1].find("\n\n详细信息: "), std::string::npos) << messages()[1];
        EXPECT_EQ(firstCompanyValue(connectionString()), "改过") << bad;
        EXPECT_EQ(panelText(dialog, 1), "") << bad;
    }
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A backup that cannot be finished says so and leaves no file that looks complete; an earlier
// backup of that name stays as it was.
TEST_F(DatabaseDialogTest, AFailedBackupLeavesNoFile) {
    started();
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    const fs::path missingFolder = folder() / "no-such-folder" / "x.OvAccess";
    recorder->answerText(missingFolder.string());
    dialog.btn_Backup->click();
    EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0], "备份完成,文件已经保存为" + missingFolder.string());

    // The database file is not readable as a database: the earlier backup of the name stays.
    std::ofstream(backupPath()) << "earlier";
    const fs::path broken = folder() / "broken.db";
    std::ofstream(broken) << "this is no database";
    session->GlobalParams().SetParam("DBconnStr", orvex::Variant("Provider=SQLite;Data Source=" + broken.string()));
    recorder->clear();
    recorder->answerText(backupPath().string());
    dialog.btn_Backup->click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(panelText(dialog, 1), "备份完成");
    std::ifstream earlier(backupPath());
    std::string content;
    std::getline(earlier, content);
    EXPECT_EQ(content, "earlier");
    for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(DatabaseDialogTest, ConfigDialogBuildsTheConnectionStringOfEachChoice) {
    struct Case {
        const char* behaviour;
        bool typed;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"integrated security", false, "ignored", "ignored",
         "Provider=PostgreSQL;Integrated Security=SSPI;Persist Security Info=False;"},
        {"empty user and password", true, "", "", "Provider=PostgreSQL;Persist Security Info=True;Password=\"\";"},
        {"user and password", true, "orvex", "pw", "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=pw;"},
        {"a ; in the password stays in its value", true, "u", "a;Data Source=evil",
         "Provider=PostgreSQL;Persist Security Info=True;User ID = u;Password=\"a;Data Source=evil\";"},
    };
    for (const Case& c : cases) {
        Tfrm_ConfigDB dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("切换到PostgreSQL"));
        EXPECT_TRUE(dialog.rb_nt->isChecked());
        EXPECT_FALSE(dialog.edt_name->isEnabled());
        EXPECT_FALSE(dialog.edt_key->isEnabled());
        if (c.typed) {
            dialog.rb_default->click();
            EXPECT_TRUE(dialog.edt_name->isEnabled());
            EXPECT_TRUE(dialog.edt_key->isEnabled());
        }
        dialog.edt_name->setText(QString::fromUtf8(c.user));
        dialog.edt_key->setText(QString::fromUtf8(c.password));
        EXPECT_EQ(dialog.edt_key->displayText(), QString(QString::fromUtf8(c.password).size(), QLatin1Char('*')))
            << c.behaviour;
        dialog.btn_OK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.behaviour;
        EXPECT_EQ(dialog.ConnStr(), c.expected) << c.behaviour;
        EXPECT_TRUE(dialog.btn_OK->isEnabled());
        EXPECT_TRUE(dialog.lab_status->text().isEmpty());
        // Our connection layer reads every field of it.
        const auto parsed = orvex::ado::ConnectionString::parse(dialog.ConnStr());
        EXPECT_EQ(parsed.integratedSecurity(), !c.typed) << c.behaviour;
        if (c.typed) {
            EXPECT_EQ(parsed.password(), c.password) << c.behaviour;
            EXPECT_EQ(orvex::ado::postgresLogin(parsed).host, "localhost") << c.behaviour;
        }
    }
}

TEST_F(DatabaseDialogTest, ThePasswordReachesTheToolsInTheirEnvironmentOnly) {
    const auto target = orvex::client::postgresToolTarget(
        "Provider=PostgreSQL;Data Source=db.example:6543;Initial Catalog=my -db;User ID=u;Password=s3cret");
    EXPECT_EQ(target.password, "s3cret");
    EXPECT_EQ(target.arguments, (std::vector<std::string>{"--no-password", "--host=db.example", "--port=6543",
                                                          "--username=u", "--dbname=dbname='my -db'"}));
}

// The network edition's database: pg_dump's backup, a change, pg_restore bringing the row back.
TEST_F(DatabaseDialogTest, PostgresBackupAndRestoreRoundTrip) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    started();
    const std::string database = ownPostgresDatabase("orvex_safe");
    createDatabase(database);
    TConsole& console = session->Register().Console();
    console.SetDBType("SQL");
    console.SetDBconnStr(database);

    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    EXPECT_EQ(panelText(dialog, 0), "当前数据库：SQL");
    const fs::path backup = folder() / "每日备份.OvSQL";
    recorder->answerText(backup.string());
    dialog.btn_Backup->click();
    ASSERT_EQ(messages(), std::vector<std::string>{"备份完成,文件已经保存为" + backup.string()});
    // An existing file: the backup asks first, and Cancel keeps it.
    const auto written = fs::last_write_time(backup);
    recorder->clear();
    recorder->answerText(backup.string());
    recorder->answer(ui::mrCancel);
    dialog.btn_Backup->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"该目录下已经存在一个相同的文件,是否覆盖?"});
    EXPECT_EQ(fs::last_write_time(backup), written);
    // That question is the only one: the file dialog was asked not to put its own.
    ASSERT_FALSE(recorder->shown().empty());
    EXPECT_EQ(recorder->shown().front().request, ui::RecordingUiService::Request::SaveFile);
    EXPECT_FALSE(recorder->shown().front().confirmOverwrite);

    setCompanyValue(database, "备份之后改过");
    // A session of another program on the database is ended by the restore.
    orvex::ado::Connection other(database);
    other.open();
    other.beginTrans();
    other.queryRaw("select count(*) from sm_opr");

    recorder->clear();
    recorder->answerText(backup.string());
    dialog.btn_Restore->click();
    EXPECT_EQ(messages(), (std::vector<std::string>{"系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(firstCompanyValue(database), "澄岳信息技术有限公司");
    EXPECT_THROW(other.queryRaw("select 1"), orvex::ado::AdoError);
}

TEST_F(DatabaseDialogTest, PostgresRestoreRefusesAFileThatIsNoBackupOfTheSystem) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    started();
    const std::string database = ownPostgresDatabase("orvex_safe_bad");
    createDatabase(database);
    session->Register().Console().SetDBType("SQL");
    session->Register().Console().SetDBconnStr(database);
    setCompanyValue(database, "不变");
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    const fs::path bad = folder() / "bad.OvSQL";
    std::ofstream(bad) << "PGDMP but not really";
    recorder->answerText(bad.string());
    dialog.btn_Restore->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(messages()[1].starts_with("还原失败\n请选择本系统完好的备份文件(.OvSQL)。")) << messages()[1];
    EXPECT_NE(messages()[1].find("不是有效的备份文件"), std::string::npos) << messages()[1];
    EXPECT_EQ(firstCompanyValue(database), "不变");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A backup cut short, whose list of contents pg_restore still reads, fails while its rows are
// loaded: the restore is refused naming the file, and the database keeps every row it had.
TEST_F(DatabaseDialogTest, APostgresBackupCutShortIsRefusedAndTheDatabaseKeepsItsRows) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    started();
    const std::string database = ownPostgresDatabase("orvex_safe_cut");
    createDatabase(database);
    {
        orvex::ado::Connection db(database);
        db.open();
        db.executeRaw("insert into sm_document (fno, name, content) select 'f' || i, '文件' || i, "
                      "(select string_agg(md5(i::text || j::text), '') from generate_series(1, 50) j) "
                      "from generate_series(1, 200) i");
    }
    const fs::path cut = folder() / "截断的备份.OvSQL";
    orvex::client::BackupPostgresDatabase(database, cut.string(), {});
    fs::resize_file(cut, fs::file_size(cut) * 2 / 3);
    session->Register().Console().SetDBType("SQL");
    session->Register().Console().SetDBconnStr(database);
    setCompanyValue(database, "不变");
    const std::string before = wholeDatabase(database);
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->answerText(cut.string());
    dialog.btn_Restore->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(messages()[1].starts_with("还原失败\n请选择本系统完好的备份文件(.OvSQL)。")) << messages()[1];
    EXPECT_NE(messages()[1].find(cut.string()), std::string::npos) << messages()[1];
    EXPECT_EQ(wholeDatabase(database), before);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// A backup of an older version, without a column added since, is restored as a database this
// version uses, on both databases: the restore adds the column and keeps every row, and a table
// is as the backup had it, whatever was written to it after the backup.
TEST_F(DatabaseDialogTest, ARestoredBackupOfAnOlderVersionGetsTheTablesAndColumnsAddedSince) {
    started();
    struct Case {
        const char* type;
        std::string database;
        fs::path backup;
    };
    std::vector<Case> cases{{"Access", connectionString(), folder() / "旧版本.OvAccess"}};
    if (havePostgres()) {
        cases.push_back({"SQL", ownPostgresDatabase("orvex_safe_old"), folder() / "旧版本.OvSQL"});
        createDatabase(cases.back().database);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const bool sqlite = std::string(c.type) == "Access";
        const auto answer = [&](const std::string& sql) {
            return sqlite ? sqlite3Answer(orvex::ado::ConnectionString::parse(c.database).value("Data Source"), sql)
                          : psqlAnswer(c.database, sql);
        };
        if (!sqlite) {
            session->Register().Console().SetDBType(c.type);
            session->Register().Console().SetDBconnStr(c.database);
        }
        {
            orvex::ado::Connection db(c.database);
            db.open();
            db.executeRaw("insert into sm_partaker (name, code, creator) values ('旧联系人', 'old', 1)");
            db.executeRaw("alter table sm_partaker drop column kidney");
        }
        Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Backup->click();
        ASSERT_EQ(messages(), std::vector<std::string>{"备份完成,文件已经保存为" + c.backup.string()});
        // This version installed over it, and a row written to the new table since.
        orvex::schema::upgradeDatabase(c.database);
        {
            orvex::ado::Connection db(c.database);
            db.open();
            db.executeRaw("insert into sm_datadic (name, descr) values ('备份之后', '')");
        }

        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Restore->click();
        EXPECT_EQ(messages(), (std::vector<std::string>{"系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(answer("select code || '|' || kidney from sm_partaker where name = '旧联系人'"), "old|");
        EXPECT_EQ(answer("select count(*) from sm_datadic where name = '备份之后'"), "0");
        EXPECT_EQ(answer(sqlite ? "select count(*) from sqlite_master where type = 'index' and name = 'sm_datadic_ak'"
                                : "select count(*) from pg_indexes where indexname = 'sm_datadic_ak'"),
                  "1");
        EXPECT_EQ(answer("select count(*) from sm_opr where code = 'admin'"), "1");
        EXPECT_EQ(orvex::schema::upgradeDatabase(c.database), std::vector<std::string>{}) << "nothing is left to add";
    }
}

// The network edition's server machine as scripts/run sets it up: its own role owns the database
// and may not end other roles' sessions, orvex-host serves the clients, and a window's query has
// left the host's pool holding an idle session of the clients' reader. The restore ends it, and
// the host's next query reads the restored rows.
TEST_F(DatabaseDialogTest, APostgresRestoreWorksWhileTheHostKeepsAWindowsQuerySession) {
    if (!havePostgres() || !PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG(_ADMIN) is not set";
    PostgresOwner owner("orvex_hostrestore");
    const std::string database = owner.connectionString();
    createDatabase(database);
    std::unique_ptr<HostProcess> host = startHost(database);
    becomeClientOf(host->address());
    {
        TOvRegister settings;
        settings.SetProductKey(kProduct);
        settings.Console().SetDBType("SQL");
        settings.Console().SetDBconnStr(database);
    }
    started();
    Tcio_sm_sql sql(host->address());
    const auto company = [&] {
        std::int32_t rstno = 0;
        std::string rststr;
        orvex::Variant rstrs;
        EXPECT_EQ(sql.Query(session->GlobalParams().GetData(), "select hvalue from sm_parameter where name='公司名称'",
                            rstno, rststr, rstrs),
                  1)
            << rststr;
        return rstrs.isRecordset() && rstrs.recordset()->recordCount() == 1
                   ? rstrs.recordset()->value(std::size_t{0}).toText()
                   : "(no row: " + rststr + ")";
    };
    EXPECT_EQ(company(), "澄岳信息技术有限公司");
    const auto readerSessions = [&] {
        auto admin = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
        orvex::ado::Connection connection(admin.toString());
        connection.open();
        return connection.queryRaw("select count(*) from pg_stat_activity where starts_with(usename, '" + owner.name() +
                                  "_reader')")
            ->value(std::size_t{0})
            .toInt64();
    };
    ASSERT_GT(readerSessions(), 0) << "the host keeps the reader's session for the next query";

    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    const fs::path backup = folder() / "主机运行时的备份.OvSQL";
    recorder->answerText(backup.string());
    dialog.btn_Backup->click();
    ASSERT_EQ(messages(), std::vector<std::string>{"备份完成,文件已经保存为" + backup.string()});
    setCompanyValue(database, "备份之后改过");
    EXPECT_EQ(company(), "备份之后改过");

    recorder->clear();
    recorder->answerText(backup.string());
    dialog.btn_Restore->click();
    EXPECT_EQ(messages(), (std::vector<std::string>{"系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
    EXPECT_EQ(firstCompanyValue(database), "澄岳信息技术有限公司");
    EXPECT_EQ(company(), "澄岳信息技术有限公司") << host->output();
}

// The upgrade of the single-user database into a new PostgreSQL database on this machine's
// server: here the test server, whose local socket PGHOST names, with a role for the current
// system user as integrated security logs in.
class UpgradeTest : public DatabaseDialogTest {
protected:
    void SetUp() override {
        if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        DatabaseDialogTest::SetUp();
        const char* tmp = std::getenv("ORVEX_PG_TMPDIR");
        ASSERT_NE(tmp, nullptr);
        previousHost_ = std::getenv("PGHOST") ? std::getenv("PGHOST") : "";
        previousPort_ = std::getenv("PGPORT") ? std::getenv("PGPORT") : "";
        ASSERT_FALSE(previousPort_.empty()) << "the test server's port comes as PGPORT";
        socketFolder_ = std::string(tmp) + "/sock";
        setenv("PGHOST", socketFolder_.c_str(), 1);
        ensureSystemUserRole();
    }
    void TearDown() override {
        if (!previousHost_.empty()) setenv("PGHOST", previousHost_.c_str(), 1);
        if (!previousPort_.empty()) setenv("PGPORT", previousPort_.c_str(), 1);
        DatabaseDialogTest::TearDown();
    }

    // A later start of the program, without the PGHOST and PGPORT that led the upgrade to the
    // server, logs in with the stored string: the operators of the moved database are counted.
    static long long operatorsSeenByALaterStart(const std::string& stored) {
        orvex::ado::ConnectionPool::instance().clear();
        unsetenv("PGHOST");
        unsetenv("PGPORT");
        long long operators = -1;
        try {
            operators = count(stored, "sm_opr");
        } catch (const orvex::ado::AdoError& e) {
            ADD_FAILURE() << e.what();
        }
        orvex::ado::ConnectionPool::instance().clear();
        return operators;
    }

    // Tests run in parallel against one server: whoever comes first makes the role.
    static void ensureSystemUserRole() {
        auto admin = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
        admin.setValue("User ID", "postgres");
        admin.setValue("Initial Catalog", "postgres");
        orvex::ado::Connection server(admin.toString());
        server.open();
        const std::string user = orvex::ado::currentSystemUser();
        for (int attempt = 0; attempt < 50; ++attempt) {
            try {
                server.executeRaw("create role \"" + user + "\" login createdb createrole");
            } catch (const orvex::ado::AdoError&) {
            }
            if (server.query("select count(*) from pg_roles where rolname=:H_u", {{"H_u", orvex::Variant(user)}})
                    ->value(std::size_t{0}).toInt64() == 1)
                return;
            usleep(20000);
        }
        FAIL() << "no role for " << user;
    }

    static std::vector<long long> rids(const std::string& connection, const std::string& table) {
        orvex::ado::Connection db(connection);
        db.open();
        auto rows = db.queryRaw("select rid from " + table + " order by rid");
        std::vector<long long> list;
        for (rows->first(); !rows->eof(); rows->next()) list.push_back(rows->value(std::size_t{0}).toInt64());
        return list;
    }
    static long long count(const std::string& connection, const std::string& table) {
        orvex::ado::Connection db(connection);
        db.open();
        return db.queryRaw("select count(*) from " + table)->value(std::size_t{0}).toInt64();
    }
    // The stored settings as a new reader of the registry sees them.
    static std::pair<std::string, std::string> storedSettings() {
        TOvRegister settings;
        EXPECT_TRUE(settings.LoadServerSettings(kProduct));
        return {settings.Console().GetDBType(), settings.Console().GetDBconnStr()};
    }

    // The next login dialog is answered with the user orvex and the password, as typed.
    void answerTypedLogin(const std::string& password) {
        whenModal<Tfrm_ConfigDB>([password](Tfrm_ConfigDB* config) {
            config->rb_default->click();
            config->edt_name->setText(QStringLiteral("orvex"));
            config->edt_key->setText(QString::fromStdString(password));
            config->btn_OK->click();
        });
    }

    std::string previousHost_, previousPort_, socketFolder_;
};

TEST_F(UpgradeTest, TheMenuMovesEveryTableWithItsRidsAndLogsInOnPostgres) {
    started();
    addOperator("zhang", "张三", "操作员", "pw1");
    {
        // A gap in the rids, which the copy keeps.
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("insert into sm_parameter(orderno,name,hvalue) values(2,'甲','1'),(3,'乙','2'),(4,'丙','3')");
        db.executeRaw("delete from sm_parameter where name='乙'");
        // A database made before the fixed lists were seeded, with one of their values in use.
        db.executeRaw("insert into sm_datadic_desc(orderno,datadictype,name) values(5,'选中标志','选中')");
    }
    const std::string product = "orvex_upg" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    int logins = 0;
    whenModal<Tfrm_chgdb>([&](Tfrm_chgdb* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("升级到PostgreSQL"));
        EXPECT_EQ(panelText(*dialog, 0), "当前数据库:Access");
        whenModal<Tfrm_ConfigDB>([](Tfrm_ConfigDB* config) {
            EXPECT_TRUE(config->rb_nt->isChecked());
            config->btn_OK->click();
        });
        answerReloginAfter("数据库升级完毕.", logins);
        dialog->btn_ok->click();
    });
    item("N_DBChg")->trigger();
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "在升级到PostgreSQL数据库之前请做好Sql数据库备份,是否现在就开始将系统数据库升级到PostgreSQL?",
                  "数据库升级完毕."}));
    // The string names the server the login reached through PGHOST and PGPORT: its socket folder
    // and port.
    const std::string target = "Provider=PostgreSQL;Integrated Security=SSPI;Persist Security Info=False;Data Source=" +
                               socketFolder_ + ":" + previousPort_ + ";Initial Catalog=" + product;
    EXPECT_EQ(storedSettings(), std::make_pair(std::string("SQL"), target));
    // The relogin has added its session to sm_session since the copy.
    // The upgrade adds the fixed lists and the values the database lacked, once each.
    long long fixedValues = 0;
    for (const auto& list : orvex::schema::fixedLists()) fixedValues += static_cast<long long>(list.values.size());
    for (const std::string& table : orvex::schema::systemTableNames()) {
        if (table == "sm_datadic_desc") {
            EXPECT_EQ(count(target, table), count(connectionString(), table) - 1 + fixedValues) << table;
        } else if (table == "sm_datadic") {
            EXPECT_EQ(count(target, table),
                      count(connectionString(), table) + static_cast<long long>(orvex::schema::fixedLists().size()))
                << table;
        } else if (table != "sm_session") {
            EXPECT_EQ(count(target, table), count(connectionString(), table)) << table;
        }
    }
    {
        orvex::ado::Connection db(target);
        db.open();
        for (const auto& list : orvex::schema::fixedLists())
            for (const std::string& value : list.values) {
                const auto found = db.query("select orderno from sm_datadic_desc where datadictype=:H_t and name=:H_n",
                                            {{"H_t", orvex::Variant(list.dictionary)}, {"H_n", orvex::Variant(value)}});
                ASSERT_EQ(found->recordCount(), 1u) << list.dictionary << " " << value;
                EXPECT_EQ(found->value(std::size_t{0}).toInt32(), list.dictionary == "选中标志" && value == "选中" ? 5 : 0)
                    << "a value in use keeps its count";
            }
    }
    for (const char* table : {"sm_opr", "sm_parameter", "sm_seqno"}) {
        EXPECT_EQ(rids(target, table), rids(connectionString(), table)) << table;
    }
    // The next row gets the rid after the largest copied one.
    const long long largest = rids(connectionString(), "sm_parameter").back();
    {
        orvex::ado::Connection db(target);
        db.open();
        db.executeRaw("insert into sm_parameter(orderno,name,hvalue) values(9,'丁','4')");
        EXPECT_EQ(db.queryRaw("select rid from sm_parameter where name='丁'")->value(std::size_t{0}).toInt64(), largest + 1);
    }
    // The relogin ran on the new database through the in-process server.
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(session->GlobalParams().GetParam("DBType").toText(), "SQL");
    EXPECT_EQ(session->GlobalParams().GetParam("DBconnStr").toText(), target);
    EXPECT_EQ(session->GlobalParams().GetParam("OprType").toText(), "超户");
    EXPECT_FALSE(item("N_DBChg")->isEnabled());
    EXPECT_TRUE(item("N_DBSafe")->isEnabled());
    EXPECT_EQ(operatorsSeenByALaterStart(storedSettings().second), count(connectionString(), "sm_opr"));
}

// A login the server refuses ends the upgrade without a message; nothing is created or changed.
TEST_F(UpgradeTest, ARefusedLoginEndsSilently) {
    started();
    const auto settingsBefore = storedSettings();
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    whenModal<Tfrm_ConfigDB>([](Tfrm_ConfigDB* config) {
        config->rb_default->click();
        config->edt_name->setText(QStringLiteral("orvex"));
        config->edt_key->setText(QStringLiteral("wrong password"));
        config->btn_OK->click();
    });
    dialog.btn_ok->click();
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(panelText(dialog, 1), "");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(storedSettings(), settingsBefore);
}

// The copy fails on the third table: the new database's tables stay empty, the settings and the
// bag unchanged; once the bad row is gone a second attempt uses the same empty database.
TEST_F(UpgradeTest, AFailureOnTheThirdTableLeavesTheTargetEmptyAndTheSettingsUnchanged) {
    started();
    std::string third;
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        auto tables = db.queryRaw("select name from sqlite_master where type='table' and name not like 'sqlite_%' order by rowid");
        tables->moveTo(2);
        third = tables->value(std::size_t{0}).toText();
        // A row PostgreSQL refuses: every text one character wider than its column.
        auto columns = db.queryRaw("select name, type from pragma_table_info('" + third + "') where name <> 'rid'");
        std::string names, values;
        for (columns->first(); !columns->eof(); columns->next()) {
            const std::string type = columns->value(std::size_t{1}).toText();
            std::string value = "1";
            if (type.starts_with("varchar(")) value = "'" + std::string(std::stoi(type.substr(8)) + 1, 'x') + "'";
            else if (type == "text") value = "'x'";
            names += (names.empty() ? "" : ",") + columns->value(std::size_t{0}).toText();
            values += (values.empty() ? "" : ",") + value;
        }
        db.executeRaw("insert into " + third + "(" + names + ") values(" + values + ")");
    }
    const auto settingsBefore = storedSettings();
    const std::string bagBefore = session->GlobalParams().GetParam("DBconnStr").toText();
    const std::string product = "orvex_upgf" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();

    const auto typedLogin = [&] { answerTypedLogin(password); };
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    typedLogin();
    dialog.btn_ok->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_NE(messages()[1].find("too long"), std::string::npos) << messages()[1];
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(storedSettings(), settingsBefore);
    EXPECT_EQ(session->Register().Console().GetDBType(), "Access");
    EXPECT_EQ(session->GlobalParams().GetParam("DBType").toText(), "Access");
    EXPECT_EQ(session->GlobalParams().GetParam("DBconnStr").toText(), bagBefore);
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    for (const std::string& table : orvex::schema::systemTableNames()) EXPECT_EQ(count(target, table), 0) << table;

    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("delete from " + third + " where rid = (select max(rid) from " + third + ")");
    }
    recorder->clear();
    typedLogin();
    dialog.btn_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto [type, stored] = storedSettings();
    EXPECT_EQ(type, "SQL");
    const auto parsed = orvex::ado::ConnectionString::parse(stored);
    EXPECT_EQ(parsed.value("Initial Catalog"), product);
    EXPECT_EQ(parsed.user(), "orvex");
    EXPECT_EQ(parsed.password(), password);
    EXPECT_EQ(parsed.value("Data Source"), "localhost:" + previousPort_) << "the typed login goes to localhost";
    EXPECT_EQ(rids(target, "sm_opr"), rids(connectionString(), "sm_opr"));
    EXPECT_EQ(operatorsSeenByALaterStart(stored), count(connectionString(), "sm_opr"));
    EXPECT_EQ(session->GlobalParams().GetParam("DBconnStr").toText().find(password), std::string::npos);
}

// A single-user database of an older version holding a dossier type as E and e, which the
// PostgreSQL key takes as one name: the dialog names the table, both spellings and what to do,
// and nothing is lost (the file unchanged, the target's tables empty, the settings kept). Done
// as it says, the next attempt moves the database, the key in place.
TEST_F(UpgradeTest, TwinDossierTypesAreNamedWithWhatToDoAndTheNextAttemptAfterwardsMoves) {
    started();
    const fs::path file = orvex::ado::ConnectionString::parse(connectionString()).value("Data Source");
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("drop index sm_datadic_desc_type_ak");
        db.executeRaw("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'案卷分类','E'),(0,'案卷分类','e')");
    }
    orvex::ado::ConnectionPool::instance().clear();
    const std::string typesBefore = sqlite3Answer(
        file, "select group_concat(name, '|') from (select name from sm_datadic_desc where datadictype = '案卷分类' order by name)");
    ASSERT_EQ(typesBefore, "E|e");
    const auto settingsBefore = storedSettings();
    const std::string product = "orvex_upgt" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    const auto typedLogin = [&] { answerTypedLogin(password); };
    typedLogin();
    dialog.btn_ok->click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1],
              "数据表sm_datadic_desc(数据字典说明)的\"案卷分类\"中有只是字母大小写不同的名字: [E]和[e]。它们是同一个分类, "
              "只能有一种写法。请打开\"档案\", 在左边的案卷分类中右击这个分类, 选\"删除分类\"(它的各种写法一起删除, "
              "用这些分类的案卷不用改, 仍在同一个分类下), 再选中它的上一级(\"所有\"或上级分类), 按\"分类\"用一种写法重新输入"
              "这个分类, 然后再升级数据库。");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(storedSettings(), settingsBefore);
    EXPECT_EQ(sqlite3Answer(file, "select group_concat(name, '|') from (select name from sm_datadic_desc where datadictype = "
                                  "'案卷分类' order by name)"),
              typesBefore);
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_datadic_desc"), "0");
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_opr"), "0");
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("delete from sm_datadic_desc where name = 'e'");
    }
    recorder->clear();
    typedLogin();
    dialog.btn_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << (messages().empty() ? std::string() : messages().back());
    EXPECT_EQ(psqlAnswer(target, "select string_agg(name, '|') from sm_datadic_desc where datadictype = '案卷分类'"), "E");
    EXPECT_EQ(psqlAnswer(target, "select count(*) from pg_indexes where indexname = 'sm_datadic_desc_type_ak'"), "1");
}

// A single-user installation as setup makes it (orvex-initdb), then used: a row of its own in every
// table, each text as wide as its column (and a long text in a text column), a lending history, a
// document kept as a blob, and the column canNew, which PostgreSQL names cannew. The dialog moves it
// whole: psql reads every row of every table back as sqlite3 reads it in the file.
TEST_F(UpgradeTest, AnInstallationMadeBySetupAndUsedMovesEveryRowOfEveryTable) {
    const fs::path file = orvex::ado::ConnectionString::parse(connectionString()).value("Data Source");
    orvex::ado::ConnectionPool::instance().clear();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    {
        ChildProcess initdb({ORVEX_INITDB_PROGRAM, connectionString(), "--admin-password", kAdminPassword, "--company",
                             "澄岳信息技术有限公司"});
        ASSERT_EQ(initdb.stopWithin(std::chrono::seconds(120), 0), 0) << initdb.output();
    }
    ASSERT_EQ(sqlite3Answer(file, "select count(*) > 0 from sm_datadic where canNew = '是' or canNew = ''"), "1")
        << "the fixed lists are in place, as in every installation";
    std::string longText;
    for (int line = 0; line < 4000; ++line) longText += "第" + std::to_string(line) + "行\t'引号' \"双引号\" \\反斜杠\r\n";
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        for (const std::string& table : orvex::schema::systemTableNames()) {
            auto columns = db.query("select name, lower(type) from pragma_table_info(:H_t) where name <> 'rid'",
                                    {{"H_t", orvex::Variant(table)}});
            std::string names, places;
            orvex::ado::Parameters values;
            for (columns->first(); !columns->eof(); columns->next()) {
                const std::string name = columns->value(std::size_t{0}).toText();
                const std::string type = columns->value(std::size_t{1}).toText();
                orvex::Variant value(std::int64_t{7000 + static_cast<std::int64_t>(values.size())});
                if (type == "text") value = orvex::Variant(longText);
                else if (const auto open = type.find('('); open != std::string::npos)
                    value = orvex::Variant(widthOfText(table, std::stoul(type.substr(open + 1))));
                names += (names.empty() ? "" : ",") + name;
                places += (places.empty() ? ":H_" : ",:H_") + name;
                values.emplace_back("H_" + name, value);
            }
            db.execute("insert into " + table + "(" + names + ") values(" + places + ")", values);
        }
        // A file lent out twice, returned once, and a document whose content was stored as bytes.
        db.executeRaw("insert into do_dossier_catalog(name,fnumber,dotype) values('甲卷','D1','文书')");
        db.executeRaw("insert into do_interior_his(fntimes,fnumber,fjdate,fjperson,fjends,fjbdate,bkstatus,fdate,fbperson,ovstatus,ovdates)"
                      " values(1,'F1','2026-03-01','张三',10,'2026-03-05','是','2026-03-11','李四','是',6),"
                      "(2,'F1','2026-04-01','王五',30,'','否','','','',0)");
        db.executeRaw("insert into do_interior_catalog(name,fnumber,dossier,finter,fstate,ftimes) values('甲件','F1',"
                      "(select rid from do_dossier_catalog where fnumber='D1'),"
                      "(select rid from do_interior_his where fnumber='F1' and fntimes=2),'借出',2)");
        db.execute("insert into sm_document(fno,name,content) values('DOC1','二进制保存.txt',:H_c)",
                   {{"H_c", orvex::Variant(orvex::ByteArray{0xe4, 0xba, 0x8c, 0xe8, 0xbf, 0x9b, 0xe5, 0x88, 0xb6, '\n'})}});
    }
    ASSERT_EQ(sqlite3Answer(file, "select typeof(content) from sm_document where fno='DOC1'"), "blob");
    started();
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();
    const std::string product = "orvex_upgr" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    answerTypedLogin(password);
    dialog.btn_ok->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << (messages().empty() ? std::string() : messages().back());
    for (const std::string& table : orvex::schema::systemTableNames()) {
        const std::string columns = sqlite3Answer(file, "select group_concat(name, ',') from pragma_table_info('" + table + "')");
        const std::string select = "select " + columns + " from " + table + " order by rid";
        const std::string rows = sqlite3Rows(file, select);
        EXPECT_FALSE(rows.empty()) << table;
        EXPECT_EQ(psqlRows(target, select), rows) << table;
    }
    EXPECT_EQ(psqlAnswer(target, "select content from sm_document where fno = 'DOC1'"), "二进制");
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_datadic where cannew = '是'"),
              sqlite3Answer(file, "select count(*) from sm_datadic where canNew = '是'"));
}

// A source the target cannot take is refused in Chinese naming the table and the column, and
// nothing is lost: the file as it was, the target's tables empty, the settings on SQLite. Once the
// cause is gone, the next attempt moves the database.
TEST_F(UpgradeTest, ASourceTheTargetCannotTakeIsRefusedNamingTableAndColumn) {
    started();
    const fs::path file = orvex::ado::ConnectionString::parse(connectionString()).value("Data Source");
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();
    const std::string product = "orvex_upgm" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    const std::string nothing = "。没有复制任何数据, 数据库仍是原来的SQLite数据库。";
    struct Case {
        const char* what;
        std::string plant, undo, message;
    };
    const std::vector<Case> cases{
        {"a column the target lacks", "alter table sm_glossary add column Remark varchar(10) not null default ''",
         "alter table sm_glossary drop column Remark",
         "数据表sm_glossary的字段Remark不能复制到PostgreSQL: PostgreSQL数据库的数据表sm_glossary中没有与它对应的字段" + nothing},
        {"a table the target lacks", "create table Old_Notes (rid integer primary key, note varchar(10))", "drop table Old_Notes",
         "数据表Old_Notes不能复制到PostgreSQL: PostgreSQL数据库中没有与它对应的数据表" + nothing},
        {"bytes that are no text", "insert into sm_document(rid,fno,name,content) values(900,'BIN','图像',X'00FF10')",
         "delete from sm_document where rid = 900",
         "数据表sm_document中rid为900的记录不能复制到PostgreSQL: 字段content中是二进制数据, PostgreSQL的文本字段"
         "sm_document.content不能保存" + nothing},
        {"a text holding a NUL character", "insert into sm_parameter(rid,name,hvalue) values(902,'空字符','a' || char(0) || 'b')",
         "delete from sm_parameter where rid = 902",
         "数据表sm_parameter中rid为902的记录不能复制到PostgreSQL: 字段hvalue的值中有空字符(NUL), PostgreSQL的文本不能保存" +
             nothing + "\n详细信息: "},
        {"a text that is no UTF-8", "insert into sm_parameter(rid,name,hvalue) values(903,'坏字节',cast(X'C3' as text))",
         "delete from sm_parameter where rid = 903",
         "数据表sm_parameter的字段hvalue中有SQLite数据库读不出的值(例如不是有效的UTF-8文本), 不能复制到PostgreSQL" + nothing +
             "\n详细信息: "},
        {"a text wider than its column",
         "insert into sm_parameter(rid,name,hvalue) values(901,'过长','" + std::string(256, 'x') + "')",
         "delete from sm_parameter where rid = 901",
         "数据表sm_parameter中rid为901的记录不能复制到PostgreSQL: 字段hvalue的值有256个字符, PostgreSQL的字段"
         "sm_parameter.hvalue至多255个字符" + nothing + "\n详细信息: "},
    };
    const auto settingsBefore = storedSettings();
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    for (const Case& c : cases) {
        {
            orvex::ado::Connection db(connectionString());
            db.open();
            db.executeRaw(c.plant);
        }
        orvex::ado::ConnectionPool::instance().clear();
        const std::string fileBefore = sqlite3Rows(file, "select * from sm_parameter order by rid");
        recorder->clear();
        answerTypedLogin(password);
        dialog.btn_ok->click();
        ASSERT_EQ(messages().size(), 2u) << c.what;
        EXPECT_EQ(messages()[1].substr(0, c.message.size()), c.message) << c.what;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(storedSettings(), settingsBefore) << c.what;
        EXPECT_EQ(sqlite3Rows(file, "select * from sm_parameter order by rid"), fileBefore) << c.what;
        EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_opr"), "0") << c.what;
        EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_parameter"), "0") << c.what;
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw(c.undo);
    }
    EXPECT_NE(messages()[1].find("too long"), std::string::npos) << "the database's own words follow";
    // A column an older file spells in capitals finds its column too.
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("alter table sm_datadic rename column canNew to CANNEW");
        db.executeRaw("insert into sm_datadic(name, CANNEW) values('大写列', '是')");
    }
    orvex::ado::ConnectionPool::instance().clear();
    recorder->clear();
    answerTypedLogin(password);
    dialog.btn_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << (messages().empty() ? std::string() : messages().back());
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_opr"), sqlite3Answer(file, "select count(*) from sm_opr"));
    EXPECT_EQ(psqlAnswer(target, "select cannew from sm_datadic where name = '大写列'"), "是");
}

// A PostgreSQL database left empty by an earlier attempt of an older version (without a table and a
// column added since) takes the copy of a single-user database of that older version: afterwards
// it has both, every row of the source, and this version's record of the schema.
TEST_F(UpgradeTest, AnEmptyDatabaseLeftByAnOlderVersionIsBroughtToThisVersionAndTakesTheCopy) {
    started();
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();
    const std::string product = "orvex_upgo" + std::to_string(::getpid());
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    orvex::schema::createDatabase(target);
    for (const std::string& database : {connectionString(), target}) {
        orvex::ado::Connection db(database);
        db.open();
        db.executeRaw("drop table sm_datadic");
        db.executeRaw("alter table sm_partaker drop column kidney");
        db.executeRaw("update sm_schema_version set version = 'older'");
    }
    {
        orvex::ado::Connection source(connectionString());
        source.open();
        source.executeRaw("insert into sm_partaker (name, code, creator) values ('旧联系人', 'old', 1)");
    }
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    whenModal<Tfrm_ConfigDB>([&](Tfrm_ConfigDB* config) {
        config->rb_default->click();
        config->edt_name->setText(QStringLiteral("orvex"));
        config->edt_key->setText(QString::fromStdString(password));
        config->btn_OK->click();
    });
    dialog.btn_ok->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << (messages().empty() ? std::string() : messages().back());
    EXPECT_EQ(psqlAnswer(target, "select code || '|' || kidney from sm_partaker where name = '旧联系人'"), "old|");
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_datadic"), std::to_string(orvex::schema::fixedLists().size()))
        << "the product's lists alone";
    EXPECT_EQ(psqlAnswer(target, "select count(*) from pg_indexes where indexname = 'sm_datadic_ak'"), "1");
    EXPECT_EQ(psqlAnswer(target, "select version from sm_schema_version"), orvex::schema::schemaVersion());
    for (const char* table : {"sm_opr", "sm_parameter", "sm_partaker"})
        EXPECT_EQ(rids(target, table), rids(connectionString(), table)) << table;
    EXPECT_EQ(orvex::schema::upgradeDatabase(target), std::vector<std::string>{}) << "nothing is left to add";
}

// A login without the right to make roles, or without the right to make databases, is told in
// Chinese which right it lacks and what to do, before anything is made: no database appears.
TEST_F(UpgradeTest, ALoginWithoutARightTheUpgradeNeedsIsToldWhichAndWhatToDo) {
    auto admin = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
    admin.setValue("User ID", "postgres");
    admin.setValue("Initial Catalog", "postgres");
    const std::string suffix = std::to_string(::getpid());
    const std::string noRoles = "orvex_noroles" + suffix, noDatabases = "orvex_nodbs" + suffix;
    {
        orvex::ado::Connection server(admin.toString());
        server.open();
        server.executeRaw("drop role if exists " + noRoles + "; drop role if exists " + noDatabases);
        server.executeRaw("create role " + noRoles + " login createdb nocreaterole password 'pw1'");
        server.executeRaw("create role " + noDatabases + " login createrole nocreatedb password 'pw2'");
    }
    const std::string nothing = "没有建立数据库, 也没有复制任何数据, 数据库仍是原来的SQLite数据库。";
    const struct {
        std::string login, password, message;
    } cases[] = {
        {noRoles, "pw1",
         "PostgreSQL的登录用户" + noRoles + "没有建立角色的权限(CREATEROLE): 升级要为新数据库建立客户查询和管理命令使用的角色" +
             noRoles + "_reader和" + noRoles + "_admin。请由PostgreSQL的超级用户执行 ALTER ROLE \"" + noRoles +
             "\" CREATEROLE, 或者换用有这个权限的登录用户, 然后再升级数据库。" + nothing},
        {noDatabases, "pw2",
         "PostgreSQL的登录用户" + noDatabases + "没有建立数据库的权限(CREATEDB): 升级要在PostgreSQL中建立新的数据库orvex_rights" +
             suffix + "。请由PostgreSQL的超级用户执行 ALTER ROLE \"" + noDatabases + "\" CREATEDB(或者建立一个属于" +
             noDatabases + "的空数据库orvex_rights" + suffix + "), 然后再升级数据库。" + nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        const std::string target = "Provider=PostgreSQL;Persist Security Info=True;User ID = " + c.login +
                                   ";Password=" + c.password + ";Initial Catalog=orvex_rights" + suffix;
        std::string refusal;
        try {
            orvex::client::PrepareUpgradeDatabase(target);
        } catch (const orvex::client::DatabaseAdminError& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.message);
        EXPECT_EQ(psqlAnswer(std::getenv("ORVEX_TEST_PG"),
                             "select count(*) from pg_database where datname = 'orvex_rights" + suffix + "'"),
                  "0");
    }
    orvex::ado::ConnectionPool::instance().clear();
    orvex::ado::Connection server(admin.toString());
    server.open();
    server.executeRaw("drop role if exists " + noRoles + "; drop role if exists " + noDatabases);
}

// 取消, and Escape, while a long copy runs stop it: the copy rolls back, so the new database's
// tables stay empty, the settings and the bag stay on SQLite, and the dialog says it was cancelled.
// With ORVEX_SHOTS set, pictures of the dialog as the copy runs and as it stops.
TEST_F(UpgradeTest, CancelDuringALongCopyStopsItLeavingTheTargetEmptyAndTheSettingsUnchanged) {
    started();
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("insert into sm_parameter(orderno,name,hvalue) with recursive n(i) as (select 1 union all select "
                      "i+1 from n where i < 20000) select i, '参数' || i, '值' || i from n");
    }
    orvex::ado::ConnectionPool::instance().clear();
    const auto settingsBefore = storedSettings();
    const std::string bagBefore = session->GlobalParams().GetParam("DBconnStr").toText();
    const std::string product = "orvex_upgc" + std::to_string(::getpid());
    session->GlobalParams().SetParam("product", orvex::Variant(product));
    const std::string password = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG")).password();
    const std::string target =
        "Provider=PostgreSQL;Persist Security Info=True;User ID = orvex;Password=" + password + ";Initial Catalog=" + product;
    const char* shots = std::getenv("ORVEX_SHOTS");
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "取消");
        Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        dialog.show();
        recorder->clear();
        answerTypedLogin(password);
        // As soon as records are being copied, the user stops the copy.
        QTimer stopper;
        stopper.setInterval(0);
        bool stopped = false;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (stopped || dialog.pgs_record->value() == 0) return;
            stopped = true;
            if (shots && *shots) dialog.grab().save(QString::fromLocal8Bit(shots) + "/upgrade_copying.png");
            if (escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else dialog.btn_exit->click();
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays while the copy stops";
            if (shots && *shots) dialog.grab().save(QString::fromLocal8Bit(shots) + "/upgrade_cancelling.png");
        });
        stopper.start();
        dialog.btn_ok->click();
        stopper.stop();
        EXPECT_TRUE(stopped);
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_EQ(messages()[1], "数据库升级已取消: 没有复制任何数据, 数据库仍是原来的SQLite数据库。");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.btn_ok->isEnabled());
        EXPECT_EQ(storedSettings(), settingsBefore);
        EXPECT_EQ(session->GlobalParams().GetParam("DBType").toText(), "Access");
        EXPECT_EQ(session->GlobalParams().GetParam("DBconnStr").toText(), bagBefore);
        for (const char* table : {"sm_parameter", "sm_opr", "sm_session"})
            EXPECT_EQ(psqlAnswer(target, std::string("select count(*) from ") + table), "0") << table;
    }
    // Without a stop the next attempt moves every row into the same database.
    Tfrm_chgdb dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->clear();
    answerTypedLogin(password);
    dialog.btn_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << (messages().empty() ? std::string() : messages().back());
    EXPECT_EQ(psqlAnswer(target, "select count(*) from sm_parameter"), std::to_string(count(connectionString(), "sm_parameter")));
}

// The dialogs keep painting while a tool runs: their wait hook runs the event loop, which can see
// the tool end before the wait does. The run must still end, with the tool's own answer.
TEST(PostgresTools, AToolThatEndsWhileTheWaitHookRunsTheEventLoopIsNotWaitedForForever) {
    const fs::path folder = fs::temp_directory_path() / ("orvex_tool_wait_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path bad = folder / "bad.OvSQL";
    std::ofstream(bad) << "no backup";
    int hooks = 0;
    std::string error;
    try {
        orvex::client::CheckPostgresBackup(bad.string(), [&hooks] {
            ++hooks;
            // Long enough for pg_restore to end before the events are looked at.
            QThread::msleep(200);
            QCoreApplication::processEvents();
            if (hooks > 100) throw std::runtime_error("still waiting for a tool that has ended");
        });
    } catch (const std::exception& e) {
        error = e.what();
    }
    fs::remove_all(folder);
    EXPECT_NE(error.find("不是有效的备份文件"), std::string::npos) << error;
}

namespace {

// Every table of the system with its rows, and every column of the schema, in one text: two
// databases answer the same text exactly when they hold the same.
std::string wholeDatabase(const std::string& connection) {
    std::string sql = "select (select md5(string_agg(table_name || '.' || column_name || ':' || data_type, '|' order by "
                      "table_name, column_name)) from information_schema.columns where table_schema = 'public')";
    for (const std::string& table : orvex::schema::systemTableNames())
        sql += " || ' " + table + ":' || (select count(*) || '/' || md5(coalesce(string_agg(t::text, '|' order by "
               "t::text), '')) from " + table + " t)";
    return psqlAnswer(connection, sql);
}

// A process's command line, or nothing once the process has ended (its /proc entry then fails
// to read with ESRCH, which a C++ stream would throw for).
std::string commandLineOf(const fs::path& process) {
    const int fd = ::open((process / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string line;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : line;
}

// The processes whose command line holds the text (a tool working on a test's own file).
std::vector<int> processesNaming(const std::string& text) {
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (commandLineOf(entry.path()).find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

constexpr const char* kRestoreChild = "ORVEX_TEST_RESTORE_CHILD";

}  // namespace

// Not a test of its own: the restoring program of the tests below, which start this test program
// again to run only this. It restores the backup the environment names into its database (a
// connection string for PostgreSQL, a file for SQLite) and, at the report of progress named
// (its count, or -1: the report of the whole), says so and waits there to be killed.
TEST(RestoringChild, RestoresAndWaitsAtTheStepItIsToldToBeKilledAt) {
    const char* backup = std::getenv(kRestoreChild);
    if (backup == nullptr) GTEST_SKIP() << "runs only for the tests that kill a restore";
    const long long stopAt = std::atoll(std::getenv("ORVEX_TEST_RESTORE_STOP"));
    long long reports = 0;
    const auto progress = [&](long long done, long long total) {
        std::printf("step %lld/%lld\n", done, total);
        if (++reports == stopAt || (stopAt < 0 && done == total)) {
            std::printf("stopped\n");
            std::fflush(stdout);
            for (;;) ::pause();
        }
        std::fflush(stdout);
    };
    const std::string database = std::getenv("ORVEX_TEST_RESTORE_DB");
    const bool backingUp = std::getenv("ORVEX_TEST_BACKING_UP") != nullptr;
    if (database.starts_with("Provider=PostgreSQL") && backingUp)
        orvex::client::BackupPostgresDatabase(database, backup, [&] {
            // Killed once pg_dump has begun its file.
            const fs::path chosen(backup);
            const std::string name = "." + chosen.filename().string() + ".backup-" + std::to_string(::getpid()) + ".tmp";
            if (fs::exists(chosen.parent_path() / name)) progress(0, 1);
        });
    else if (database.starts_with("Provider=PostgreSQL"))
        orvex::client::RestorePostgresDatabase(database, backup, {}, progress);
    else if (backingUp)
        orvex::client::BackupSqliteDatabase(database, backup, progress);
    else
        orvex::client::RestoreSqliteDatabase(backup, database, progress);
    std::printf("restored\n");
}

// Not a test of its own either: run by the full-disk test below as root in a mount namespace of
// its own, over a small file system mounted on the folder ORVEX_TEST_DISK names. It prints what
// each backup and restore that cannot fit there throws, under a title line of its own.
TEST(FullDiskChild, PrintsWhatTheBackupsAndTheRestoreSay) {
    const char* disk = std::getenv("ORVEX_TEST_DISK");
    if (disk == nullptr) GTEST_SKIP() << "runs only for AFullOrReadOnlyDiskIsNamedWithWhereAndHowMuch";
    const fs::path folder(disk);
    const auto tell = [](const char* title, const std::function<void()>& step) {
        std::printf("=== %s\n", title);
        try {
            step();
            std::printf("(no failure)\n");
        } catch (const std::exception& e) {
            std::printf("%s\n", e.what());
        }
        std::fflush(stdout);
    };
    const std::string file = std::getenv("ORVEX_TEST_DB_FILE");
    tell("sqlite backup", [&] { orvex::client::BackupSqliteDatabase(file, (folder / "备份.OvAccess").string(), {}); });
    if (const char* postgres = std::getenv("ORVEX_TEST_PG_DB"))
        tell("postgres backup", [&] { orvex::client::BackupPostgresDatabase(postgres, (folder / "备份.OvSQL").string(), {}); });
    tell("sqlite restore", [&] {
        const fs::path live = folder / "orvex.db";
        fs::copy_file(std::getenv("ORVEX_TEST_SMALL_DB"), live);
        orvex::client::RestoreSqliteDatabase(std::getenv("ORVEX_TEST_BIG_BACKUP"), live.string(), {});
    });
    std::printf("=== left\n");
    for (const auto& entry : fs::directory_iterator(folder)) std::printf("%s\n", entry.path().filename().c_str());
    ASSERT_EQ(std::system(("mount -o remount,ro '" + folder.string() + "'").c_str()), 0);
    tell("read-only", [&] { orvex::client::BackupSqliteDatabase(file, (folder / "备份.OvAccess").string(), {}); });
}

namespace {

// Starts the restoring program above for the backup and the database, and returns what it said
// once it says it stopped or has ended.
std::string restoreInAChild(QProcess& child, const fs::path& backup, const std::string& database, long long stopAt,
                            bool backingUp = false) {
    QProcessEnvironment environment = childEnvironment();
    if (backingUp) environment.insert(QStringLiteral("ORVEX_TEST_BACKING_UP"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kRestoreChild), QString::fromStdString(backup.string()));
    environment.insert(QStringLiteral("ORVEX_TEST_RESTORE_DB"), QString::fromStdString(database));
    environment.insert(QStringLiteral("ORVEX_TEST_RESTORE_STOP"), QString::number(stopAt));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RestoringChild.*")});
    std::string said;
    while (said.find("stopped\n") == std::string::npos && child.waitForReadyRead(120000))
        said += child.readAll().toStdString();
    return said;
}

}  // namespace

// A restore on PostgreSQL is one step: the restoring program killed while pg_restore still sends
// the backup's rows, or once every row is in and the schema upgraded with only the commit left,
// leaves the database before the restore whole, and pg_restore does not outlive it. Started
// again, the restore leaves the backup's database whole, brought to this version.
TEST_F(DatabaseDialogTest, APostgresRestoreKilledAtAnyStepLeavesOneWholeDatabase) {
    if (!havePostgres()) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
    const std::string database = ownPostgresDatabase("orvex_safe_kill");
    createDatabase(database);
    // The backup is of an older version: a column added since is missing, and every table holds rows.
    {
        orvex::ado::Connection db(database);
        db.open();
        db.executeRaw("alter table sm_partaker drop column kidney");
        db.executeRaw("insert into sm_partaker (name, code, creator) values ('备份里的联系人', 'inbak', 1)");
        // Rows enough that pg_restore is still writing them when the first table is in.
        db.executeRaw("insert into sm_document (fno, name, content) select 'f' || i, '文件' || i, repeat('长文', 4000) "
                      "from generate_series(1, 200) i");
    }
    const fs::path backup = folder() / "旧版本的备份.OvSQL";
    orvex::client::BackupPostgresDatabase(database, backup.string(), {});
    // This version installed over it; then rows of the database before the restore.
    orvex::schema::upgradeDatabase(database);
    setCompanyValue(database, "还原之前的内容");
    {
        orvex::ado::Connection db(database);
        db.open();
        db.executeRaw("insert into sm_partaker (name, code, creator, kidney) values ('还原之前的联系人', 'before', 1, '')");
    }
    const std::string before = wholeDatabase(database);

    struct Kill {
        const char* behaviour;
        long long stopAt;
        bool toolStillRuns;
    };
    const Kill kills[] = {
        {"killed while pg_restore sends the rows of the backup's second table", 2, true},
        {"killed with every row in and the schema upgraded, only the commit left", -1, false},
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.behaviour);
        QProcess child;
        const std::string said = restoreInAChild(child, backup, database, kill.stopAt);
        ASSERT_NE(said.find("stopped\n"), std::string::npos) << said;
        EXPECT_EQ(!processesNaming(backup.string() + '\0').empty(), kill.toolStillRuns);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(60000));
        // The tool dies with the program that started it.
        for (int waited = 0; waited < 600 && !processesNaming(backup.string() + '\0').empty(); ++waited)
            QThread::msleep(50);
        EXPECT_TRUE(processesNaming(backup.string() + '\0').empty()) << "pg_restore outlived the restoring program";
        EXPECT_EQ(wholeDatabase(database), before) << "the database before the restore, whole";
    }

    // Started again, the restore runs to its end: the backup's rows in this version's schema.
    QProcess child;
    const std::string said = restoreInAChild(child, backup, database, 1000000);
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << said << child.readAll().toStdString();
    EXPECT_EQ(psqlAnswer(database, "select count(*) from sm_partaker where name = '还原之前的联系人'"), "0");
    EXPECT_EQ(psqlAnswer(database, "select code || '|' || coalesce(kidney, 'null') from sm_partaker where name = '备份里的联系人'"),
              "inbak|");
    EXPECT_EQ(firstCompanyValue(database), "澄岳信息技术有限公司");
    EXPECT_EQ(psqlAnswer(database, "select version from sm_schema_version"), orvex::schema::schemaVersion());
    EXPECT_EQ(orvex::schema::upgradeDatabase(database), std::vector<std::string>{}) << "nothing is left to add";
}

// One restore at a time per database, on both editions: while a restore of the database is under
// way (a restoring program stopped in its middle), a second one from the dialog is refused saying
// so, with the database untouched. Once the first has died, the next one runs, and no temporary
// copy of the dead one stays beside the database.
TEST_F(DatabaseDialogTest, ASecondRestoreWhileOneIsUnderWayIsRefusedSayingSo) {
    started();
    struct Case {
        const char* type;
        std::string database;
        fs::path backup;
    };
    std::vector<Case> cases{{"Access", connectionString(), folder() / "两个还原.OvAccess"}};
    if (havePostgres()) {
        cases.push_back({"SQL", ownPostgresDatabase("orvex_safe_two"), folder() / "两个还原.OvSQL"});
        createDatabase(cases.back().database);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const bool sqlite = std::string(c.type) == "Access";
        session->Register().Console().SetDBType(c.type);
        if (!sqlite) session->Register().Console().SetDBconnStr(c.database);
        Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Backup->click();
        ASSERT_EQ(messages(), std::vector<std::string>{"备份完成,文件已经保存为" + c.backup.string()});
        setCompanyValue(c.database, "还原之前");

        const std::string file = orvex::ado::ConnectionString::parse(c.database).value("Data Source");
        QProcess first;
        const std::string said = restoreInAChild(first, c.backup, sqlite ? file : c.database, 1);
        ASSERT_NE(said.find("stopped\n"), std::string::npos) << said;
        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Restore->click();
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_NE(messages()[1].find("正在由另一个数据还原使用。这次还原没有进行，数据库没有改动"), std::string::npos)
            << messages()[1];
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(firstCompanyValue(c.database), "还原之前");

        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Restore->click();
        EXPECT_EQ(messages(), (std::vector<std::string>{"系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
        EXPECT_EQ(firstCompanyValue(c.database), "澄岳信息技术有限公司");
        if (sqlite) {
            for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

// A file is restored only when it holds every table each version of the system has held: a part
// of a backup or another program's database with a table of the same name is refused before the
// database is touched, naming the tables it lacks; the database keeps its rows and gains no table.
TEST_F(DatabaseDialogTest, AFileLackingTheSystemsTablesIsRefusedNamingThem) {
    started();
    Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
    dialog.InitDialog();
    recorder->answerText(backupPath().string());
    dialog.btn_Backup->click();
    struct Case {
        const char* behaviour;
        const char* type;
        fs::path file;
    };
    std::vector<Case> cases;
    const fs::path onlyOperators = folder() / "只有操作员表.OvAccess";
    fs::copy_file(backupPath(), onlyOperators);
    {
        std::string drops;
        for (const std::string& table : orvex::schema::systemTableNames())
            if (table != "sm_opr") drops += "drop table " + table + ";";
        ASSERT_EQ(std::system(("sqlite3 '" + onlyOperators.string() + "' '" + drops + "'").c_str()), 0);
    }
    cases.push_back({"a backup holding the operators' table alone", "Access", onlyOperators});
    const fs::path foreign = folder() / "别的程序.OvAccess";
    ASSERT_EQ(std::system(("sqlite3 '" + foreign.string() +
                           "' 'create table sm_opr(a integer); create table orders(x integer)'").c_str()),
              0);
    cases.push_back({"another program's database with a table named sm_opr", "Access", foreign});
    std::string postgres;
    if (havePostgres()) {
        postgres = ownPostgresDatabase("orvex_safe_part");
        createDatabase(postgres);
        const fs::path operatorsDump = folder() / "只有操作员表.OvSQL";
        ASSERT_TRUE(pgDump(postgres, operatorsDump, {"--table=sm_opr"}));
        cases.push_back({"pg_dump -t sm_opr of the system's database", "SQL", operatorsDump});
        const std::string other = ownPostgresDatabase("orvex_foreign");
        {
            auto parsed = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
            parsed.setValue("Initial Catalog", "postgres");
            orvex::ado::Connection maintenance(parsed.toString());
            maintenance.open();
            const std::string name = orvex::ado::ConnectionString::parse(other).value("Initial Catalog");
            maintenance.executeRaw("drop database if exists " + name);
            maintenance.executeRaw("create database " + name);
        }
        {
            orvex::ado::Connection db(other);
            db.open();
            db.executeRaw("create table sm_opr (a integer); create table orders (x integer); insert into orders values (1)");
        }
        const fs::path foreignDump = folder() / "别的程序.OvSQL";
        ASSERT_TRUE(pgDump(other, foreignDump));
        orvex::ado::ConnectionPool::instance().clear();
        cases.push_back({"another program's dump with a table named sm_opr", "SQL", foreignDump});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const bool sqlite = std::string(c.type) == "Access";
        const std::string database = sqlite ? connectionString() : postgres;
        session->Register().Console().SetDBType(c.type);
        if (!sqlite) session->Register().Console().SetDBconnStr(database);
        setCompanyValue(database, "不变");
        recorder->clear();
        recorder->answerText(c.file.string());
        dialog.btn_Restore->click();
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_TRUE(messages()[1].starts_with(std::string("还原失败\n请选择本系统完好的备份文件(.") +
                                              (sqlite ? "OvAccess)" : "OvSQL)")))
            << messages()[1];
        EXPECT_NE(messages()[1].find(c.file.string() + "不是本系统完整的备份文件，其中没有本系统每个版本都有的数据表："),
                  std::string::npos)
            << messages()[1];
        for (const char* named : {"sm_parameter", "do_interior_his"})
            EXPECT_NE(messages()[1].find(named), std::string::npos) << messages()[1];
        EXPECT_EQ(messages()[1].find("、sm_opr、"), std::string::npos) << "the table it holds is not named";
        EXPECT_EQ(firstCompanyValue(database), "不变");
        const std::string orders = "select count(*) from " + std::string(sqlite ? "sqlite_master where name" : "information_schema.tables where table_name") + " = 'orders'";
        EXPECT_EQ(sqlite ? sqlite3Answer(orvex::ado::ConnectionString::parse(database).value("Data Source"), orders)
                         : psqlAnswer(database, orders),
                  "0");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

// A backup restores into the database the settings name whatever role owned the database it was
// taken of: one of the test server's role orvex, of which the new owner is no member, and one of a
// role the server no longer has, as on a new server. The restored tables are the new owner's and
// its clients' reader reads them.
TEST_F(DatabaseDialogTest, APostgresBackupRestoresIntoADatabaseOfAnotherOwner) {
    if (!havePostgres() || !PostgresOwner::available()) GTEST_SKIP() << "ORVEX_TEST_PG(_ADMIN) is not set";
    started();
    struct Case {
        const char* behaviour;
        fs::path backup;
    };
    std::vector<Case> cases;
    {
        const std::string ours = ownPostgresDatabase("orvex_safe_src");
        createDatabase(ours);
        setCompanyValue(ours, "备份里的公司");
        cases.push_back({"taken of a database of the role orvex", folder() / "orvex的备份.OvSQL"});
        orvex::client::BackupPostgresDatabase(ours, cases.back().backup.string(), {});
    }
    {
        PostgresOwner gone("orvex_oldsrv");
        createDatabase(gone.connectionString());
        setCompanyValue(gone.connectionString(), "备份里的公司");
        cases.push_back({"taken on a server whose owner role is gone", folder() / "旧服务器的备份.OvSQL"});
        orvex::client::BackupPostgresDatabase(gone.connectionString(), cases.back().backup.string(), {});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        PostgresOwner owner("orvex_newsrv");
        const std::string database = owner.connectionString();
        createDatabase(database);
        session->Register().Console().SetDBType("SQL");
        session->Register().Console().SetDBconnStr(database);
        // A superuser's session on the database, which the owner may not end, is left as it is.
        auto superuser = orvex::ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG_ADMIN"));
        superuser.setValue("Initial Catalog", owner.name());
        orvex::ado::Connection watching(superuser.toString());
        watching.open();
        watching.queryRaw("select 1");
        Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        recorder->clear();
        recorder->answerText(c.backup.string());
        dialog.btn_Restore->click();
        EXPECT_EQ(messages(), (std::vector<std::string>{"系统还原后将不可恢复，是否继续!!", "数据还原已成功，将重新登录"}));
        EXPECT_EQ(watching.queryRaw("select count(*) from sm_parameter")->value(std::size_t{0}).toInt64(), 1);
        watching.close();
        EXPECT_EQ(firstCompanyValue(database), "备份里的公司");
        EXPECT_EQ(psqlAnswer(database, "select count(*) from pg_tables where schemaname = 'public' and tableowner <> '" +
                                           owner.name() + "'"),
                  "0");
        EXPECT_EQ(psqlAnswer(database, "select has_table_privilege('" + owner.name() +
                                           "_reader', 'sm_parameter', 'select')"),
                  "t");
        EXPECT_EQ(orvex::schema::upgradeDatabase(database), std::vector<std::string>{}) << "nothing is left to add";
    }
}

// A backup that fails says so under the failure icon, naming the file chosen (never the hidden
// temporary one), why, and what to do, on both editions.
TEST_F(DatabaseDialogTest, AFailedBackupSaysWhyUnderTheFailureIcon) {
    started();
    std::vector<std::string> types{"Access"};
    if (havePostgres()) {
        const std::string database = ownPostgresDatabase("orvex_safe_fail");
        createDatabase(database);
        session->Register().Console().SetDBconnStr(database);
        types.push_back("SQL");
    }
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        session->Register().Console().SetDBType(type);
        Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        const fs::path missing = folder() / "没有的文件夹";
        const fs::path chosen = missing / ("每日备份." + std::string(type == "SQL" ? "OvSQL" : "OvAccess"));
        recorder->clear();
        recorder->answerText(chosen.string());
        dialog.btn_Backup->click();
        ASSERT_EQ(messages(), std::vector<std::string>{"备份失败，没有保存文件" + chosen.string() + "。\n文件夹" +
                                                       missing.string() + "不存在。请选择一个已有的文件夹。"});
        EXPECT_EQ(recorder->shown().back().kind, ui::DialogKind::mtError);
        EXPECT_FALSE(fs::exists(missing));
    }
}

// A full disk, on a small file system of the test's own, and a read-only one: each backup says the
// disk is full, where and how much is wanted, and leaves no file there; a restore whose copy does
// not fit beside the database says so too and leaves the database as it was.
TEST_F(DatabaseDialogTest, AFullOrReadOnlyDiskIsNamedWithWhereAndHowMuch) {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    if (::geteuid() != 0 || !probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no private mount namespace as root";
    // A database of about 2 MB, most of it in text that compresses little.
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("insert into sm_document (fno, name, content) values ('big', '大文件', '')");
        std::string text;
        for (int i = 0; i < 60000; ++i) text += std::to_string(i * 7919 % 100003) + "x";
        db.execute("update sm_document set content = :H_c where fno = 'big'", {{"H_c", orvex::Variant(text + text + text)}});
    }
    const fs::path big = folder() / "大的备份.OvAccess";
    orvex::client::BackupSqliteDatabase(fs::path(orvex::ado::ConnectionString::parse(connectionString()).value("Data Source")).string(),
                                        big.string(), {});
    const fs::path small = folder() / "小的数据库.db";
    orvex::schema::createDatabase("Provider=SQLite;Data Source=" + small.string());
    std::string postgres;
    if (havePostgres()) {
        postgres = ownPostgresDatabase("orvex_safe_full");
        createDatabase(postgres);
        orvex::ado::Connection db(postgres);
        db.open();
        db.executeRaw("insert into sm_document (fno, name, content) select 'f' || i, '文件' || i, "
                      "(select string_agg(md5(i::text || j::text), '') from generate_series(1, 500) j) "
                      "from generate_series(1, 300) i");
    }
    const fs::path disk = fs::canonical(folder()) / "disk";
    fs::create_directories(disk);
    QProcess child;
    QProcessEnvironment environment = childEnvironment();
    environment.insert(QStringLiteral("ORVEX_TEST_DISK"), QString::fromStdString(disk.string()));
    environment.insert(QStringLiteral("ORVEX_TEST_DB_FILE"),
                       QString::fromStdString(orvex::ado::ConnectionString::parse(connectionString()).value("Data Source")));
    environment.insert(QStringLiteral("ORVEX_TEST_SMALL_DB"), QString::fromStdString(small.string()));
    environment.insert(QStringLiteral("ORVEX_TEST_BIG_BACKUP"), QString::fromStdString(big.string()));
    if (!postgres.empty()) environment.insert(QStringLiteral("ORVEX_TEST_PG_DB"), QString::fromStdString(postgres));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                 QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$1\" --gtest_filter=FullDiskChild.*"),
                 QString::fromStdString(disk.string()), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(300000));
    const std::string said = QString::fromUtf8(child.readAllStandardOutput()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << said;
    const auto section = [&](const std::string& title) {
        const std::size_t at = said.find("=== " + title + "\n");
        if (at == std::string::npos) return std::string("(no section " + title + ")");
        const std::size_t end = said.find("\n=== ", at + 4);
        return said.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const std::string full = "磁盘已满: " + disk.string() + "所在的磁盘(挂载于" + disk.string() + ")只剩";
    std::vector<std::pair<std::string, std::string>> backups{{"sqlite backup", "备份.OvAccess"}};
    if (!postgres.empty()) backups.emplace_back("postgres backup", "备份.OvSQL");
    for (const auto& [title, name] : backups) {
        const std::string text = section(title);
        EXPECT_TRUE(text.find("备份失败，没有保存文件" + (disk / name).string() + "。\n" + full) != std::string::npos) << text;
        EXPECT_NE(text.find("备份文件需要"), std::string::npos) << text;
        EXPECT_EQ(text.substr(0, text.find("详细信息")).find(".tmp"), std::string::npos) << "the file chosen is named: " << text;
    }
    EXPECT_NE(section("sqlite restore").find(full), std::string::npos) << section("sqlite restore");
    EXPECT_NE(section("sqlite restore").find("数据库没有改动"), std::string::npos) << section("sqlite restore");
    const std::string left = section("left");
    EXPECT_EQ(left.find(".tmp"), std::string::npos) << left;
    EXPECT_EQ(left.find("备份."), std::string::npos) << left;
    EXPECT_NE(section("read-only").find("不能在文件夹" + disk.string() + "中写入"), std::string::npos) << section("read-only");
}

// A backup killed on its way leaves its temporary file, and pg_dump dies with it; the next backup
// into the folder removes the file. A restore of an SQLite database killed on its way does the
// same beside the database (see ASecondRestoreWhileOneIsUnderWayIsRefusedSayingSo).
TEST_F(DatabaseDialogTest, AKilledBackupsTemporaryFileIsRemovedByTheNextBackup) {
    started();
    std::vector<std::pair<std::string, std::string>> cases{{"Access", connectionString()}};
    if (havePostgres()) {
        cases.emplace_back("SQL", ownPostgresDatabase("orvex_safe_killed_backup"));
        createDatabase(cases.back().second);
    }
    for (const auto& [type, database] : cases) {
        SCOPED_TRACE(type);
        const bool sqlite = type == "Access";
        const std::string extension = sqlite ? ".OvAccess" : ".OvSQL";
        const fs::path killed = folder() / ("被打断的备份" + extension);
        QProcess child;
        const std::string file = orvex::ado::ConnectionString::parse(database).value("Data Source");
        const std::string said = restoreInAChild(child, killed, sqlite ? file : database, 1, true);
        ASSERT_NE(said.find("stopped\n"), std::string::npos) << said;
        const fs::path temporary =
            folder() / ("." + killed.filename().string() + ".backup-" + std::to_string(child.processId()) + ".tmp");
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_TRUE(fs::exists(temporary)) << temporary;
        for (int waited = 0; waited < 600 && !processesNaming(temporary.string()).empty(); ++waited) QThread::msleep(50);
        EXPECT_TRUE(processesNaming(temporary.string()).empty()) << "pg_dump outlived the program that started it";

        session->Register().Console().SetDBType(type);
        if (!sqlite) session->Register().Console().SetDBconnStr(database);
        Tfrm_dbsafe dialog(session->Register(), session->GlobalParams());
        dialog.InitDialog();
        const fs::path next = folder() / ("下一个备份" + extension);
        recorder->clear();
        recorder->answerText(next.string());
        dialog.btn_Backup->click();
        ASSERT_EQ(messages(), std::vector<std::string>{"备份完成,文件已经保存为" + next.string()});
        EXPECT_FALSE(fs::exists(temporary)) << temporary;
        EXPECT_FALSE(fs::exists(killed));
    }
}

// The next start on a single-user database whose structure is not the one its record of the
// version says (a column and an index of this version missing, as a restore or an upgrade stopped
// by an older program left them) says so, under the failure icon, and lets the administrator in
// to restore a backup.
TEST_F(DatabaseDialogTest, TheNextStartOnAStructureThatIsNotItsVersionsSaysSo) {
    {
        orvex::ado::Connection db(connectionString());
        db.open();
        db.executeRaw("alter table do_interior_catalog drop column ftimes");
    }
    orvex::ado::ConnectionPool::instance().clear();
    int dialogs = 0;
    whenModal<Tfrm_login>([&](Tfrm_login* dialog) {
        ++dialogs;
        dialog->SetLoginName("admin");
        dialog->edt_password->setText(QString::fromUtf8(kAdminPassword));
        dialog->btn_Ok->click();
    });
    // The administrator still gets in, to restore a backup as the message asks.
    EXPECT_NE(StartUp(newSession()), nullptr);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("的结构与它记录的版本不符: 它记录的是这个版本(" + orvex::schema::schemaVersion() +
                                 ")的结构, 却没有字段do_interior_catalog.ftimes。"),
              std::string::npos)
        << messages()[0];
    EXPECT_EQ(recorder->shown().front().flags & ui::MB_ICONMASK, ui::MB_ICONERROR);
    EXPECT_EQ(dialogs, 1);
}
