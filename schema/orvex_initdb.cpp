// orvex-initdb "<connection string>": creates the tables of a new, empty database.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/ado/connection_string.h"
#include "schema/database_schema.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: orvex-initdb \"<connection string>\"\n"
                     "  Provider=SQLite;Data Source=<file>\n"
                     "  Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=<db>;User ID=<u>;Password=<p>\n");
        return 2;
    }
    try {
        orvex::schema::createDatabase(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-initdb: %s\n", e.what());
        return 1;
    }
    std::printf("orvex-initdb: created the tables in %s\n", orvex::ado::maskPassword(argv[1]).c_str());
    return 0;
}
