// orvex-initdb "<connection string>" [--admin-password TEXT]: creates the tables of a new, empty
// database and its super user "admin" (operator type 超户). The password is the one given, or a
// new random one that is printed once; the database keeps only the hash of its scrambled form,
// as for every operator.
#include <sodium.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"
#include "server/frame/password_hash.h"
#include "shared/g_mystery.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: orvex-initdb \"<connection string>\" [--admin-password TEXT]\n"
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
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--admin-password")) return usage();
    if (sodium_init() < 0) {
        std::fprintf(stderr, "orvex-initdb: the cryptography library cannot be initialised\n");
        return 1;
    }
    const bool generated = argc == 2;
    const std::string password = generated ? randomPassword() : argv[3];
    try {
        orvex::schema::createDatabase(argv[1]);
        orvex::ado::Connection connection(argv[1]);
        connection.open();
        const std::string hash = orvex::server::hashPassword(TMystery().ScramblePassword(password));
        connection.execute(
            "insert into sm_opr(orderno,code,name,passwd,oprtype) values(1,'admin','系统管理员',:H_passwd,'超户')",
            {{"H_passwd", orvex::Variant(hash)}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("orvex-initdb: created the tables in %s\n", orvex::ado::maskPassword(argv[1]).c_str());
    if (generated) std::printf("orvex-initdb: the super user is admin, first password: %s\n", password.c_str());
    return 0;
}
