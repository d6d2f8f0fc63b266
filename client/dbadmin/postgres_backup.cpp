#include "client/dbadmin/postgres_backup.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

struct ToolResult {
    int exitCode = 0;
    std::string output;
    std::string errors;
};

// A libpq connection text's value: quoted, with quotes and backslashes escaped.
std::string connectionTextValue(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& password,
                   const WaitHook& wait) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (password.empty())
        environment.remove(QStringLiteral("PGPASSWORD"));
    else
        environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(password));
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
    process.start();
    if (!process.waitForStarted(30000))
        throw DatabaseAdminError("无法运行" + program + "：" + process.errorString().toStdString());
    // The wait hook runs the event loop, which may take the process's end first; waitForFinished
    // then answers false for good, so the loop also asks whether it is still running.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50))
        if (wait) wait();
    ToolResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

std::string failureText(const std::string& program, const ToolResult& result) {
    std::string text = result.errors.empty() ? result.output : result.errors;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return program + "失败：" + (text.empty() ? "退出码" + std::to_string(result.exitCode) : text);
}

}  // namespace

PostgresToolTarget postgresToolTarget(const std::string& connectionString) {
    const ado::PostgresLogin login = ado::postgresLogin(ado::ConnectionString::parse(connectionString));
    PostgresToolTarget target;
    target.arguments = {"--no-password", "--host=" + login.host};
    if (!login.port.empty()) target.arguments.push_back("--port=" + login.port);
    if (!login.user.empty()) target.arguments.push_back("--username=" + login.user);
    target.arguments.push_back("--dbname=dbname=" + connectionTextValue(login.database));
    target.password = login.password;
    return target;
}

void BackupPostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait) {
    const fs::path target(backupFile);
    const fs::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".backup-" + std::to_string(::getpid()) + ".tmp");
    std::error_code ignored;
    fs::remove(temporary, ignored);
    try {
        PostgresToolTarget tool = postgresToolTarget(connectionString);
        std::vector<std::string> arguments = {"--format=custom", "--file=" + temporary.string()};
        arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
        const ToolResult dump = runTool("pg_dump", arguments, tool.password, wait);
        if (dump.exitCode != 0) throw DatabaseAdminError(failureText("pg_dump", dump));
        const ToolResult list = runTool("pg_restore", {"--list", temporary.string()}, "", wait);
        if (list.exitCode != 0) throw DatabaseAdminError(failureText("pg_restore", list));
        fs::rename(temporary, target);
    } catch (const fs::filesystem_error& e) {
        fs::remove(temporary, ignored);
        throw DatabaseAdminError("无法保存备份文件" + backupFile + "：" + e.code().message());
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
}

namespace {

// The tables the backup holds; throws BackupFileError for a file that is no backup of this system.
std::set<std::string> tablesOfBackup(const std::string& backupFile, const WaitHook& wait) {
    // Absolute, so that no file name is read as an option.
    const ToolResult list = runTool("pg_restore", {"--list", fs::absolute(backupFile).string()}, "", wait);
    if (list.exitCode != 0) throw BackupFileError(backupFile + "不是有效的备份文件：" + failureText("pg_restore", list));
    // Each table's entry reads "<id>; <oid> <oid> TABLE <schema> <name> <owner>".
    std::set<std::string> tables;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(";")) continue;
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) parts.push_back(word);
        if (parts.size() >= 6 && parts[3] == "TABLE" && parts[4] != "DATA") tables.insert(parts[5]);
    }
    if (!tables.contains(kOperatorsTable))
        throw BackupFileError(backupFile + "不是本系统的备份文件（缺少数据表" + kOperatorsTable + "）");
    return tables;
}

// After pg_restore: the schema brought to this version (a backup of an older version lacks the
// tables and columns added since), and the system's tables the backup did not hold emptied, as
// --clean left them with the rows they had before the restore; the product's lists then as it
// declares them, whatever the backup held of them.
void upgradeRestored(const std::string& connectionString, const std::set<std::string>& restored) {
    schema::upgradeDatabase(connectionString);
    ado::Connection database(connectionString);
    database.open();
    database.beginTrans();
    try {
        for (const std::string& table : schema::systemTableNames())
            if (!restored.contains(table)) database.executeRaw("delete from " + table);
        schema::installFixedLists(database);
        database.commitTrans();
    } catch (...) {
        database.rollbackTrans();
        throw;
    }
}

}  // namespace

void CheckPostgresBackup(const std::string& backupFile, const WaitHook& wait) { tablesOfBackup(backupFile, wait); }

void RestorePostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait) {
    const std::set<std::string> restored = tablesOfBackup(backupFile, wait);
    const ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    const std::string database = ado::postgresLogin(parsed).database;
    // Our own idle sessions go first; then everyone else's on the database end, so nothing holds
    // a table the restore drops. A running host keeps idle sessions of the clients' reader in its
    // pool: the owner may end them as a member of that role, which it is made here should the
    // database predate that.
    ado::ConnectionPool::instance().clear();
    try {
        ado::ConnectionString maintenance = parsed;
        maintenance.setValue("Initial Catalog", "postgres");
        maintenance.remove("Database");
        schema::prepareReaderRole(maintenance.toString());
        ado::Connection server(maintenance.toString());
        server.open();
        server.query("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = :H_db and pid <> pg_backend_pid()",
                     {{"H_db", Variant(database)}});
        server.close();
    } catch (const std::exception& e) {
        ado::ConnectionPool::instance().clear();
        throw DatabaseAdminError("无法断开其他程序与数据库" + database +
                                 "的连接，数据库没有改动。请确认PostgreSQL服务器正在运行，且数据库用户" + parsed.user() +
                                 "有结束这些连接的权限。\n\n详细信息: " + e.what());
    }
    ado::ConnectionPool::instance().clear();
    PostgresToolTarget tool = postgresToolTarget(connectionString);
    std::vector<std::string> arguments = {"--clean", "--if-exists", "--single-transaction"};
    arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
    arguments.push_back(fs::absolute(backupFile).string());
    const ToolResult restore = runTool("pg_restore", arguments, tool.password, wait);
    if (restore.exitCode != 0)
        throw DatabaseAdminError("PostgreSQL没有接受备份中的数据，数据库保持还原前的内容。\n\n详细信息: " +
                                 failureText("pg_restore", restore));
    // A backup of an older database may lack tables and columns, and hand its reader rights that
    // are no longer decided: the upgrade adds the one and sets the other.
    try {
        upgradeRestored(connectionString, restored);
    } catch (const std::exception& e) {
        throw DatabaseAdminError("数据已经还原，但数据库没能升级到这个版本，客户查询所用的只读用户也可能没有设置好，"
                                 "请在服务器上重新运行orvex-install --database。\n\n详细信息: " +
                                 std::string(e.what()));
    }
}

}  // namespace orvex::client
