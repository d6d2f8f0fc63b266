// Look-ups by key through a statement the connection keeps prepared on PostgreSQL while another
// session grows the table from three rows (analysed young, as the server does to a new table) to
// 200,000, then the table's sequential scans as pg_stat_user_tables counts them: a plan made
// for the young table and kept would scan the whole table at every look-up.
//   scripts/with-postgres build/bin/plan_growth_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"

using namespace orvex;
using namespace orvex::ado;

int main() {
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') {
        std::fprintf(stderr, "ORVEX_TEST_PG is not set\n");
        return 1;
    }
    const std::string table = "growth" + std::to_string(::getpid());
    Connection writer(server);
    writer.open();
    writer.executeRaw("create table " + table + " (id integer not null, name varchar(20))");
    writer.executeRaw("create unique index " + table + "_id on " + table + "(id)");
    writer.executeRaw("insert into " + table + " values (1,'a'),(2,'b'),(3,'c')");
    writer.executeRaw("analyze " + table);
    Connection reader(server);
    reader.open();
    const std::string sql = "select name from " + table + " where id=:id";
    int next = 4;
    long lookups = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < 200; ++step) {
        for (int i = 0; i < 50; ++i, ++lookups) {
            const Variant id(std::int32_t{1 + (i * 7919) % (next - 1)});
            if (reader.query(sql, {{"id", id}})->recordCount() != 1) return 1;
        }
        writer.executeRaw("insert into " + table + " select g, 'n' || g from generate_series(" + std::to_string(next) +
                          "," + std::to_string(next + 999) + ") g");
        next += 1000;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sleep(2);  // the sessions' counts reach the statistics view within about a second
    writer.executeRaw("select pg_stat_clear_snapshot()");
    auto stats = writer.queryRaw("select seq_scan, seq_tup_read from pg_stat_user_tables where relname='" + table + "'");
    std::printf("%ld look-ups while the table grew to %d rows, in %.2f s: seq_scan %s, seq_tup_read %s\n", lookups,
                next - 1, seconds, stats->value("seq_scan").toText().c_str(),
                stats->value("seq_tup_read").toText().c_str());
    writer.executeRaw("drop table " + table);
    ConnectionPool::instance().clear();
    return 0;
}
