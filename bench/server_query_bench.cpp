// The read frame's Query of one sm_seqno row (global bag, server-database check, connection,
// session check, business object, select, detached record set) and the raw query of
// Ism_sql.Query (the same, plus its read-only transaction) next to the same select run directly
// through sqlite3 / libpq on a connection the program holds with the statement prepared once,
// as a program that keeps its statements does (the frame keeps its own prepared too). Each
// frame figure is printed as a ratio of the direct select measured in the same run, with its
// target; the figures of a direct select prepared anew on every call are shown for comparison.
// Also, on both databases, the least a read with a session check costs the database itself, and
// a large answer (100,000 rows) through Ism_sql.Query against the same rows read directly
// through sqlite3 / libpq.
// PostgreSQL runs when ORVEX_TEST_PG names a server (scripts/with-postgres sets it):
//   scripts/with-postgres build/bin/server_query_bench

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_database.h"
#include "bench/direct_select.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/registry.h"
#include "schema/database_schema.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/blo_sm_sql.h"
#include "server/frame/sessions.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"

using namespace orvex;

namespace {

const char* kSelect =
    "select rid,orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,remark from sm_seqno "
    "where rid=";

using Database = BenchDatabase;

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/orvex-bench-XXXXXX";
        std::filesystem::path made = mkdtemp(pattern);
        setenv("ORVEX_REGISTRY", (made / "registry").c_str(), 1);
        return made;
    }();
    return folder;
}

// A new database with one numbering rule, registered as the server's own under a product key.
Database prepare(const std::string& product, const std::string& connectionString) {
    scratch();
    return prepareBenchDatabase(product, connectionString, "single");
}

const Database& sqliteDatabase() {
    static const Database db = prepare("BenchLite", "Provider=SQLite;Data Source=" + (scratch() / "bench.db").string());
    return db;
}

const Database* postgresDatabase() {
    static const Database* db = []() -> const Database* {
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (server == nullptr || *server == '\0') return nullptr;
        auto parsed = ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_bench_" + std::to_string(::getpid()));
        return new Database(prepare("BenchPg", parsed.toString()));
    }();
    return db;
}

void frameQuery(benchmark::State& state, const Database& db) {
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    for (auto _ : state) {
        if (blo_sm_seqno_query(db.global, db.seqnoRid, rstno, rststr, rstrs) != 1 || rstrs.recordset()->recordCount() != 1)
            state.SkipWithError("the frame's query failed");
        benchmark::DoNotOptimize(rstrs);
    }
}

// Ism_sql.Query's transaction function, as the in-process server object calls it.
void sqlQuery(benchmark::State& state, const Database& db) {
    const std::string sql = std::string(kSelect) + std::to_string(db.seqnoRid);
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    for (auto _ : state) {
        if (blo_sm_sql_query(db.global, sql, rstno, rststr, rstrs) != 1 || rstrs.recordset()->recordCount() != 1)
            state.SkipWithError("Ism_sql.Query failed");
        benchmark::DoNotOptimize(rstrs);
    }
}

// A connection of the program's own to the SQLite database, as the direct figures use.
sqlite3* openDirectly(const Database& db) {
    sqlite3* handle = nullptr;
    const std::string file = ado::ConnectionString::parse(db.connectionString).value("Data Source");
    sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    return handle;
}

void BM_FrameQuery_SQLite(benchmark::State& state) { frameQuery(state, sqliteDatabase()); }
void BM_SqlQuery_SQLite(benchmark::State& state) { sqlQuery(state, sqliteDatabase()); }

// What a program holding its own sqlite3 connection does for the same select.
void BM_DirectSelect_SQLite(benchmark::State& state) {
    const Database& db = sqliteDatabase();
    sqlite3* handle = openDirectly(db);
    std::string sql = std::string(kSelect) + "?1";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, db.seqnoRid);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (rows != 1) state.SkipWithError("the direct select found no row");
    }
    sqlite3_close_v2(handle);
}

// The same with the statement prepared once, as a program that keeps its statements would.
void directPrepared(benchmark::State& state, const Database& db) {
    DirectSelect direct(db.connectionString, kSelect);
    for (auto _ : state)
        if (direct.run(db.seqnoRid) != 1) state.SkipWithError("the direct select found no row");
}

void BM_DirectPrepared_SQLite(benchmark::State& state) { directPrepared(state, sqliteDatabase()); }

// The least a read with a session check costs SQLite on a held connection: four statements
// prepared once (begin; the file's data version, which takes the snapshot, as the check reads it
// to know that its remembered answer still holds; the select; commit).
void BM_DirectCheckedRead_SQLite(benchmark::State& state) {
    const Database& db = sqliteDatabase();
    sqlite3* handle = openDirectly(db);
    const std::string texts[] = {"begin", "pragma data_version", std::string(kSelect) + "?1", "commit"};
    sqlite3_stmt* statements[4] = {};
    for (int i = 0; i < 4; ++i) sqlite3_prepare_v2(handle, texts[i].c_str(), -1, &statements[i], nullptr);
    sqlite3_bind_int(statements[2], 1, db.seqnoRid);
    for (auto _ : state) {
        int rows = 0;
        for (sqlite3_stmt* statement : statements) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                rows += statement == statements[2];
            }
            sqlite3_reset(statement);
        }
        if (rows != 1) state.SkipWithError("the checked read failed");
    }
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    sqlite3_close_v2(handle);
}

void BM_FrameQuery_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    ado::ConnectionPool::instance().setEnabled(true);
    frameQuery(state, *postgresDatabase());
}

void BM_SqlQuery_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    ado::ConnectionPool::instance().setEnabled(true);
    sqlQuery(state, *postgresDatabase());
}

void BM_FrameQueryWithoutPool_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    ado::ConnectionPool::instance().setEnabled(false);
    frameQuery(state, *postgresDatabase());
    ado::ConnectionPool::instance().setEnabled(true);
}

// A select parsed and planned anew on every call, as an unnamed statement is.
void BM_DirectSelect_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    PGconn* conn = PQconnectdb(DirectSelect::postgresConninfo(postgresDatabase()->connectionString).c_str());
    std::string sql = std::string(kSelect) + "$1";
    std::string rid = std::to_string(postgresDatabase()->seqnoRid);
    const char* values[] = {rid.c_str()};
    for (auto _ : state) {
        PGresult* result = PQexecParams(conn, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1)
            state.SkipWithError("the direct select failed");
        for (int c = 0; c < PQnfields(result); ++c) benchmark::DoNotOptimize(PQgetvalue(result, 0, c));
        PQclear(result);
    }
    PQfinish(conn);
}

void BM_DirectPrepared_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    directPrepared(state, *postgresDatabase());
}

// The least a read with a session check costs the database, whatever program sends it: the
// pipeline of four statements prepared once that a checked read sends in its one round trip
// (begin read only; a read of a one-row count, as the check reads the count of session endings
// while nothing has ended; the select; rollback), through libpq on a held connection.
void BM_DirectCheckedRead_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    PGconn* conn = PQconnectdb(DirectSelect::postgresConninfo(postgresDatabase()->connectionString).c_str());
    PQclear(PQexec(conn, "create table if not exists bench_count (id integer primary key, n bigint); insert into "
                         "bench_count values (1, 7) on conflict do nothing"));
    const std::pair<const char*, std::string> statements[] = {
        {"b", "begin read only"},
        {"c", "select coalesce(max(n),-2) from bench_count"},
        {"s", std::string(kSelect) + "$1"},
        {"r", "rollback"}};
    for (const auto& [name, text] : statements) PQclear(PQprepare(conn, name, text.c_str(), 0, nullptr));
    const std::string rid = std::to_string(postgresDatabase()->seqnoRid);
    const char* values[] = {rid.c_str()};
    PQenterPipelineMode(conn);
    for (auto _ : state) {
        for (const auto& [name, text] : statements)
            PQsendQueryPrepared(conn, name, name[0] == 's' ? 1 : 0, name[0] == 's' ? values : nullptr, nullptr,
                                nullptr, 0);
        PQpipelineSync(conn);
        int rows = -1;
        for (const auto& [name, text] : statements) {
            while (PGresult* result = PQgetResult(conn)) {
                if (name[0] == 's' && PQresultStatus(result) == PGRES_TUPLES_OK) {
                    rows = PQntuples(result);
                    for (int c = 0; c < PQnfields(result); ++c) benchmark::DoNotOptimize(PQgetvalue(result, 0, c));
                }
                PQclear(result);
            }
        }
        PQclear(PQgetResult(conn));  // the pipeline's synchronisation point
        if (rows != 1) state.SkipWithError("the checked read failed");
    }
    PQexitPipelineMode(conn);
    PQfinish(conn);
}

// A large answer: 100,000 rows of five columns through Ism_sql.Query, against the same select
// read whole through libpq on a held connection.
const char* kManyRows =
    "select g as rid, 'name ' || g as name, g * 1.5 as amount, g % 7 as kind, 'remark of row ' || g as remark from "
    "generate_series(1, 100000) g";

void BM_SqlQueryManyRows_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    ado::ConnectionPool::instance().setEnabled(true);
    std::int32_t rstno = 0;
    std::string rststr;
    for (auto _ : state) {
        Variant rstrs;
        if (blo_sm_sql_query(postgresDatabase()->global, kManyRows, rstno, rststr, rstrs) != 1 ||
            rstrs.recordset()->recordCount() != 100000)
            state.SkipWithError("Ism_sql.Query failed");
    }
}

// The same rows on SQLite, made by a recursive select as SQLite has no generate_series.
const char* kManyRowsSqlite =
    "with recursive g(x) as (select 1 union all select x + 1 from g where x < 100000) select x as rid, 'name ' || x "
    "as name, x * 1.5 as amount, x % 7 as kind, 'remark of row ' || x as remark from g";

void BM_SqlQueryManyRows_SQLite(benchmark::State& state) {
    std::int32_t rstno = 0;
    std::string rststr;
    for (auto _ : state) {
        Variant rstrs;
        if (blo_sm_sql_query(sqliteDatabase().global, kManyRowsSqlite, rstno, rststr, rstrs) != 1 ||
            rstrs.recordset()->recordCount() != 100000)
            state.SkipWithError("Ism_sql.Query failed");
    }
}

void BM_DirectManyRows_SQLite(benchmark::State& state) {
    sqlite3* handle = openDirectly(sqliteDatabase());
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, kManyRowsSqlite, -1, &statement, nullptr);
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++rows;
        }
        sqlite3_reset(statement);
        if (rows != 100000) state.SkipWithError("the direct select failed");
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(handle);
}

void BM_DirectManyRows_PostgreSQL(benchmark::State& state) {
    if (postgresDatabase() == nullptr) return state.SkipWithError("ORVEX_TEST_PG is not set");
    PGconn* conn = PQconnectdb(DirectSelect::postgresConninfo(postgresDatabase()->connectionString).c_str());
    for (auto _ : state) {
        PGresult* result = PQexec(conn, kManyRows);
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 100000)
            state.SkipWithError("the direct select failed");
        for (int r = 0; r < PQntuples(result); ++r)
            for (int c = 0; c < PQnfields(result); ++c) benchmark::DoNotOptimize(PQgetvalue(result, r, c));
        PQclear(result);
    }
    PQfinish(conn);
}

BENCHMARK(BM_FrameQuery_SQLite);
BENCHMARK(BM_SqlQuery_SQLite);
BENCHMARK(BM_DirectSelect_SQLite);
BENCHMARK(BM_DirectPrepared_SQLite);
BENCHMARK(BM_DirectCheckedRead_SQLite);
BENCHMARK(BM_FrameQuery_PostgreSQL)->UseRealTime();
BENCHMARK(BM_SqlQuery_PostgreSQL)->UseRealTime();
BENCHMARK(BM_FrameQueryWithoutPool_PostgreSQL)->UseRealTime();
BENCHMARK(BM_DirectSelect_PostgreSQL)->UseRealTime();
BENCHMARK(BM_DirectPrepared_PostgreSQL)->UseRealTime();
BENCHMARK(BM_DirectCheckedRead_PostgreSQL)->UseRealTime();
BENCHMARK(BM_SqlQueryManyRows_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectManyRows_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlQueryManyRows_PostgreSQL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectManyRows_PostgreSQL)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the usual table, then each frame figure as a ratio of the direct select prepared once.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* frame, const char* direct, const char* target) {
            std::string f = frame, d = direct;
            for (auto& [name, time] : times_) {
                if (name.rfind(frame, 0) == 0) f = name;
                if (name.rfind(direct, 0) == 0) d = name;
            }
            if (!times_.count(f) || !times_.count(d)) return;
            std::printf("%-36s %6.2fx %-30s (target %s)\n", frame, times_[f] / times_[d], direct, target);
        };
        std::printf("\n");
        ratio("BM_FrameQuery_SQLite", "BM_DirectPrepared_SQLite", "1.2x");
        ratio("BM_SqlQuery_SQLite", "BM_DirectPrepared_SQLite", "1.2x");
        ratio("BM_DirectCheckedRead_SQLite", "BM_DirectPrepared_SQLite", "none: the least a checked read costs");
        ratio("BM_SqlQuery_SQLite", "BM_DirectCheckedRead_SQLite", "none: the frame's own share");
        ratio("BM_FrameQuery_PostgreSQL", "BM_DirectPrepared_PostgreSQL", "1.5x");
        ratio("BM_SqlQuery_PostgreSQL", "BM_DirectPrepared_PostgreSQL", "1.2x");
        ratio("BM_FrameQueryWithoutPool_PostgreSQL", "BM_DirectPrepared_PostgreSQL", "none: without the pool");
        ratio("BM_DirectCheckedRead_PostgreSQL", "BM_DirectPrepared_PostgreSQL", "none: the least a checked read costs");
        ratio("BM_SqlQuery_PostgreSQL", "BM_DirectCheckedRead_PostgreSQL", "none: the frame's own share");
        ratio("BM_SqlQueryManyRows_SQLite", "BM_DirectManyRows_SQLite", "none: 100,000 rows");
        ratio("BM_SqlQueryManyRows_PostgreSQL", "BM_DirectManyRows_PostgreSQL", "none: 100,000 rows");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ado::ConnectionPool::instance().clear();
    if (const Database* db = postgresDatabase()) {
        auto parsed = ado::ConnectionString::parse(db->connectionString);
        std::string name = parsed.value("Initial Catalog");
        parsed.setValue("Initial Catalog", "postgres");
        ado::Connection admin(parsed.toString());
        admin.open();
        admin.executeRaw("drop database if exists " + name + " with (force)");
    }
    std::filesystem::remove_all(scratch());
    return 0;
}
