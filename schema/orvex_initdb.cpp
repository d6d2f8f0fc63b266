// orvex-initdb "<connection string>" [--admin-password TEXT] [--company TEXT]: creates the tables
// of a new, empty database, its super user "admin" (operator type 超户), the company-name
// parameter that the server's system information reads (empty unless given) and the numbering
// rules the servers draw from by name ("文档编号", "事件提醒序号", "S") and the values of the
// fixed dictionary lists (选中标志, 缺省标志, ...). The password is the
// one given, or a new random one that is printed once; the database keeps only the hash of its
// scrambled form, as for every operator.
#include <sodium.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "schema/fixed_lists.h"
#include "server/frame/password_hash.h"
#include "shared/g_mystery.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: orvex-initdb \"<connection string>\" [--admin-password TEXT] [--company TEXT]\n"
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

}  // namespace

int main(int argc, char** argv) {
    std::string connectionString;
    std::string password;
    std::string company;
    bool generated = true;
    bool hasCompany = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--admin-password" || argument == "--company") {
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
    if (connectionString.empty()) return usage();
    if (sodium_init() < 0) {
        std::fprintf(stderr, "orvex-initdb: the cryptography library cannot be initialised\n");
        return 1;
    }
    if (generated) password = randomPassword();
    try {
        orvex::schema::createDatabase(connectionString);
        orvex::ado::Connection connection(connectionString);
        connection.open();
        const std::string hash = orvex::server::hashPassword(TMystery().ScramblePassword(password));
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
        std::fprintf(stderr, "orvex-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("orvex-initdb: 已在%s中建立数据表\n", orvex::ado::maskPassword(connectionString).c_str());
    // The marker before the password is what setup and scripts/run look for (kFirstPasswordMarker).
    if (generated) std::printf("orvex-initdb: 超级用户是 admin, 初始密码: %s\n", password.c_str());
    return 0;
}
