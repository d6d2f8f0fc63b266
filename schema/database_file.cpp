#include "schema/database_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ado/ado_error.h"
#include "platform/ado/connection_string.h"
#include "platform/codepage.h"
#include "schema/database_schema.h"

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
std::string foreignTablesText(const std::string& path) {
    return "数据库文件" + path + "中有别的数据表, 却没有本系统的数据表: 它不是本系统的数据库, 安装程序也不会在其中建立数据表。"
           "请把它移开或改名, 再重新运行安装程序, 它会在原处建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" +
           path + "。";
}
std::string cannotOpenText(const std::string& path, const std::string& reason) {
    return "无法打开单机版的数据库文件" + path + "(" + reason + ")。请确认当前用户可以读写这个文件和它所在的文件夹。";
}
std::string readOnlyText(const std::string& path, const std::string& reason) {
    return "单机版的数据库文件" + path + "是只读的(" + reason + "), 系统不能在其中保存任何数据。请让当前用户可以写这个文件"
           "(例如 chmod u+w \"" + path + "\"; 文件所在的文件系统也须可写), 再启动系统或重新运行安装程序。";
}
std::string folderText(const std::string& path) {
    return "单机版的数据库文件的位置" + path + "上是一个文件夹, 不是数据库文件。请把这个文件夹移开或改名, 再重新运行安装程序, "
           "它会在那里建立一个新的空数据库; 要继续使用系统数据库的备份, 请把备份复制到" + path + "。";
}
std::string danglingLinkText(const std::string& path, const std::string& target) {
    return "单机版的数据库文件" + path + "是一个链接, 它指向的" + target + "不存在。要继续使用原来的数据库, 请把它(或它的备份)"
           "放回" + target + "; 要建立一个新的空数据库, 请删除这个链接, 再重新运行安装程序。";
}

int firstValue(void* value, int, char** values, char**) {
    *static_cast<long*>(value) = values[0] ? std::atol(values[0]) : 0;
    return 0;
}

// The file as SQLite reads it, on a read-only connection: judging writes nothing, so a file
// refused stays byte for byte as it was.
struct Judgement {
    int rc = SQLITE_OK;
    std::string reason;  // SQLite's own words when rc is no success
    long tables = 0, systemTables = 0;
};

Judgement judge(const std::string& path) {
    Judgement j;
    sqlite3* db = nullptr;
    j.rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite reads the file's header and schema only when asked: the tables are asked for.
    if (j.rc == SQLITE_OK)
        j.rc = sqlite3_exec(db, "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'",
                            firstValue, &j.tables, nullptr);
    if (j.rc == SQLITE_OK)
        j.rc = sqlite3_exec(db, "select count(*) from sqlite_master where type='table' and name='sm_opr'", firstValue,
                            &j.systemTables, nullptr);
    if (j.rc != SQLITE_OK) j.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(j.rc);
    sqlite3_close_v2(db);
    return j;
}

}  // namespace

std::string databaseFileProblem(const std::string& path, bool installed) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error)) && !fs::exists(path, error)) {
        const fs::path target = fs::path(path).parent_path() / fs::read_symlink(path, error);
        return danglingLinkText(path, target.lexically_normal().string());
    }
    if (!fs::exists(path, error)) return installed ? missingText(path) : std::string();
    if (fs::is_directory(path, error)) return folderText(path);
    const Judgement j = judge(path);
    const int kind = j.rc & 0xFF;
    if (kind == SQLITE_NOTADB || kind == SQLITE_CORRUPT) return notADatabaseText(path, j.reason);
    if (j.rc != SQLITE_OK) return cannotOpenText(path, j.reason);
    if (j.systemTables == 0 && j.tables > 0) return foreignTablesText(path);
    // Every session of the system writes (its login is recorded): a file nobody may write is said
    // as such before a statement fails on it.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return readOnlyText(path, std::strerror(errno));
    if (!installed) return {};
    if (j.systemTables == 0) return noTablesText(path);
    return {};
}

std::string newDatabaseFileProblem(const std::string& path) {
    if (std::string problem = databaseFileProblem(path, false); !problem.empty()) return problem;
    std::error_code error;
    if (!std::filesystem::exists(path, error) || judge(path).systemTables == 0) return {};
    return "数据库文件" + path + "中已经有本系统的数据表, 它已经是本系统的数据库, 不能在其中再建立一次。要继续使用它, 不用再建立; "
           "要建立一个新的空数据库, 请先把它移开或改名。";
}

std::string firstPasswordMarker(const std::string& path) { return path + ".password-not-shown"; }

std::string firstPasswordMarker(const std::string& connectionString, const std::string& installationFolder) {
    const auto parsed = ado::ConnectionString::parse(connectionString);
    if (codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite")) return firstPasswordMarker(parsed.value("Data Source"));
    // One file name for each server address and database, whatever characters they hold: letters,
    // digits, "." and "-" stand as they are, every other byte as "_" and its two hex digits, and
    // "+" (which no escape makes) between the two, so two databases never share a marker.
    const auto escaped = [](const std::string& text) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) != 0 && byte < 0x80) out += c;
            else if (c == '.' || c == '-') out += c;
            else out += {'_', digits[byte >> 4], digits[byte & 15]};
        }
        return out;
    };
    const std::string name = escaped(parsed.value("Data Source")) + "+" + escaped(parsed.value("Initial Catalog"));
    return (std::filesystem::path(installationFolder) / name).string() + ".password-not-shown";
}

}  // namespace orvex::schema
