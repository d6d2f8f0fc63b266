// A single-user installation as users make it, by the package's own setup, then used through the
// servers until every table holds rows, moves into PostgreSQL through the upgrade dialog's own two
// calls: every table of the file is one this version declares, and psql reads back every row of
// every carried table as sqlite3 reads it in the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>

#include "client/dbadmin/database_upgrade.h"
#include "client/dbadmin/postgres_backup.h"
#include "client/desktop/ovdesktop.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/ui_service.h"
#include "schema/database_schema.h"
#include "tests/shared/registry_fixture.h"
#include "tlb/tessaly_tlb.h"

namespace fs = std::filesystem;

namespace {

// Every row the tool prints, fields parted by \x1f and rows by \x1e, so that texts holding line
// breaks and tabs are read back whole.
std::string toolRows(const QString& program, const QStringList& arguments, const std::string& password = {}) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.empty()) environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(password));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(180000)) return "(" + program.toStdString() + " did not finish)";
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

// The lines sqlite3 prints, one value a line.
std::vector<std::string> sqlite3Lines(const fs::path& file, const std::string& sql) {
    std::vector<std::string> lines;
    const std::string rows = sqlite3Rows(file, sql);
    std::size_t at = 0;
    while (!rows.empty() && at <= rows.size()) {
        const std::size_t end = std::min(rows.find('\x1e', at), rows.size());
        lines.push_back(rows.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// An SQL literal as wide as a column of the type: Chinese, a quote mark, a tab; a long text with
// line breaks in a text column; a number in any other.
std::string valueFor(const std::string& table, const std::string& type, int serial) {
    std::string text;
    if (type == "text") {
        for (int line = 0; line < 500; ++line) text += "第" + std::to_string(line) + "行\t''引号'' \"双\"\r\n";
        return "'" + text + "'";
    }
    const auto open = type.find('(');
    if (type.starts_with("varchar") || type.starts_with("char")) {
        const std::size_t width = open == std::string::npos ? 10 : std::stoul(type.substr(open + 1));
        std::vector<std::string> characters{"表", "''", "\t"};
        for (char c : table) characters.emplace_back(1, c);
        while (characters.size() < width) characters.emplace_back("档");
        characters.resize(width);
        for (const std::string& character : characters) text += character;
        return "'" + text + "'";
    }
    return std::to_string(7000 + serial);
}

bool declared(const std::string& table, bool* carried) {
    for (const auto& known : orvex::schema::tablesOfThisVersion())
        if (known.name == table) {
            *carried = known.carried;
            return true;
        }
    return false;
}

}  // namespace

class PackageUpgradeTest : public TempRegistry {
protected:
    void SetUp() override {
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        TempRegistry::SetUp();
        for (const char* name : {"HOME", "TMPDIR", "ORVEX_HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        setenv("HOME", (folder() / "home").c_str(), 1);
        setenv("TMPDIR", folder().c_str(), 1);
        setenv("ORVEX_HOME", (folder() / "home/orvex").c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"}) unsetenv(name);
        fs::create_directories(folder() / "home");
        recorder_ = std::make_shared<orvex::ui::RecordingUiService>();
        previous_ = orvex::ui::installUiService(recorder_);
        auto parsed = orvex::ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_pkgupg" + std::to_string(::getpid()));
        target_ = parsed.toString();
    }
    void TearDown() override {
        if (!previous_) return;
        session_.reset();
        orvex::ui::installUiService(previous_);
        orvex::ado::ConnectionPool::instance().clear();
        auto parsed = orvex::ado::ConnectionString::parse(target_);
        const std::string name = parsed.value("Initial Catalog");
        parsed.setValue("Initial Catalog", "postgres");
        try {
            orvex::ado::Connection admin(parsed.toString());
            admin.open();
            admin.executeRaw("drop database if exists " + name + " with (force)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        TempRegistry::TearDown();
    }

    fs::path installation() const { return folder() / "安装 R&D"; }
    fs::path databaseFile() const { return installation() / "Console/orvex.db"; }

    // The package's setup without pages, single-user edition; the first password it printed.
    std::string installSingleUser() {
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QString(ORVEX_PACKAGE_DIR) + "/setup",
                    {"--unattended", "--edition", "Single", "--target", QString::fromStdString(installation().string())});
        EXPECT_TRUE(setup.waitForFinished(300000));
        const std::string output = setup.readAll().toStdString();
        EXPECT_EQ(setup.exitCode(), 0) << output;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(output, match, std::regex("初始密码: ([A-Za-z0-9]+)"))) << output;
        return match.size() > 1 ? match[1].str() : "";
    }

    // The installed desktop's session of the super user, logged in without the dialog, through the
    // installed server library in this process.
    TOvDeskTop& logIn(const std::string& password) {
        session_ = std::make_unique<TOvDeskTop>(installation() / "bin");
        TOvDeskTop& desk = *session_;
        EXPECT_TRUE(desk.LoadStartupSettings());
        desk.Register().Desktop().SetLoginName("admin");
        desk.SetPasswordText(desk.Mystery().ScramblePassword(password));
        EXPECT_TRUE(desk.ConnectServer());
        EXPECT_TRUE(desk.LoadSystemInfo());
        EXPECT_TRUE(desk.LoginOperator());
        return desk;
    }

    // The super user's own command through the installed server; the server's refusal, "" when done.
    std::string command(const std::string& sql) {
        orvex::com::ComPtr<Ism_sql> server;
        EXPECT_EQ(orvex::com::CreateRemote(CLASS_CoTessaly, "").query(server), orvex::com::S_OK);
        if (!server) return "no server";
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        orvex::Variant rstrs;
        EXPECT_EQ(server->Dbaccess(session_->GlobalParams().GetData(), sql, rstno, rststr, rstrs, result), orvex::com::S_OK);
        return result == 1 ? std::string() : rststr.empty() ? "refused" : rststr;
    }

    std::unique_ptr<TOvDeskTop> session_;
    std::string target_;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
    std::shared_ptr<orvex::ui::RecordingUiService> recorder_;
    std::shared_ptr<orvex::ui::UiService> previous_;
};

TEST_F(PackageUpgradeTest, AnInstallationSetupMadeAndUsedMovesEveryRowOfEveryTable) {
    const std::string password = installSingleUser();
    ASSERT_FALSE(password.empty());
    ASSERT_TRUE(fs::exists(databaseFile()));
    logIn(password);
    // Every table the login left empty gets a row through the super user's command, each text as
    // wide as its column.
    const std::vector<std::string> tables =
        sqlite3Lines(databaseFile(), "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by rowid");
    ASSERT_FALSE(tables.empty());
    for (const std::string& table : tables) {
        if (sqlite3Rows(databaseFile(), "select count(*) from \"" + table + "\"") != "0") continue;
        const std::vector<std::string> columns =
            sqlite3Lines(databaseFile(), "select name || '\x1f' || lower(type) from pragma_table_info('" + table + "') where name <> 'rid'");
        std::string names, values;
        int serial = 0;
        for (const std::string& column : columns) {
            const std::size_t cut = column.find('\x1f');
            names += (names.empty() ? "" : ",") + column.substr(0, cut);
            values += (values.empty() ? "" : ",") + valueFor(table, column.substr(cut + 1), serial++);
        }
        EXPECT_EQ(command("insert into " + table + "(" + names + ") values(" + values + ")"), "") << table;
    }
    // The desk goes without logging out, as a desk still at work would: its session stays stored.
    session_->GlobalParams().SetParam("Session", orvex::Variant(std::string()));
    session_.reset();
    orvex::ado::ConnectionPool::instance().clear();
    for (const std::string& table : tables) {
        EXPECT_NE(sqlite3Rows(databaseFile(), "select count(*) from \"" + table + "\""), "0") << table << " holds no row";
        bool carried = false;
        EXPECT_TRUE(declared(table, &carried))
            << table << " is a table of the installation that this version neither copies nor names as not copied";
    }

    // The dialog's own two calls.
    const std::string source = "Provider=SQLite;Data Source=" + databaseFile().string();
    try {
        orvex::client::PrepareUpgradeDatabase(target_);
        orvex::client::CopyDatabaseTables(source, target_, {}, {});
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    orvex::ado::ConnectionPool::instance().clear();
    for (const std::string& table : tables) {
        bool carried = false;
        if (!declared(table, &carried)) continue;
        if (!carried) {
            // The target records its own version of the schema: this one.
            if (table == orvex::schema::kSchemaVersionTable) {
                EXPECT_EQ(psqlRows(target_, "select version from " + table), orvex::schema::schemaVersion());
            }
            continue;
        }
        const std::vector<std::string> columns =
            sqlite3Lines(databaseFile(), "select name from pragma_table_info('" + table + "') order by cid");
        std::string list;
        for (const std::string& column : columns) list += (list.empty() ? "" : ",") + column;
        const std::string select = "select " + list + " from " + table + " order by " + columns.front();
        const std::string rows = sqlite3Rows(databaseFile(), select);
        EXPECT_FALSE(rows.empty()) << table;
        EXPECT_EQ(psqlRows(target_, select), rows) << table;
    }
    EXPECT_EQ(psqlRows(target_, "select count(*) from sm_product_version"), "1");
}
