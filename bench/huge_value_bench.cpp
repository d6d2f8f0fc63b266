// What one huge value costs a real orvex-host on PostgreSQL: `select repeat('x', N MiB)` through
// Ism_sql.Query and through the administrator's Ism_sql.Dbaccess, each on a host of its own under
// the default bounds (an answer of 256 MB, 30 seconds), then two queries at once. Per case it
// prints the answer, the time to it, and the host's peak resident memory (VmHWM) before and after.
//
//   scripts/with-postgres build/bin/huge_value_bench [MiB]      (default 300)
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "tests/com/host_process.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;
using Clock = std::chrono::steady_clock;

namespace {

double peakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

struct Outcome {
    std::int32_t result = -1;
    std::string told;
    double seconds = 0;
};

Outcome call(const std::string& address, const Variant& global, bool command, const std::string& sql) {
    ComPtr<Ism_sql> server;
    if (CreateRemote(CLASS_CoTessaly, address).query(server) != S_OK) return {-1, "no object", 0};
    std::int32_t rstno = 0;
    Outcome outcome;
    Variant rstrs;
    const auto start = Clock::now();
    if (command) server->Dbaccess(global, sql, rstno, outcome.told, rstrs, outcome.result);
    else server->Query(global, sql, rstno, outcome.told, rstrs, outcome.result);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return outcome;
}

void registerLibrary(const char* path) {
    using Register = HRESULT (*)();
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto registerServer = library ? reinterpret_cast<Register>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != S_OK) {
        std::fprintf(stderr, "cannot register %s\n", path);
        std::exit(1);
    }
}

// Runs the calls at once on a fresh host and prints what they answered and what the host held.
void measure(const char* label, const Variant& global, const std::vector<std::pair<bool, std::string>>& calls) {
    HostProcess host;
    // Every serving path has run once before the base is taken.
    for (const auto& [command, sql] : calls) call(host.address(), global, command, "select 1");
    const double before = peakMegabytes(host.pid());
    std::vector<Outcome> outcomes(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i)
        threads.emplace_back([&, i] { outcomes[i] = call(host.address(), global, calls[i].first, calls[i].second); });
    for (std::thread& t : threads) t.join();
    const double after = peakMegabytes(host.pid());
    std::printf("%s: host peak %.0f -> %.0f MiB\n", label, before, after);
    for (const Outcome& o : outcomes)
        std::printf("    result %d after %.1f s: %.160s\n", o.result, o.seconds, o.told.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 300;
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (server == nullptr || *server == '\0') {
        std::fprintf(stderr, "ORVEX_TEST_PG is not set: run under scripts/with-postgres\n");
        return 2;
    }
    char pattern[] = "/tmp/orvex-huge-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
    registerLibrary(ORVEX_TESSALY_LIBRARY);
    registerTessalyProxies();
    ado::ConnectionString parsed = ado::ConnectionString::parse(server);
    const std::string database = "orvex_huge_bench_" + std::to_string(getpid());
    parsed.setValue("Initial Catalog", database);
    const BenchDatabase db = prepareBenchDatabase("OrvexHuge", parsed.toString(), "net");

    const std::string huge = "select repeat('x', " + std::to_string(mebibytes) + " * 1048576) as x";
    std::printf("one value of %d MiB, default bounds\n", mebibytes);
    measure("Query", db.global, {{false, huge}});
    measure("Dbaccess", db.global, {{true, huge}});
    measure("two Queries at once", db.global, {{false, huge}, {false, huge}});

    parsed.setValue("Initial Catalog", "postgres");
    ado::Connection owner(parsed.toString());
    owner.open();
    owner.executeRaw("drop database if exists " + database + " with (force)");
    std::filesystem::remove_all(folder);
    return 0;
}
