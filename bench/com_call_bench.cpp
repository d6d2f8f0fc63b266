// The cost of a server call through the object model's boundary, measured side by side in one
// run on one row of sm_seqno:
//   remote:     Ism_sql.Query through orvex-host on loopback, against an empty gRPC unary call
//               to the same host plus the same select run directly on a held connection;
//   in-process: the same call on an object in this process, against the direct select;
// and the calls per second of remote queries with 1, 8 and 32 concurrent clients (one object
// each). SQLite always; PostgreSQL as well when ORVEX_TEST_PG names a server:
//   scripts/with-postgres build/bin/com_call_bench
#include <dlfcn.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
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

struct Database {
    const char* label;
    std::string connectionString;
    Variant global;
};

Database prepare(const char* label, const std::string& product, const std::string& connectionString) {
    BenchDatabase db = prepareBenchDatabase(product, connectionString, "net");
    return {label, db.connectionString, db.global};
}

// Microseconds per operation: the median of five rounds of `count` operations.
double microsecondsPerCall(int count, const std::function<void()>& operation) {
    for (int i = 0; i < count / 10; ++i) operation();  // warm up
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) operation();
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[2];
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
    const int count = 2000;
    ado::Connection direct(db.connectionString);
    direct.open();
    const double select = microsecondsPerCall(count, [&] {
        if (direct.queryRaw(kSelect)->recordCount() != 1) std::exit(1);
    });

    grpc::GenericStub empty(grpc::CreateChannel(host.address(), grpc::InsecureChannelCredentials()));
    const double emptyCall = microsecondsPerCall(count, [&] {
        grpc::Slice nothing("");
        grpc::ByteBuffer request(&nothing, 1), reply;
        grpc::ClientContext context;
        std::atomic<bool> done{false};
        std::mutex mutex;
        std::condition_variable finished;
        empty.UnaryCall(&context, "/orvex.bench/Empty", grpc::StubOptions(), &request, &reply, [&](grpc::Status) {
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done.load(); });
    });

    // The same through the stub the proxies use, to a handler that does next to nothing.
    auto stub = remoting::ComHost::NewStub(grpc::CreateChannel(host.address(), grpc::InsecureChannelCredentials()));
    const double minimalCall = microsecondsPerCall(count, [&] {
        remoting::ReleaseRequest request;
        request.set_client_id("bench");
        request.set_object_id(1);
        remoting::Status reply;
        grpc::ClientContext context;
        stub->Release(&context, request, &reply);
    });

    ComPtr<Ism_sql> remote = createSql(host.address());
    const double remoteCall = microsecondsPerCall(count, [&] { query(*remote, db.global); });
    ComPtr<Ism_sql> local = createSql("");
    const double localCall = microsecondsPerCall(count, [&] { query(*local, db.global); });

    std::printf("\n%s, one row of sm_seqno (median of 5 rounds of %d calls)\n", db.label, count);
    std::printf("  direct select on a held connection      %9.1f us\n", select);
    std::printf("  empty gRPC unary call to the host       %9.1f us\n", emptyCall);
    std::printf("  minimal call through the host's stub    %9.1f us   (the remote call: %.2fx this + direct select)\n",
                minimalCall, remoteCall / (minimalCall + select));
    std::printf("  Ism_sql.Query through orvex-host        %9.1f us   %.2fx (empty call + direct select), target 1.5x\n",
                remoteCall, remoteCall / (emptyCall + select));
    std::printf("  Ism_sql.Query in-process                %9.1f us   %.2fx the direct select, target 1.2x\n",
                localCall, localCall / select);

    for (int clients : {1, 8, 32}) {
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
        const long before = calls.load();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long done = calls.load() - before;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        for (std::thread& t : threads) t.join();
        std::printf("  %2d concurrent remote clients            %9.0f calls/s\n", clients, done / seconds);
    }
}

}  // namespace

int main() {
    char pattern[] = "/tmp/orvex-com-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
    void* library = dlopen(ORVEX_TESSALY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto registerServer = library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != S_OK) {
        std::fprintf(stderr, "cannot register %s\n", ORVEX_TESSALY_LIBRARY);
        return 1;
    }
    registerTessalyProxies();
    std::vector<Database> databases{
        prepare("SQLite", "Orvex", "Provider=SQLite;Data Source=" + (folder / "bench.db").string())};
    if (const char* server = std::getenv("ORVEX_TEST_PG"); server && *server) {
        auto parsed = ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_com_bench_" + std::to_string(getpid()));
        databases.push_back(prepare("PostgreSQL", "OrvexPg", parsed.toString()));
    }
    {
        HostProcess host;
        for (const Database& db : databases) measure(db, host);
        host.stop();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
