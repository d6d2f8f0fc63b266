// The cost of a server call through the object model's boundary, measured side by side in one
// run on one row of sm_seqno:
//   remote:     Ism_sql.Query through orvex-host on loopback, against the smallest real call
//               through the host's stub (a Release the host answers at once) plus the same
//               select run directly through sqlite3 / libpq on a held connection with the
//               statement prepared once (bench/direct_select.h);
//   in-process: the same call on an object in this process, against the direct select;
// every round runs each of these in turn, and each ratio is the median of the rounds' own ratios,
// so a disturbed moment weighs on a call and its baseline alike. Targets: the remote query 1.2x on
// SQLite, 1.5x on PostgreSQL; the in-process query 1.2x;
// what the host spent per call on the minimal call and on the remote query of one client alone
// (its CPU, and the kernel's share of it);
// and the calls per second of remote queries with 1, 8, 32 and 64 concurrent clients (one object
// each), with what the host spent on them: its CPU per call, the kernel's share of it, and the
// threads that showed up in it per second (its thread list sampled every millisecond, so threads
// that live shorter are missed); then the minimal call and the remote query once more, alone after
// the spell of 64 clients. SQLite always; PostgreSQL as well when ORVEX_TEST_PG names a
// server:
//   scripts/with-postgres build/bin/com_call_bench
#include <dirent.h>
#include <grpcpp/grpcpp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
#include "bench/direct_select.h"
#include "bench/registered_tessaly.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/registry.h"
#include "schema/database_schema.h"
#include "server/frame/sessions.h"
#include "shared/g_register.h"
#include "shared/ovparameters.h"
#include "tests/com/host_process.h"
#include "remoting.grpc.pb.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;
using Clock = std::chrono::steady_clock;

namespace {

const char* kSelect = "select rid,orderno,name,prefixstr,seqno,remark from sm_seqno where rid=1";
const char* kDirectSelect = "select rid,orderno,name,prefixstr,seqno,remark from sm_seqno where rid=";

struct Database {
    const char* label;
    std::string connectionString;
    Variant global;
    double callsAt32Before;  // the calls/s at 32 clients before the host served from a fixed set of threads
    const char* oneClientTarget;  // the calls/s one client should reach
    const char* remoteTarget;  // the remote query's most, as a multiple of minimal call + direct select
};

Database prepare(const char* label, const std::string& product, const std::string& connectionString,
                 double callsAt32Before, const char* oneClientTarget, const char* remoteTarget) {
    BenchDatabase db = prepareBenchDatabase(product, connectionString, "net");
    return {label, db.connectionString, db.global, callsAt32Before, oneClientTarget, remoteTarget};
}

// The CPU a process has used so far, in clock ticks, as user and kernel time.
struct CpuTicks {
    double user = 0;
    double kernel = 0;
};

CpuTicks cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) start with the state, field 3;
    // utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    CpuTicks ticks;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) ticks.user = std::stod(field);
        if (i == 15) ticks.kernel = std::stod(field);
    }
    return ticks;
}

// Watches a process's thread list, read every millisecond, for threads that were not there at
// the start.
class ThreadSampler {
public:
    explicit ThreadSampler(pid_t pid) : folder_("/proc/" + std::to_string(pid) + "/task") {
        const std::size_t initial = sample();
        thread_ = std::thread([this, initial] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sample();
            }
            newThreads_ = seen_.size() - initial;
        });
    }
    // The number of threads seen that were not there at the start.
    std::size_t stop() {
        stop_ = true;
        thread_.join();
        return newThreads_;
    }

private:
    std::size_t sample() {
        if (DIR* dir = opendir(folder_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.') seen_.insert(std::atoi(entry->d_name));
            }
            closedir(dir);
        }
        return seen_.size();
    }

    const std::string folder_;
    std::atomic<bool> stop_{false};
    std::set<int> seen_;  // the sampling thread's once started
    std::size_t newThreads_ = 0;
    std::thread thread_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Several operations measured in turn: five rounds, each running `count` calls of every operation
// one after another, so a disturbance of the machine weighs on neighbouring figures alike and a
// ratio is taken between figures of the same round. Per operation: the microseconds per call of
// each round, and, when a process is watched, the CPU it spent per call over its rounds (mean)
// with the kernel's share.
struct InterleavedCost {
    std::vector<double> rounds;
    double hostCpu = 0;
    double kernelShare = 0;
    double wall() const { return median(rounds); }
};

std::vector<InterleavedCost> interleavedCosts(int count, const std::vector<std::function<void()>>& operations,
                                              pid_t host = 0) {
    for (const auto& operation : operations)
        for (int i = 0; i < count / 10; ++i) operation();  // warm up
    std::vector<InterleavedCost> costs(operations.size());
    std::vector<CpuTicks> spent(operations.size());
    for (int round = 0; round < 5; ++round) {
        for (std::size_t o = 0; o < operations.size(); ++o) {
            const CpuTicks before = host ? cpuTicks(host) : CpuTicks{};
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i) operations[o]();
            costs[o].rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count);
            if (host) {
                const CpuTicks after = cpuTicks(host);
                spent[o].user += after.user - before.user;
                spent[o].kernel += after.kernel - before.kernel;
            }
        }
    }
    if (host)
        for (std::size_t o = 0; o < operations.size(); ++o) {
            const double user = spent[o].user, kernel = spent[o].kernel;
            costs[o].hostCpu = (user + kernel) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK)) / (5.0 * count);
            costs[o].kernelShare = user + kernel > 0 ? 100 * kernel / (user + kernel) : 0.0;
        }
    return costs;
}

// The median of the rounds' ratios: each round's figure over the same round's baseline.
double medianRatio(const std::vector<double>& measured, const std::vector<double>& baseline) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < measured.size() && r < baseline.size(); ++r) ratios.push_back(measured[r] / baseline[r]);
    return median(ratios);
}

// One operation alone: microseconds of wall time per call, the median of its five rounds.
double microsecondsPerCall(int count, const std::function<void()>& operation) {
    return interleavedCosts(count, {operation}).front().wall();
}

void query(Ism_sql& sql, const Variant& global) {
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant rstrs;
    if (FAILED(sql.Query(global, kSelect, rstno, rststr, rstrs, result)) || result != 1 ||
        rstrs.recordset()->recordCount() != 1) {
        std::fprintf(stderr, "the query failed: %s\n", rststr.c_str());
        std::exit(1);
    }
}

ComPtr<Ism_sql> createSql(const std::string& host) {
    ComPtr<Ism_sql> sql;
    if (CreateRemote(CLASS_CoTessaly, host).query(sql) != S_OK) std::exit(1);
    return sql;
}

void measure(const Database& db, HostProcess& host) {
    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    const int count = 2000;
    DirectSelect direct(db.connectionString, kDirectSelect);
    const std::function<void()> directSelect = [&] {
        if (direct.run(1) != 1) std::exit(1);
    };

    // The smallest real call: through the stub the proxies use, to a method the host serves,
    // whose handler does next to nothing (the object is unknown, so nothing is released).
    auto stub = remoting::ComHost::NewStub(grpc::CreateChannel(host.address(), grpc::InsecureChannelCredentials()));
    const std::function<void()> minimal = [&] {
        remoting::ReleaseRequest request;
        request.set_client_id("bench");
        request.set_object_id(1);
        remoting::Status reply;
        grpc::ClientContext context;
        stub->Release(&context, request, &reply);
    };
    ComPtr<Ism_sql> remote = createSql(host.address());
    ComPtr<Ism_sql> local = createSql("");
    // Each round runs the direct select, the minimal call, the remote query and the in-process
    // query in turn; each ratio is the median of the rounds' own ratios.
    const std::vector<InterleavedCost> costs = interleavedCosts(
        count, {directSelect, minimal, [&] { query(*remote, db.global); }, [&] { query(*local, db.global); }},
        host.pid());
    const InterleavedCost &selectCost = costs[0], &minimalCost = costs[1], &remoteCost = costs[2], &localCost = costs[3];
    const double select = selectCost.wall(), minimalCall = minimalCost.wall(), remoteCall = remoteCost.wall(),
                 localCall = localCost.wall();
    std::vector<double> remoteBaseline;
    for (std::size_t r = 0; r < selectCost.rounds.size(); ++r)
        remoteBaseline.push_back(minimalCost.rounds[r] + selectCost.rounds[r]);

    std::printf("\n%s, one row of sm_seqno (5 rounds of %d calls, each round every call in turn: medians, and the "
                "median of the rounds' ratios; load average %.2f %.2f %.2f)\n",
                db.label, count, loads[0], loads[1], loads[2]);
    std::printf("  direct select, prepared once            %9.1f us   (sqlite3 / libpq on a held connection)\n", select);
    std::printf("  minimal call through the host's stub    %9.1f us\n", minimalCall);
    std::printf("  Ism_sql.Query through orvex-host        %9.1f us   %.2fx (minimal call + direct select), target <= %s\n",
                remoteCall, medianRatio(remoteCost.rounds, remoteBaseline), db.remoteTarget);
    std::printf("  host CPU per call, one client alone: minimal call %.1f us (%.0f%% kernel), Ism_sql.Query %.1f us (%.0f%% kernel)\n",
                minimalCost.hostCpu, minimalCost.kernelShare, remoteCost.hostCpu, remoteCost.kernelShare);
    std::printf("  Ism_sql.Query in-process                %9.1f us   %.2fx the direct select, target <= 1.2x\n",
                localCall, medianRatio(localCost.rounds, selectCost.rounds));

    std::printf("  concurrent remote clients: more clients never fewer calls/s; at 32 at least %.0f calls/s; one client "
                "at least %s\n",
                2 * db.callsAt32Before, db.oneClientTarget);
    std::printf("  clients     calls/s   host CPU/call   kernel share   new host threads/s\n");
    const double tick = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<int, double> callsPerSecond;
    for (int clients : {1, 8, 32, 64}) {
        std::vector<ComPtr<Ism_sql>> objects;
        for (int c = 0; c < clients; ++c) objects.push_back(createSql(host.address()));
        std::atomic<long> calls{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                while (!stop) {
                    query(*objects[c], db.global);
                    calls.fetch_add(1, std::memory_order_relaxed);
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ThreadSampler sampler(host.pid());
        const CpuTicks cpuBefore = cpuTicks(host.pid());
        const long before = calls.load();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long done = calls.load() - before;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const CpuTicks cpuAfter = cpuTicks(host.pid());
        const std::size_t newThreads = sampler.stop();
        stop = true;
        for (std::thread& t : threads) t.join();
        const double user = cpuAfter.user - cpuBefore.user, kernel = cpuAfter.kernel - cpuBefore.kernel;
        callsPerSecond[clients] = done / seconds;
        std::printf("  %7d %11.0f %12.0f us %13.0f%% %21.0f\n", clients, done / seconds,
                    (user + kernel) * tick / std::max(done, 1L), user + kernel > 0 ? 100 * kernel / (user + kernel) : 0.0,
                    newThreads / seconds);
    }

    std::printf("  calls/s from 32 to 64 clients: %+.1f%% (target: never fewer)\n",
                100.0 * (callsPerSecond[64] - callsPerSecond[32]) / std::max(callsPerSecond[32], 1.0));

    // A lone client after the busy spell should be served as quickly as before it.
    const double minimalAfter = microsecondsPerCall(count, minimal);
    const double remoteAfter = microsecondsPerCall(count, [&] { query(*remote, db.global); });
    std::printf("  after the spell of 64 clients: minimal call %.1f us (%.2fx before), Ism_sql.Query %.1f us (%.2fx before)\n",
                minimalAfter, minimalAfter / minimalCall, remoteAfter, remoteAfter / remoteCall);
}

}  // namespace

int main() {
    const std::filesystem::path folder = registryWithTessaly("orvex-com-bench", ORVEX_TESSALY_LIBRARY);
    std::vector<Database> databases{
        prepare("SQLite", "Orvex", "Provider=SQLite;Data Source=" + (folder / "bench.db").string(), 8000, "none set",
                "1.2x")};
    if (const char* server = std::getenv("ORVEX_TEST_PG"); server && *server) {
        auto parsed = ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_com_bench_" + std::to_string(getpid()));
        databases.push_back(prepare("PostgreSQL", "OrvexPg", parsed.toString(), 3500, "1723 calls/s, aim 2500", "1.5x"));
    }
    {
        HostProcess host;
        for (const Database& db : databases) measure(db, host);
        host.stop();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
