#include "client/dbadmin/sqlite_backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "client/dbadmin/backup_folder.h"
#include "client/dbadmin/backup_tables.h"
#include "client/dbadmin/run_lock.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"

namespace orvex::client {
namespace {

namespace fs = std::filesystem;

// How long a copy waits for a database that another connection holds locked.
constexpr std::chrono::seconds kBusyLimit{30};
// Pages per backup step: small enough for the bar to move, large enough to cost nothing.
constexpr int kPagesPerStep = 64;

class Database {
public:
    // `shown`: the name the user knows the file by (a temporary copy is told as the file it
    // stands for).
    Database(const std::string& file, int flags, const std::string& shown = {}) {
        const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw DatabaseAdminError("无法打开数据库文件" + (shown.empty() ? file : shown) + "：" + message);
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* get() const { return db_; }
    std::string error() const { return sqlite3_errmsg(db_); }

    // The first column of each row of the statement, as text.
    std::vector<std::string> column(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) throw DatabaseAdminError(error());
        std::vector<std::string> values;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) throw DatabaseAdminError(error());
        return values;
    }
    void run(const char* sql) const {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DatabaseAdminError(error());
    }

private:
    sqlite3* db_ = nullptr;
};

// Runs `insert` once per row `select` gives on `from`, each value bound as it was read.
void copyTable(const Database& from, const Database& to, const std::string& select, const std::string& insert) {
    sqlite3_stmt* reading = nullptr;
    sqlite3_stmt* writing = nullptr;
    const auto finish = [&] {
        sqlite3_finalize(reading);
        sqlite3_finalize(writing);
    };
    if (sqlite3_prepare_v2(from.get(), select.c_str(), -1, &reading, nullptr) != SQLITE_OK) {
        finish();
        throw DatabaseAdminError("读取备份中的数据失败：" + from.error());
    }
    if (sqlite3_prepare_v2(to.get(), insert.c_str(), -1, &writing, nullptr) != SQLITE_OK) {
        finish();
        throw DatabaseAdminError("复制数据失败：" + to.error());
    }
    int rc;
    while ((rc = sqlite3_step(reading)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(reading); ++i) sqlite3_bind_value(writing, i + 1, sqlite3_column_value(reading, i));
        if (sqlite3_step(writing) != SQLITE_DONE) {
            const std::string message = to.error();
            finish();
            throw DatabaseAdminError("复制数据失败：" + message);
        }
        sqlite3_reset(writing);
    }
    if (rc != SQLITE_DONE) {
        const std::string message = from.error();
        finish();
        throw DatabaseAdminError("读取备份中的数据失败：" + message);
    }
    finish();
}

// Copies every page of `from` into `to` in one write transaction of `to`.
void copyPages(const Database& from, const Database& to, const CopyProgress& progress) {
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) throw DatabaseAdminError(to.error());
    const auto started = std::chrono::steady_clock::now();
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(backup);
        if (progress) progress(total - sqlite3_backup_remaining(backup), total);
        if (rc == SQLITE_OK) continue;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() - started < kBusyLimit) {
            sqlite3_sleep(20);
            continue;
        }
        break;
    }
    // finish rolls the destination back unless every page arrived.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(to.get());
        throw DatabaseAdminError(std::string("复制数据失败：") +
                                 (code != SQLITE_OK ? to.error() : std::string(sqlite3_errstr(rc))));
    }
}

void removeDatabaseFiles(const fs::path& file) {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(file.string() + suffix, ignored);
}

// A name beside `near` that no other copy uses at the same time.
fs::path temporaryBeside(const fs::path& near, std::string_view tag) {
    return near.parent_path() / ("." + near.filename().string() + "." + std::string(tag) + "-" +
                                 std::to_string(::getpid()) + ".tmp");
}

// What a copy of the database takes on the disk: its file and what its log holds.
std::uint64_t databaseBytes(const std::string& file) {
    std::uint64_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code error;
        const auto size = fs::file_size(file + suffix, error);
        if (!error) bytes += size;
    }
    return bytes;
}

// Makes sure the file's bytes are on the disk before it takes the final name.
void syncFile(const fs::path& file) {
    if (FILE* handle = std::fopen(file.c_str(), "rb")) {
        ::fsync(fileno(handle));
        std::fclose(handle);
    }
}

// Which tables a checked file must hold besides being intact: none (a backup just taken of the
// live database), those of every version (a backup to restore from, before its upgrade), every
// one of the system (the same file after its upgrade).
enum class Held { Nothing, TablesOfEveryVersion, EveryTable };

void checkDatabase(const Database& db, const std::string& name, Held held) {
    std::vector<std::string> check;
    try {
        check = db.column("pragma quick_check");
    } catch (const DatabaseAdminError&) {
        throw DatabaseAdminError(name + "不是有效的备份文件");
    }
    if (check.size() != 1 || check[0] != "ok") throw DatabaseAdminError(name + "已经损坏，不是有效的备份文件");
    if (held == Held::Nothing) return;
    const std::vector<std::string> tables =
        db.column("select lower(name) from sqlite_master where type='table' and name not like 'sqlite_%'");
    const std::set<std::string> found(tables.begin(), tables.end());
    if (held == Held::TablesOfEveryVersion) return RequireSystemTables(name, found);
    for (const std::string& table : schema::systemTableNames())
        if (!found.contains(table)) throw DatabaseAdminError(name + "不是本系统的备份文件（缺少数据表" + table + "）");
}

// Brings the copy of a backup to this version's schema (a backup of an older version lacks the
// tables and columns added since), so the database the restore leaves is one this version uses.
void upgradeCopy(const fs::path& copy, const std::string& name) {
    ado::ConnectionString connection;
    connection.setValue("Provider", "SQLite");
    connection.setValue("Data Source", copy.string());
    const struct Discard {
        std::string connection;
        ~Discard() { ado::ConnectionPool::instance().discardIdle(connection); }
    } discard{connection.toString()};
    try {
        schema::upgradeDatabase(connection.toString());
    } catch (const ado::AdoError& e) {
        throw DatabaseAdminError(name + "不能升级到这个版本：" + e.what());
    } catch (const schema::SchemaError& e) {
        throw DatabaseAdminError(name + "不能升级到这个版本：" + e.what());
    }
}


// Refuses a backup holding anything but the system's tables and indexes (a trigger, a view,
// another table), a column the system's table lacks, or made by a newer version of the product.
void requireOnlySystemContents(const Database& db, const std::string& name) {
    const schema::SystemObjects& objects = schema::systemObjects();
    std::vector<std::string> foreign;
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "select type, lower(name), lower(tbl_name) from sqlite_master", -1, &statement, nullptr) != SQLITE_OK)
        throw DatabaseAdminError(name + "不是有效的备份文件：" + db.error());
    const auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(statement, column);
        return std::string(value ? reinterpret_cast<const char*>(value) : "");
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string type = text(0), object = text(1), table = text(2);
        const bool ownTable = objects.columns.contains(table);
        bool known = false;
        if (type == "table") known = ownTable || object == "sqlite_sequence" || object == "sqlite_stat1";
        else if (type == "index") known = ownTable && (objects.indexes.contains(object) || object.starts_with("sqlite_autoindex_"));
        if (!known) foreign.push_back(type + " " + object);
        else if (type == "table" && ownTable) tables.push_back(object);
    }
    sqlite3_finalize(statement);
    // The version first: a newer version's backup holds tables and columns this one does not
    // know, and is told as what it is.
    std::string version;
    if (std::find(tables.begin(), tables.end(), "sm_product_version") != tables.end()) {
        RequireSystemColumns(name, "sm_product_version",
                             db.column("select lower(name) from pragma_table_info('sm_product_version')"));
        for (std::string& recorded : db.column("select version from sm_product_version where id=1")) version = recorded;
    }
    RequireNotNewerVersion(name, version);
    RefuseForeignObjects(name, foreign);
    for (const std::string& table : tables)
        RequireSystemColumns(name, table, db.column(("select lower(name) from pragma_table_info('" + table + "')").c_str()));
}

// A new database of this version, made by the schema's own scripts, for the backup's rows.
void makeDatabase(const fs::path& file, const std::string& name) {
    ado::ConnectionString connection;
    connection.setValue("Provider", "SQLite");
    connection.setValue("Data Source", file.string());
    // The copy is removed once the restore ends: no pooled session may keep it open (and its
    // disk busy) after that.
    const struct Discard {
        std::string connection;
        ~Discard() { ado::ConnectionPool::instance().discardIdle(connection); }
    } discard{connection.toString()};
    try {
        schema::createDatabase(connection.toString());
    } catch (const std::exception& e) {
        throw DatabaseAdminError("无法为" + name + "的数据建立新的数据库：" + e.what());
    }
}

// A name as a statement writes it.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Copies the rows of the system's tables from the backup into the new database, value for value,
// in one transaction; the backup's own definitions are never used (its tables are read, nothing
// of it runs). Progress counts tables.
void copyRows(const Database& backup, const Database& copy, const std::string& name, const CopyProgress& progress) {
    const auto& bookkeeping = schema::bookkeepingTableNames();
    std::vector<std::string> tables;
    for (const std::string& table : schema::systemTableNames())
        if (!backup.column(("select name from sqlite_master where type='table' and lower(name)='" + table + "'").c_str()).empty())
            tables.push_back(table);
    copy.run("begin");
    try {
        long long done = 0;
        for (const std::string& table : tables) {
            if (std::find(bookkeeping.begin(), bookkeeping.end(), table) != bookkeeping.end()) continue;
            const std::vector<std::string> columns =
                backup.column(("select name from pragma_table_info('" + table + "')").c_str());
            std::string list, marks;
            for (const std::string& column : columns) {
                list += (list.empty() ? "" : ", ") + quotedName(column);
                marks += marks.empty() ? "?" : ", ?";
            }
            copyTable(backup, copy, "select " + list + " from " + quotedName(table),
                      "insert into " + quotedName(table) + " (" + list + ") values (" + marks + ")");
            if (progress) progress(++done, static_cast<long long>(tables.size()));
        }
        // The next rid of each table as the backup would have given it, never below its rows'.
        if (!backup.column("select name from sqlite_master where name='sqlite_sequence'").empty())
            for (const std::string& table : tables)
                for (const std::string& seq : backup.column(("select seq from sqlite_sequence where lower(name)='" + table + "'").c_str()))
                    copy.run(("update sqlite_sequence set seq=max(seq, " + std::to_string(std::atoll(seq.c_str())) +
                              ") where name='" + table + "'").c_str());
        copy.run("commit");
    } catch (...) {
        sqlite3_exec(copy.get(), "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    (void)name;
}

// The product's version the installation recorded in the live database, kept: the new database is
// the installation's, and only its rows come from the backup.
void keepProductVersion(const std::string& databaseFile, const Database& copy) {
    std::vector<std::string> version;
    try {
        const Database live(databaseFile, SQLITE_OPEN_READONLY);
        if (!live.column("select name from sqlite_master where type='table' and name='sm_product_version'").empty())
            version = live.column("select version from sm_product_version where id=1");
    } catch (const DatabaseAdminError&) {
        return;
    }
    if (version.empty()) return;
    copy.run("create table if not exists sm_product_version (id integer primary key, version varchar(40) not null)");
    std::string quoted = "'";
    for (char c : version.front()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    copy.run(("insert into sm_product_version (id, version) values (1, " + quoted + "')").c_str());
}

}  // namespace

void CheckSqliteBackup(const std::string& backupFile) {
    const Database db(backupFile, SQLITE_OPEN_READONLY);
    checkDatabase(db, backupFile, Held::TablesOfEveryVersion);
    requireOnlySystemContents(db, backupFile);
}

void BackupSqliteDatabase(const std::string& databaseFile, const std::string& backupFile, const CopyProgress& progress) {
    const BackupFolder folder(backupFile);
    const fs::path& temporary = folder.temporary();
    removeDatabaseFiles(temporary);
    try {
        try {
            folder.createTemporary();
        } catch (const fs::filesystem_error& e) {
            throw DatabaseAdminError(e.code().message());
        }
        {
            const Database source(databaseFile, SQLITE_OPEN_READONLY);
            const Database copy(temporary.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, backupFile);
            copyPages(source, copy, progress);
            // The backup is one self-contained file, whatever journal the live database keeps.
            copy.run("pragma journal_mode=delete");
            checkDatabase(copy, backupFile, Held::Nothing);
        }
        syncFile(temporary);
        std::error_code error;
        fs::rename(temporary, backupFile, error);
        if (error) throw DatabaseAdminError("无法保存备份文件" + backupFile + "：" + error.message());
    } catch (const DatabaseAdminError& e) {
        removeDatabaseFiles(temporary);
        folder.fail(e.what(), databaseBytes(databaseFile));
    } catch (...) {
        removeDatabaseFiles(temporary);
        throw;
    }
}

void RestoreSqliteDatabase(const std::string& backupFile, const std::string& databaseFile, const CopyProgress& progress) {
    const fs::path live(databaseFile);
    // One restore at a time per database file; while this one holds the lock, every temporary
    // copy of a restore found beside the file is a dead run's.
    const RunLock lock(live.parent_path(), "." + live.filename().string() + ".restore.lock");
    if (!lock.held())
        throw RestoreUnderWayError("数据库文件" + databaseFile + "正在由另一个数据还原使用。这次还原没有进行，数据库没有改动；"
                                   "请等那个还原结束后，再看是否还需要还原。");
    lock.removeLeftovers("restore", live.filename().string());
    // The whole file is judged before anything is written: nothing of it is run, and a file
    // carrying more than the system's tables changes nothing.
    CheckSqliteBackup(backupFile);
    const fs::path temporary = temporaryBeside(live, "restore");
    removeDatabaseFiles(temporary);
    try {
        makeDatabase(temporary, backupFile);
        {
            const Database copy(temporary.string(), SQLITE_OPEN_READWRITE, databaseFile);
            {
                const Database backup(backupFile, SQLITE_OPEN_READONLY);
                copyRows(backup, copy, backupFile, progress);
            }
            keepProductVersion(databaseFile, copy);
        }
        upgradeCopy(temporary, backupFile);
        const Database copy(temporary.string(), SQLITE_OPEN_READWRITE, databaseFile);
        checkDatabase(copy, backupFile, Held::EveryTable);
        const Database live(databaseFile, SQLITE_OPEN_READWRITE);
        copyPages(copy, live, progress);
    } catch (const DatabaseAdminError& e) {
        removeDatabaseFiles(temporary);
        // The copy and the database grow beside the database: a folder that cannot take them is
        // told as such, not as a fault of the backup.
        std::error_code error;
        const std::uint64_t needed = fs::file_size(backupFile, error);
        const std::string problem = FolderWriteProblem(live.parent_path(), error ? 0 : needed * 2, "还原(备份的临时副本和还原后的数据库)");
        if (!problem.empty()) throw FolderError(problem + "数据库没有改动。\n\n详细信息: " + e.what());
        throw;
    } catch (...) {
        removeDatabaseFiles(temporary);
        throw;
    }
    removeDatabaseFiles(temporary);
}

}  // namespace orvex::client
