#pragma once

// The baseline of the server benchmarks: a select run directly through sqlite3 or libpq on a
// connection the program holds, with the statement prepared once, as a program that keeps its
// statements does. The statement takes one integer parameter (?1 on SQLite, $1 on PostgreSQL)
// and every column of every row it gives is read as text.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/ado/connection_string.h"

class DirectSelect {
public:
    // sqlWithoutParameter: the select up to its parameter, such as "select ... where rid=".
    DirectSelect(const std::string& connectionString, const std::string& sqlWithoutParameter) {
        const auto cs = orvex::ado::ConnectionString::parse(connectionString);
        if (cs.value("Provider") == "SQLite") {
            if (sqlite3_open_v2(cs.value("Data Source").c_str(), &sqlite_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                sqlite3_prepare_v2(sqlite_, (sqlWithoutParameter + "?1").c_str(), -1, &statement_, nullptr) != SQLITE_OK)
                throw std::runtime_error("cannot prepare the direct select on SQLite");
            return;
        }
        postgres_ = PQconnectdb(postgresConninfo(connectionString).c_str());
        PGresult* prepared = PQprepare(postgres_, "direct", (sqlWithoutParameter + "$1").c_str(), 1, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok) throw std::runtime_error("cannot prepare the direct select on PostgreSQL");
    }
    ~DirectSelect() {
        sqlite3_finalize(statement_);
        sqlite3_close_v2(sqlite_);
        if (postgres_) PQfinish(postgres_);
    }
    DirectSelect(const DirectSelect&) = delete;
    DirectSelect& operator=(const DirectSelect&) = delete;

    // libpq's connection parameters for a PostgreSQL connection string of ours.
    static std::string postgresConninfo(const std::string& connectionString) {
        const auto cs = orvex::ado::ConnectionString::parse(connectionString);
        const std::string source = cs.value("Data Source");
        const std::size_t colon = source.find(':');
        return "host=" + source.substr(0, colon) +
               " port=" + (colon == std::string::npos ? "5432" : source.substr(colon + 1)) +
               " dbname=" + cs.value("Initial Catalog") + " user=" + cs.value("User ID") +
               " password=" + cs.value("Password");
    }

    // Runs the select with the parameter; the number of rows, or -1 when it failed.
    int run(std::int32_t parameter) {
        int rows = 0;
        if (sqlite_) {
            sqlite3_bind_int(statement_, 1, parameter);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement_); ++c) read(sqlite3_column_text(statement_, c));
                ++rows;
            }
            sqlite3_reset(statement_);
            return rc == SQLITE_DONE ? rows : -1;
        }
        const std::string text = std::to_string(parameter);
        const char* values[] = {text.c_str()};
        PGresult* result = PQexecPrepared(postgres_, "direct", 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            rows = PQntuples(result);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < PQnfields(result); ++c) read(PQgetvalue(result, r, c));
        } else {
            rows = -1;
        }
        PQclear(result);
        return rows;
    }

private:
    // Keeps the compiler from leaving a column unread.
    template <typename T>
    static void read(const T* value) {
        asm volatile("" : : "r"(value) : "memory");
    }

    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    PGconn* postgres_ = nullptr;
};
