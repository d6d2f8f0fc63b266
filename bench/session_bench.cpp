// Sign-in and the session check, on SQLite:
//   BM_Login            Ism_opr.Login of an operator with a password (Argon2id dominates)
//   BM_PasswordHash     one Argon2id hash with the server's parameters
//   BM_SessionCheck     the check every call makes of a session seen a moment ago
//   BM_QueryWithSession a read call (blo_sm_seqno_query of one row), session check included
// and, after the table, the check's share: check / (call - check), the cost the check adds to a
// call that would not make it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "bench/bench_database.h"
#include "platform/ado/connection.h"
#include "platform/registry.h"
#include "schema/database_schema.h"
#include "server/frame/blo_sm_seqno.h"
#include "server/frame/password_hash.h"
#include "server/frame/sessions.h"
#include "server/operators/blo_sm_opr.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"

using namespace orvex;

namespace {

using Installation = BenchDatabase;

const Installation& installation() {
    static const Installation made = [] {
        char pattern[] = "/tmp/orvex-session-bench-XXXXXX";
        const std::filesystem::path folder = mkdtemp(pattern);
        setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
        return prepareBenchDatabase("Orvex", "Provider=SQLite;Data Source=" + (folder / "bench.db").string(), "single",
                                    server::hashPassword("PW0123"));
    }();
    return made;
}

void BM_Login(benchmark::State& state) {
    const Installation& i = installation();
    TOvParameters login;
    login.SetParam("loginname", Variant("admin"));
    login.SetParam("passwd", Variant("PW0123"));
    const Variant bag = login.GetData();
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    for (auto _ : state) {
        if (blo_sm_opr_login(i.global, bag, rstno, rststr, rstrs) != 1 || rstno != 0) state.SkipWithError("login failed");
    }
}

void BM_PasswordHash(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(server::hashPassword("PW0123"));
}

void BM_SessionCheck(benchmark::State& state) {
    const Installation& i = installation();
    TOvParameters global;
    global.SetData(i.global);
    ado::Connection connection(i.connectionString);
    connection.open();
    for (auto _ : state) benchmark::DoNotOptimize(server::requireSession(global, connection, 12 * 3600));
}

void BM_QueryWithSession(benchmark::State& state) {
    const Installation& i = installation();
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    for (auto _ : state) {
        if (blo_sm_seqno_query(i.global, i.seqnoRid, rstno, rststr, rstrs) != 1) state.SkipWithError(rststr.c_str());
    }
}

BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionCheck);
BENCHMARK(BM_QueryWithSession);

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double check = times_["BM_SessionCheck"], call = times_["BM_QueryWithSession"];
        if (check > 0 && call > check) {
            std::printf("session check: %.0f ns of a %.0f ns call, adds %.1f%% to the call without it (target 10%%)\n",
                        check, call, 100.0 * check / (call - check));
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
