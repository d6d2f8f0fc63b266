#include "client/dbadmin/postgres_backup.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "client/dbadmin/backup_folder.h"
#include "client/dbadmin/backup_tables.h"
#include "client/dbadmin/restore_script.h"
#include "client/dbadmin/tool_process.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

// A libpq connection text's value: quoted, with quotes and backslashes escaped.
std::string connectionTextValue(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// About what a backup of the database takes: its size in the server (a backup in pg_dump's
// compressed format takes less); 0 when the server does not say.
std::uint64_t databaseBytes(const std::string& connectionString) {
    try {
        ado::Connection database(connectionString);
        database.open();
        return static_cast<std::uint64_t>(
            database.queryRaw("select pg_database_size(current_database())")->value(std::size_t{0}).toInt64());
    } catch (const std::exception&) {
        return 0;
    }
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
    const BackupFolder folder(backupFile);
    const fs::path& temporary = folder.temporary();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    try {
        PostgresToolTarget tool = postgresToolTarget(connectionString);
        std::vector<std::string> arguments = {"--format=custom", "--file=" + temporary.string()};
        arguments.insert(arguments.end(), tool.arguments.begin(), tool.arguments.end());
        const ToolResult dump = runTool("pg_dump", arguments, tool.password, wait);
        if (dump.exitCode != 0) throw DatabaseAdminError(toolFailureText("pg_dump", dump));
        const ToolResult list = runTool("pg_restore", {"--list", temporary.string()}, "", wait);
        if (list.exitCode != 0) throw DatabaseAdminError(toolFailureText("pg_restore", list));
        fs::rename(temporary, backupFile);
    } catch (const fs::filesystem_error& e) {
        fs::remove(temporary, ignored);
        folder.fail(e.code().message(), databaseBytes(connectionString));
    } catch (const DatabaseAdminError& e) {
        fs::remove(temporary, ignored);
        folder.fail(e.what(), databaseBytes(connectionString));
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
    if (list.exitCode != 0) throw BackupFileError(backupFile + "不是有效的备份文件：" + toolFailureText("pg_restore", list));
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
    RequireSystemTables(backupFile, tables);
    return tables;
}

// The lock a restore holds on the database for its whole transaction: one restore at a time per
// database, whichever desk or program runs it. The database lets it go however the restore ends.
constexpr const char* kRestoreLock = "select pg_try_advisory_xact_lock(hashtext('orvex restore'))";

// Ends every other session of the database, so that nothing holds a table the restore drops. A
// running host keeps idle sessions of the clients' reader in its pool: the owner may end them as
// a member of that role, which it is made here should the database predate that.
void endOtherSessions(ado::Connection& database, const ado::ConnectionString& parsed, const std::string& name) {
    try {
        ado::ConnectionString maintenance = parsed;
        maintenance.setValue("Initial Catalog", "postgres");
        maintenance.remove("Database");
        schema::prepareReaderRole(maintenance.toString());
        // The sessions of clients whose role the user acts for (its own, its reader's seats and
        // administrator's): a superuser's session and the server's own workers (autovacuum, which
        // gives way to the restore's locks by itself) are not the user's to end.
        database.queryRaw("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = "
                          "current_database() and pid <> pg_backend_pid() and backend_type = 'client backend' and "
                          "usesysid is not null and pg_has_role(current_user, usesysid, 'usage') and not exists "
                          "(select 1 from pg_roles r where r.oid = usesysid and r.rolsuper)");
    } catch (const std::exception& e) {
        throw DatabaseAdminError("无法断开其他程序与数据库" + name +
                                 "的连接，数据库没有改动。请确认PostgreSQL服务器正在运行，且数据库用户" + parsed.user() +
                                 "有结束这些连接的权限。\n\n详细信息: " + e.what());
    }
    // Our own idle sessions were among them.
    ado::ConnectionPool::instance().clear();
}

// Runs pg_restore's script of the backup on the restore's session: the tables of the backup
// dropped and made again with its rows, in the caller's transaction.
void loadBackup(ado::Connection& database, const std::string& backupFile, std::size_t tables, const WaitHook& wait,
                const CopyProgress& progress) {
    // The objects become the restoring user's, whoever owned them where the backup was taken (a
    // role another server may not have); the rights the installation gives are set again by the
    // upgrade below, not taken from the backup.
    ToolLines script("pg_restore",
                     {"--clean", "--if-exists", "--no-owner", "--no-privileges", "--file=-", fs::absolute(backupFile).string()},
                     "", wait);
    try {
        RunRestoreScript(database, [&](std::string& line) { return script.next(line); },
                         [&](int copied) {
                             if (progress) progress(copied, static_cast<long long>(tables) + 1);
                         });
    } catch (const std::exception& e) {
        // A script cut short by the tool's own failure (a damaged file) is told by the tool's words.
        const ToolResult ended = script.finish();
        if (ended.exitCode != 0) throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
        if (dynamic_cast<const BackupFileError*>(&e) != nullptr) throw;
        throw DatabaseAdminError("PostgreSQL没有接受备份中的数据，数据库保持还原前的内容。\n\n详细信息: " + std::string(e.what()));
    }
    const ToolResult ended = script.finish();
    if (ended.exitCode != 0) throw BackupFileError(backupFile + "不能完整读出：" + toolFailureText("pg_restore", ended));
    // The script leaves the session without a search path, which the upgrade reads its tables by.
    database.executeRaw("reset search_path");
}

// The schema brought to this version in the same transaction (a backup of an older version lacks
// the tables and columns added since, and gives its reader rights no longer decided), and the
// system's tables the backup did not hold emptied, as --clean left them with the rows they had
// before the restore; the product's lists then as it declares them, whatever the backup held.
void upgradeRestored(ado::Connection& database, const std::set<std::string>& restored) {
    try {
        schema::upgradeInTransaction(database);
        for (const std::string& table : schema::systemTableNames())
            if (!restored.contains(table)) database.executeRaw("delete from " + table);
        schema::installFixedLists(database);
    } catch (const std::exception& e) {
        throw DatabaseAdminError("备份中的数据不能升级到这个版本，数据库保持还原前的内容。\n\n详细信息: " + std::string(e.what()));
    }
}

}  // namespace

void CheckPostgresBackup(const std::string& backupFile, const WaitHook& wait) { tablesOfBackup(backupFile, wait); }

void RestorePostgresDatabase(const std::string& connectionString, const std::string& backupFile, const WaitHook& wait,
                             const CopyProgress& progress) {
    const std::set<std::string> restored = tablesOfBackup(backupFile, wait);
    const ado::ConnectionString parsed = ado::ConnectionString::parse(connectionString);
    const std::string name = ado::postgresLogin(parsed).database;
    const long long steps = static_cast<long long>(restored.size()) + 1;
    ado::ConnectionPool::instance().clear();
    // One transaction on one session of our own: the backup's tables, the schema's upgrade and the
    // emptying of the tables it lacks stand or fall together. Should this program die on the way,
    // the server rolls it all back as the session ends, and the database is as it was.
    ado::Connection database(connectionString);
    // The session runs the backup's script, which sets its own settings: it serves nobody again,
    // whatever becomes of the restore.
    struct Discard {
        ado::Connection& database;
        ~Discard() {
            database.close();
            ado::ConnectionPool::instance().clear();
        }
    } discard{database};
    bool locked = false;
    try {
        database.open();
        database.beginTrans();
        locked = database.queryRaw(kRestoreLock)->value(std::size_t{0}).toBool();
    } catch (const ado::AdoError& e) {
        throw DatabaseAdminError("无法连接数据库" + name + "，数据库没有改动。\n\n详细信息: " + e.what());
    }
    // Before any other session is ended: the restore under way keeps its own.
    if (!locked)
        throw RestoreUnderWayError("数据库" + name + "正在由另一个数据还原使用。这次还原没有进行，数据库没有改动；"
                                   "请等那个还原结束后，再看是否还需要还原。");
    endOtherSessions(database, parsed, name);
    if (progress) progress(0, steps);
    loadBackup(database, backupFile, restored.size(), wait, progress);
    upgradeRestored(database, restored);
    if (progress) progress(steps, steps);
    try {
        database.commitTrans();
    } catch (const ado::AdoError& e) {
        // The commit was sent: whether the database took it is not known here.
        throw DatabaseAdminError("还原的最后一步（提交）没有得到数据库的确认：数据库可能已是备份的内容，也可能保持还原前的内容。"
                                 "请重新登录查看数据，必要时再还原一次。\n\n详细信息: " + std::string(e.what()));
    }
}

}  // namespace orvex::client
