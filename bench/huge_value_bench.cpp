// What one huge value costs orvex-host: a client's text that builds a value of about 300 MB
// (past the answer's bound of 256 MB) through Ism_sql.Query and Ism_sql.Dbaccess, each on a host
// of its own, with the host's peak resident memory (VmHWM) before and after the call, the time to
// the answer and the answer. Also a value just within the bound that SQLite builds in one step
// (a repeated "%c"), for the time the statement runs past its deadline at most; and the forms
// whose memory or temporary files were bounded by their values rather than their work: a list of
// keys in a text just within 4 MB (the longest read) and of 22 MB (refused unread), a sort of some 400 MB
// (temporary files), a JSON text of 80 MB (past the longest a JSON reader parses) and of 28 MB
// (just within it), and eight answers of 60 MiB at once. SQLite always;
// PostgreSQL as well when ORVEX_TEST_PG names a server, there also two huge queries at once:
//   scripts/with-postgres build/bin/huge_value_bench [TEXT]
// With TEXT, only the cases whose statement holds it (such as "json") are measured.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
#include "bench/registered_tessaly.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "tests/com/host_measures.h"
#include "tests/com/host_process.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

struct Case {
    bool command;  // Dbaccess, else Query
    std::string sql;
};

// "select count(*) ... where rid in (0,1,...)" of about `bytes`.
std::string keyList(std::size_t bytes) {
    std::string sql = "select count(*) as n from sm_opr where rid in (0";
    for (int i = 1; sql.size() < bytes; ++i) sql += "," + std::to_string(i);
    return sql + ")";
}

// The text that the statements of the cases measured hold; empty for every case.
std::string only;

// One call (or `copies` of it at once, each with an object of its own) on a host of its own.
void measure(const char* label, const Variant& global, const Case& c, int copies = 1) {
    if (c.sql.find(only) == std::string::npos) return;
    HostProcess host;
    std::vector<ComPtr<Ism_sql>> servers(static_cast<std::size_t>(copies));
    for (ComPtr<Ism_sql>& sql : servers) {
        if (CreateRemote(CLASS_CoTessaly, host.address()).query(sql) != S_OK) std::exit(1);
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        sql->Query(global, "select 1 as one", rstno, rststr, rstrs, result);
    }
    const std::size_t before = peakResidentBytes(host.pid());
    std::vector<std::thread> callers;
    for (ComPtr<Ism_sql>& sql : servers)
        callers.emplace_back([&, sql = sql.get()] {
            std::int32_t rstno = 0, result = 0;
            std::string rststr;
            Variant rstrs;
            const auto start = std::chrono::steady_clock::now();
            if (c.command) sql->Dbaccess(global, c.sql, rstno, rststr, rstrs, result);
            else sql->Query(global, c.sql, rstno, rststr, rstrs, result);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-10s %-8s x%d %-62.62s %6.2f s  result %d %s\n", label, c.command ? "Dbaccess" : "Query", copies,
                        c.sql.c_str(), seconds, result, rststr.substr(0, 120).c_str());
        });
    for (std::thread& caller : callers) caller.join();
    std::printf("%-10s host VmHWM %zu -> %zu MiB\n", label, before >> 20, peakResidentBytes(host.pid()) >> 20);
    std::fflush(stdout);
    servers.clear();
    host.stop();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) only = argv[1];
    const std::filesystem::path folder = registryWithTessaly("orvex-value-bench", ORVEX_TESSALY_LIBRARY);

    const BenchDatabase sqlite =
        prepareBenchDatabase("Orvex", "Provider=SQLite;Data Source=" + (folder / "bench.db").string(), "net");
    for (const Case& c : {Case{false, "select length(randomblob(300 * 1048576)) as n"},
                          Case{false, "select randomblob(300 * 1048576) as v"},
                          Case{false, "select length(printf('%.*c', 300 * 1048576, 'x')) as n"},
                          Case{false, "select length(printf('%.*c', 250 * 1048576, 'x')) as n"},
                          Case{true, "select length(hex(randomblob(150 * 1048576)))"}})
        measure("SQLite", sqlite.global, c);
    const std::string sort = "with recursive n(i) as (select 1 union all select i+1 from n where i < 2000000) "
                             "select i from n order by printf('%.200c', 'x') || i limit 1 offset 1999999";
    for (const Case& c : {Case{false, keyList((4 << 20) - 16)}, Case{false, keyList(22 << 20)}, Case{false, sort},
                          Case{false, "select json_array_length('[' || substr(replace(printf('%.*c', 40000000, 'x'), "
                                      "'x', '1,'), 1, 79999999) || ']') as n"},
                          Case{false, "select json_array_length('[' || substr(replace(printf('%.*c', 14000000, 'x'), "
                                      "'x', '1,'), 1, 27999999) || ']') as n"}})
        measure("SQLite", sqlite.global, c);
    measure("SQLite", sqlite.global, Case{false, "select printf('%.*c', 60 * 1048576, 'x') as v"}, 8);

    if (const char* server = std::getenv("ORVEX_TEST_PG"); server && *server) {
        auto parsed = ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_value_bench_" + std::to_string(getpid()));
        const BenchDatabase postgres = prepareBenchDatabase("OrvexPg", parsed.toString(), "net");
        for (const Case& c : {Case{false, "select repeat('x', 300 * 1048576) as v"},
                              Case{false, "select length(repeat('x', 300 * 1048576)) as n"},
                              Case{true, "select repeat('x', 300 * 1048576)"}})
            measure("PostgreSQL", postgres.global, c);
        measure("PostgreSQL", postgres.global, Case{false, "select repeat('x', 300 * 1048576) as v"}, 2);
        for (const Case& c : {Case{false, keyList((4 << 20) - 16)}, Case{false, keyList(22 << 20)},
                              Case{false, "select i from generate_series(1, 20000000) i order by md5(i::text) offset 19999999"}})
            measure("PostgreSQL", postgres.global, c);
        measure("PostgreSQL", postgres.global, Case{false, "select repeat('x', 60 * 1048576) as v"}, 8);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
