#include "schema/database_file.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvex::schema {
namespace {

// The texts, each naming the file and what to do; `reason` is SQLite's own words.
std::string missingText(const std::string& path) {
    return "单机版的数据库文件" + path + "不存在, 安装没有完成。请重新运行安装程序, 它会在那里建立一个新的空数据库; "
           "要继续使用系统数据库的备份, 请把备份复制到" + path + "。";
}
std::string notADatabaseText(const std::string& path, const std::string& reason) {
    return "文件" + path + "不是本系统的数据库, 或者已经损坏(" + reason + ")。请把它移开或改名, 再重新运行安装程序, "
           "它会在原处建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" + path + "。";
}
std::string noTablesText(const std::string& path) {
    return "数据库文件" + path + "中没有本系统的数据表, 数据库没有建立完成。请重新运行安装程序, 它会在其中建立数据表; "
           "要继续使用系统数据库的备份, 请把备份复制到" + path + "。";
}
std::string cannotOpenText(const std::string& path, const std::string& reason) {
    return "无法打开单机版的数据库文件" + path + "(" + reason + ")。请确认当前用户可以读写这个文件和它所在的文件夹。";
}

int firstValue(void* value, int, char** values, char**) {
    *static_cast<long*>(value) = values[0] ? std::atol(values[0]) : 0;
    return 0;
}

}  // namespace

std::string databaseFileProblem(const std::string& path, bool installed) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return installed ? missingText(path) : std::string();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite reads the file's header and schema only when asked: the operators' table is asked for.
    long tables = 0;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "select count(*) from sqlite_master where type='table' and name='sm_opr'", firstValue,
                          &tables, nullptr);
    const std::string reason = rc == SQLITE_OK ? "" : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    const int kind = rc & 0xFF;
    if (kind == SQLITE_NOTADB || kind == SQLITE_CORRUPT) return notADatabaseText(path, reason);
    if (rc != SQLITE_OK) return cannotOpenText(path, reason);
    return installed && tables == 0 ? noTablesText(path) : std::string();
}

}  // namespace orvex::schema
