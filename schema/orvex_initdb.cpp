// orvex-initdb "<connection string>" [--admin-password TEXT] [--company TEXT]: creates the tables
// of a new, empty database, its super user "admin" (operator type 超户), the company-name
// parameter that the server's system information reads (empty unless given) and the numbering
// rules the servers draw from by name ("文档编号", "事件提醒序号", "S") and the values of the
// fixed dictionary lists (选中标志, 缺省标志, ...). The password is the
// one given, or a new random one that is printed once; the database keeps only the hash of its
// scrambled form, as for every operator. With --renew-admin-password the database exists
// already and only its super user gets the new password (given or generated and printed): a
// database whose first password was never shown to anyone is handed over this way.
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/database_notices.h"
#include "platform/codepage.h"
#include "platform/disk_space.h"
#include "schema/database_file.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"
#include "shared/g_mystery.h"
#include "shared/password_hash.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: orvex-initdb \"<connection string>\" [--admin-password TEXT] [--company TEXT]\n"
                 "       orvex-initdb \"<connection string>\" --renew-admin-password [--admin-password TEXT]\n"
                 "  Provider=SQLite;Data Source=<file>\n"
                 "  Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;User ID=<u>;Password=<p>\n");
    return 2;
}

// Twelve letters and digits, without the ones that are easily mistaken for each other.
std::string randomPassword() {
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (int i = 0; i < 12; ++i) password += alphabet[randombytes_uniform(sizeof alphabet - 1)];
    return password;
}

// The marker before the password is what setup and scripts/run look for (kFirstPasswordMarker).
void printPassword(const std::string& password) {
    std::printf("orvex-initdb: 超级用户是 admin, 初始密码: %s\n", password.c_str());
}

int renewAdminPassword(const std::string& connectionString, const std::string& password, bool generated) {
    try {
        orvex::ado::Connection connection(connectionString);
        connection.open();
        const std::string hash = orvex::hashPassword(TMystery().ScramblePassword(password));
        if (connection.execute("update sm_opr set passwd=:H_passwd where code='admin'", {{"H_passwd", orvex::Variant(hash)}}) != 1) {
            std::fprintf(stderr, "orvex-initdb: %s中没有超级用户 admin\n", orvex::ado::maskPassword(connectionString).c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("orvex-initdb: 已为%s的超级用户 admin 设置新的密码\n", orvex::ado::maskPassword(connectionString).c_str());
    if (generated) printPassword(password);
    return 0;
}

using orvex::schema::kNewDatabaseBytes;

// The SQLite file of the connection, "" for another database.
std::string sqliteFile(const std::string& connectionString) {
    try {
        const auto parsed = orvex::ado::ConnectionString::parse(connectionString);
        if (orvex::codepage::equalsIgnoreCase(parsed.value("Provider"), "SQLite")) return parsed.value("Data Source");
    } catch (const std::exception&) {
    }
    return {};
}

std::string diskFullText(const std::string& file) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return orvex::disk::diskFullText(folder, "新的数据库" + file, kNewDatabaseBytes) + ", 然后重新运行; 没有建立数据库。";
}

}  // namespace

int main(int argc, char** argv) {
    // What the database layer finds wrong and no failure names (a bound the database may not keep).
    orvex::ado::setWarningSink([](std::string_view text) {
        std::fprintf(stderr, "orvex-initdb: %.*s\n", static_cast<int>(text.size()), text.data());
    });
    std::string connectionString;
    std::string password;
    std::string company;
    bool generated = true;
    bool hasCompany = false;
    bool renew = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--renew-admin-password") {
            if (renew) return usage();
            renew = true;
        } else if (argument == "--admin-password" || argument == "--company") {
            if (i + 1 >= argc) return usage();
            if (argument == "--admin-password") {
                if (!generated) return usage();
                password = argv[++i];
                generated = false;
            } else {
                if (hasCompany) return usage();
                company = argv[++i];
                hasCompany = true;
            }
        } else if (connectionString.empty() && !argument.empty() && argument.rfind("--", 0) != 0) {
            connectionString = argument;
        } else {
            return usage();
        }
    }
    if (connectionString.empty() || (renew && hasCompany)) return usage();
    if (sodium_init() < 0) {
        std::fprintf(stderr, "orvex-initdb: the cryptography library cannot be initialised\n");
        return 1;
    }
    if (generated) password = randomPassword();
    if (renew) return renewAdminPassword(connectionString, password, generated);
    const std::string file = sqliteFile(connectionString);
    std::error_code error;
    // A file made here and not finished is nobody's database: it goes again on failure.
    // Judged on the name itself: a link (even one to nothing) or a file with content is never ours
    // to remove.
    const auto found = std::filesystem::symlink_status(file, error).type();
    const bool madeHere = !file.empty() && (found == std::filesystem::file_type::not_found ||
                                            (found == std::filesystem::file_type::regular && std::filesystem::is_empty(file, error)));
    if (!file.empty() && orvex::disk::freeBytes(file) < kNewDatabaseBytes) {
        std::fprintf(stderr, "orvex-initdb: %s\n", diskFullText(file).c_str());
        return 1;
    }
    try {
        orvex::schema::createDatabase(connectionString);
        orvex::ado::Connection connection(connectionString);
        connection.open();
        const std::string hash = orvex::hashPassword(TMystery().ScramblePassword(password));
        // All rows or none: without the company name GetInfo refuses the database, and then
        // nobody can log in with the super user either.
        connection.beginTrans();
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(1,'admin','系统管理员',:H_passwd,'超户')",
            {{"H_passwd", orvex::Variant(hash)}});
        connection.execute("insert into sm_parameter(orderno,name,hvalue) values(1,'公司名称',:H_company)",
                           {{"H_company", orvex::Variant(company)}});
        // The numbering rules the servers draw from by name. Their seqtype keeps them out of the
        // numbering window, which offers the voucher rules ("单据流水号") only.
        connection.executeRaw(
            "insert into sm_seqno(orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,remark) "
            "values(1,'文档编号','',1,'D',11,0,'系统流水号','系统管理','文档的编号'),"
            "(2,'事件提醒序号','',1,'N',11,0,'系统流水号','系统管理','事件提醒的序号'),"
            "(3,'S','',1,'S',11,0,'系统流水号','系统管理','凭证类型的编号')");
        orvex::schema::installFixedLists(connection);
        connection.commitTrans();
    } catch (const std::exception& e) {
        orvex::ado::ConnectionPool::instance().clear();
        if (madeHere)
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, error);
        if (!file.empty() && orvex::disk::freeBytes(file) < kNewDatabaseBytes)
            std::fprintf(stderr, "orvex-initdb: %s\n", diskFullText(file).c_str());
        std::fprintf(stderr, "orvex-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("orvex-initdb: 已在%s中建立数据表\n", orvex::ado::maskPassword(connectionString).c_str());
    if (generated) printPassword(password);
    return 0;
}
