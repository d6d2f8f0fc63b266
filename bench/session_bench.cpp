// Sign-in and the session check, on SQLite:
//   BM_Login            Ism_opr.Login of an operator with a password (Argon2id dominates)
//   BM_PasswordHash     one Argon2id hash with the server's parameters
//   BM_SessionCheck     the check every call makes of a session seen a moment ago, on its own
//   BM_QueryWithSession    a read call (blo_sm_seqno_query of one row), session check included
//   BM_QueryWithoutSession the same call's work without the check: the call's scope without a
//                          session, the same snapshot, business object and select
// Both calls have another connection write the rule's row between any two of them (outside the
// timing), so that neither answers from anything kept of an earlier call. After the table: what
// the check adds, (with - without) / without, beside the target.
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
#include "server/frame/call_frame.h"
#include "server/frame/dpo_sm_seqno.h"
#include "server/frame/sessions.h"
#include "server/operators/blo_sm_opr.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "shared/password_hash.h"

using namespace orvex;

namespace {

using Installation = BenchDatabase;

const Installation& installation() {
    static const Installation made = [] {
        char pattern[] = "/tmp/orvex-session-bench-XXXXXX";
        const std::filesystem::path folder = mkdtemp(pattern);
        setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
        return prepareBenchDatabase("Orvex", "Provider=SQLite;Data Source=" + (folder / "bench.db").string(), "single",
                                    orvex::hashPassword("PW0123"));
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
    for (auto _ : state) benchmark::DoNotOptimize(orvex::hashPassword("PW0123"));
}

void BM_SessionCheck(benchmark::State& state) {
    const Installation& i = installation();
    TOvParameters global;
    global.SetData(i.global);
    ado::Connection connection(i.connectionString);
    connection.open();
    for (auto _ : state) benchmark::DoNotOptimize(server::requireSession(global, connection, 12 * 3600));
}

// Runs the call, each one after a write of the rule's row by another connection.
template <typename Call>
void callAfterWrites(benchmark::State& state, Call&& call) {
    const Installation& i = installation();
    ado::Connection writer(i.connectionString);
    writer.open();
    const ado::Parameters rid{{"H_rid", Variant(i.seqnoRid)}};
    std::int32_t rstno = 0;
    std::string rststr;
    Variant rstrs;
    for (auto _ : state) {
        state.PauseTiming();
        writer.execute("update sm_seqno set seqno=seqno+1 where rid=:H_rid", rid);
        state.ResumeTiming();
        if (call(i, rstno, rststr, rstrs) != 1 || rstrs.recordset()->recordCount() != 1) state.SkipWithError(rststr.c_str());
    }
}

void BM_QueryWithSession(benchmark::State& state) {
    callAfterWrites(state, [](const Installation& i, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        return blo_sm_seqno_query(i.global, i.seqnoRid, rstno, rststr, rstrs);
    });
}

// What blo_sm_seqno_query does, less the session check: the read frame's scope without a
// session, the snapshot its check would have taken, the business object and its select.
void BM_QueryWithoutSession(benchmark::State& state) {
    callAfterWrites(state, [](const Installation& i, std::int32_t& rstno, std::string& rststr, Variant& rstrs) {
        server::CallScope call(i.global, server::CallScope::Session::NotNeeded);
        call.connection().holdReads();
        auto bfo = server::makeBusinessObject(server::sm_seqno_settings(), call.connection());
        bfo->Query(i.global, i.seqnoRid, rstno, rststr, rstrs);
        call.connection().releaseReads();
        return 1;
    });
}

BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionCheck);
BENCHMARK(BM_QueryWithSession);
BENCHMARK(BM_QueryWithoutSession);

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double with = times_["BM_QueryWithSession"], without = times_["BM_QueryWithoutSession"];
        if (with > 0 && without > 0) {
            std::printf("session check: the call takes %.0f ns with it and %.0f ns without, adds %.1f%% (target <= 10%%)\n",
                        with, without, 100.0 * (with - without) / without);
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
