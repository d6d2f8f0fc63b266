// How writes scale out over hosts on one PostgreSQL database, and what PostgreSQL spends of the
// processors per write. One database on the server ORVEX_TEST_PG names is written through 1, 2
// and 4 real orvex-host processes, each pinned to processors of its own (taskset), by a few
// client threads per host, each with its own object on its host, for a few seconds per host
// count. Per host count it prints the writes per second, PostgreSQL's CPU per write (the
// postmaster and every process it started, ended ones included), the hosts' CPU per write and
// the load average. The writes: Ism_seqno.Insert (a new numbering rule, by the super user) and
// Ism_document.Insert (a document under a number drawn from its rule).
//
// Builds are compared side by side: --build NAME=DIR (repeated) names a build folder whose
// bin/orvex-host, bin/orvex-regsvr and lib/libTessaly.so serve that build's runs; the builds take
// turns within each round, so a busy machine weighs on all of them alike. Without --build, this
// build alone.
//
// --statements adds, per build and write, what one write sends to PostgreSQL: every statement's
// calls per write and its execution and planning time, from pg_stat_statements, measured with one
// host and one client. The module is loaded into the server first when it is not (the server is
// restarted: it must be a throw-away one, as with-postgres starts, with ORVEX_TEST_PG_ADMIN and
// ORVEX_PG_RESTART set).
//
//   scripts/with-postgres build/bin/write_scaleout_bench --build main=/work/main/build --build this=build
//   options: [--rounds N] [--seconds S] [--clients-per-host N] [--cpus-per-host N] [--hosts 1,2,4]
//            [--write seqno|document|both] [--statements]
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
#include "bench/process_cpu.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_pool.h"
#include "platform/ado/connection_string.h"
#include "platform/com/activation.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"
#include "tests/com/host_process.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;
using Clock = std::chrono::steady_clock;

namespace {

enum class Write { Seqno, Document };
const char* writeName(Write write) { return write == Write::Seqno ? "Ism_seqno.Insert" : "Ism_document.Insert"; }

struct Build {
    std::string name;
    std::filesystem::path folder;
    std::filesystem::path registry;  // the registry its hosts read: this database, its libraries
};

struct Options {
    std::vector<Build> builds;
    int rounds = 3;
    double seconds = 5;
    int clientsPerHost = 4;
    int cpusPerHost = 1;
    std::vector<int> hosts{1, 2, 4};
    std::vector<Write> writes{Write::Seqno, Write::Document};
    bool statements = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: write_scaleout_bench [--build NAME=DIR]... [--rounds N] [--seconds S] [--clients-per-host N]\n"
                 "                            [--cpus-per-host N] [--hosts 1,2,4] [--write seqno|document|both] "
                 "[--statements]\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--build" && more) {
            const std::string value = argv[++i];
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) usage();
            options.builds.push_back({value.substr(0, equals), std::filesystem::absolute(value.substr(equals + 1)), {}});
        } else if (a == "--rounds" && more) {
            options.rounds = std::atoi(argv[++i]);
        } else if (a == "--seconds" && more) {
            options.seconds = std::atof(argv[++i]);
        } else if (a == "--clients-per-host" && more) {
            options.clientsPerHost = std::atoi(argv[++i]);
        } else if (a == "--cpus-per-host" && more) {
            options.cpusPerHost = std::atoi(argv[++i]);
        } else if (a == "--hosts" && more) {
            options.hosts.clear();
            std::string list = argv[++i];
            for (std::size_t at = 0; at < list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                options.hosts.push_back(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        } else if (a == "--write" && more) {
            const std::string which = argv[++i];
            if (which == "seqno") options.writes = {Write::Seqno};
            else if (which == "document") options.writes = {Write::Document};
            else if (which != "both") usage();
        } else if (a == "--statements") {
            options.statements = true;
        } else {
            usage();
        }
    }
    if (options.builds.empty())
        options.builds.push_back(
            {"this", std::filesystem::path(ORVEX_HOST_PROGRAM).parent_path().parent_path(), {}});
    return options;
}

Variant bagOf(const std::vector<std::pair<std::string, Variant>>& values) {
    TOvParameters bag;
    for (const auto& [name, value] : values) bag.SetParam(name, value);
    return bag.GetData();
}

// Runs a program to its end; its exit status. (Signal 0 sends nothing: stop only waits.)
int run(const std::vector<std::string>& argv) {
    ChildProcess child(argv);
    return child.stop(0);
}

// The server process of the database: the parent of this program's own backend.
pid_t postgresServer(const std::string& connectionString) {
    ado::Connection connection(connectionString);
    connection.open();
    const pid_t backend = static_cast<pid_t>(connection.queryRaw("select pg_backend_pid()")->value(std::size_t{0}).toInt64());
    return bench::parentOf(backend);
}

double loadAverage() {
    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    return loads[0];
}

// One client thread's object and the names it writes under.
class Client {
public:
    Client(const std::string& host, Write write, const Variant& global, std::string tag)
        : write_(write), global_(global), tag_(std::move(tag)) {
        ComPtr<IUnknown> tessaly = CreateRemote(CLASS_CoTessaly, host);
        if (!tessaly || (write == Write::Seqno ? tessaly.query(seqno_) : tessaly.query(document_)) != S_OK) {
            std::fprintf(stderr, "cannot reach the host %s\n", host.c_str());
            std::exit(1);
        }
    }

    // One write; exits on a failure, which would make every figure meaningless.
    void once() {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        HRESULT hr = S_OK;
        const std::string serial = std::to_string(++serial_);
        if (write_ == Write::Seqno)
            hr = seqno_->Insert(global_,
                                bagOf({{"name", Variant(tag_ + "-" + serial)}, {"prefixstr", Variant("W")},
                                       {"remark", Variant("write bench")}}),
                                rstno, rststr, rstrs, result);
        else
            hr = document_->Insert(global_, bagOf({{"name", Variant("doc" + serial)}, {"content", Variant("bench")}}),
                                   rstno, rststr, rstrs, result);
        if (FAILED(hr) || result != 1) {
            std::fprintf(stderr, "%s failed: %s\n", writeName(write_), FAILED(hr) ? "transport failure" : rststr.c_str());
            std::exit(1);
        }
    }

private:
    Write write_;
    Variant global_;
    std::string tag_;
    long serial_ = 0;
    ComPtr<Ism_seqno> seqno_;
    ComPtr<Ism_document> document_;
};

// Hosts of one build, each pinned to processors of its own.
class Hosts {
public:
    Hosts(const Build& build, int count, int cpusPerHost) {
        setenv("ORVEX_REGISTRY", build.registry.c_str(), 1);
        const int processors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
        for (int h = 0; h < count; ++h) {
            std::string cpus;
            for (int c = 0; c < cpusPerHost; ++c)
                cpus += (c ? "," : "") + std::to_string((h * cpusPerHost + c) % processors);
            hosts_.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
                "/usr/bin/taskset", "-c", cpus, (build.folder / "bin" / "orvex-host").string(), "--listen", "127.0.0.1:0"}));
            const std::string port = hosts_.back()->waitFor("listening on [^ ]*:([0-9]+)");
            if (port.empty()) {
                std::fprintf(stderr, "orvex-host of %s did not start: %s\n", build.name.c_str(), hosts_.back()->output().c_str());
                std::exit(1);
            }
            addresses_.push_back("127.0.0.1:" + port);
        }
    }
    ~Hosts() {
        for (auto& host : hosts_) host->stop();
    }
    const std::vector<std::string>& addresses() const { return addresses_; }
    double cpuMilliseconds() const {
        double sum = 0;
        for (const auto& host : hosts_) sum += bench::processCpuMilliseconds(host->pid());
        return sum;
    }

private:
    std::vector<std::unique_ptr<ChildProcess>> hosts_;
    std::vector<std::string> addresses_;
};

struct Spell {
    double writesPerSecond = 0;
    double postgresCpuPerWrite = 0;  // ms
    double hostCpuPerWrite = 0;      // ms
    double load = 0;
};

// Writes through the hosts for the given time, after a second to warm up; `during` runs just
// before the measured time begins and `after` just after it ends, with the writes still going.
Spell writeSpell(const Build& build, Write write, int hostCount, int clientsPerHost, int cpusPerHost, double seconds,
                 const Variant& global, pid_t postgres, const std::string& tag,
                 const std::function<void()>& before = {}, const std::function<void()>& after = {}) {
    Hosts hosts(build, hostCount, cpusPerHost);
    std::vector<std::unique_ptr<Client>> clients;
    for (int h = 0; h < hostCount; ++h)
        for (int c = 0; c < clientsPerHost; ++c)
            clients.push_back(std::make_unique<Client>(hosts.addresses()[h], write, global,
                                                       tag + "-" + std::to_string(h) + "-" + std::to_string(c)));
    std::atomic<long> writes{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& client : clients)
        threads.emplace_back([&, c = client.get()] {
            while (!stop) {
                c->once();
                writes.fetch_add(1, std::memory_order_relaxed);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (before) before();
    const double postgresBefore = bench::serverCpuMilliseconds(postgres), hostsBefore = hosts.cpuMilliseconds();
    const long writesBefore = writes.load();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long done = writes.load() - writesBefore;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double postgresAfter = bench::serverCpuMilliseconds(postgres), hostsAfter = hosts.cpuMilliseconds();
    if (after) after();
    stop = true;
    for (std::thread& t : threads) t.join();
    Spell spell;
    spell.writesPerSecond = done / elapsed;
    spell.postgresCpuPerWrite = (postgresAfter - postgresBefore) / std::max(done, 1L);
    spell.hostCpuPerWrite = (hostsAfter - hostsBefore) / std::max(done, 1L);
    spell.load = loadAverage();
    return spell;
}

// The statements of one write from pg_stat_statements, for the bench database only.
struct StatementCost {
    std::string query;
    double calls = 0;
    double execMicros = 0;  // per call
    double planMicros = 0;  // per call
};

std::vector<StatementCost> statementCosts(ado::Connection& admin, const std::string& database) {
    auto rows = admin.queryRaw(
        "select s.query, s.calls, s.total_exec_time, s.total_plan_time from pg_stat_statements s join pg_database d on "
        "d.oid=s.dbid where d.datname='" + database + "' and s.query not like '%pg_stat_statements%' order by "
        "s.total_exec_time+s.total_plan_time desc");
    std::vector<StatementCost> costs;
    for (rows->first(); !rows->eof(); rows->next()) {
        StatementCost cost;
        cost.query = rows->value(std::size_t{0}).toText();
        cost.calls = rows->value(std::size_t{1}).toDouble();
        cost.execMicros = 1000.0 * rows->value(std::size_t{2}).toDouble() / std::max(cost.calls, 1.0);
        cost.planMicros = 1000.0 * rows->value(std::size_t{3}).toDouble() / std::max(cost.calls, 1.0);
        costs.push_back(std::move(cost));
    }
    return costs;
}

// Loads pg_stat_statements into the throw-away server when it is not loaded; false when it cannot.
bool statementStatistics(const std::string& adminConnection) {
    const char* restart = std::getenv("ORVEX_PG_RESTART");
    try {
        {
            ado::Connection admin(adminConnection);
            admin.open();
            if (admin.queryRaw("show shared_preload_libraries")->value(std::size_t{0}).toText().find("pg_stat_statements") ==
                std::string::npos) {
                if (!restart || !*restart) return false;
                admin.executeRaw("alter system set shared_preload_libraries='pg_stat_statements'");
                admin.close();
                ado::ConnectionPool::instance().clear();
                if (std::system(restart) != 0) return false;
            }
        }
        ado::Connection admin(adminConnection);
        admin.open();
        admin.executeRaw("create extension if not exists pg_stat_statements");
        // Known to the server only once the module is loaded.
        admin.executeRaw("alter system set pg_stat_statements.track_planning=on");
        admin.queryRaw("select pg_reload_conf()");
        admin.queryRaw("select count(*) from pg_stat_statements");
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_stat_statements unavailable: %s\n", e.what());
        return false;
    }
}

void printStatements(const Build& build, Write write, const std::string& adminConnection, const std::string& database,
                     const Variant& global, pid_t postgres, double seconds) {
    ado::Connection admin(adminConnection);
    admin.open();
    std::vector<StatementCost> costs;
    const std::function<void()> reset = [&] { admin.queryRaw("select pg_stat_statements_reset()"); };
    // The spell counts the writes between the reset and the read.
    const Spell spell = writeSpell(build, write, 1, 1, 1, seconds, global, postgres, "st-" + build.name, reset,
                                   [&] { costs = statementCosts(admin, database); });
    const double writes = std::max(1.0, spell.writesPerSecond * seconds);
    std::printf("\n%s, %s: the statements of one write (one host, one client, %.0f writes/s, PostgreSQL CPU %.3f ms "
                "per write, load %.1f)\n",
                build.name.c_str(), writeName(write), spell.writesPerSecond, spell.postgresCpuPerWrite, spell.load);
    std::printf("  %8s %9s %9s %9s  %s\n", "calls/wr", "exec us", "plan us", "us/write", "statement");
    double sumExec = 0, sumPlan = 0;
    for (const StatementCost& cost : costs) {
        const double callsPerWrite = cost.calls / writes;
        if (callsPerWrite < 0.005) continue;
        const double perWrite = callsPerWrite * (cost.execMicros + cost.planMicros);
        sumExec += callsPerWrite * cost.execMicros;
        sumPlan += callsPerWrite * cost.planMicros;
        std::string text = cost.query;
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (text.size() > 110) text = text.substr(0, 107) + "...";
        std::printf("  %8.2f %9.1f %9.1f %9.1f  %s\n", callsPerWrite, cost.execMicros, cost.planMicros, perWrite,
                    text.c_str());
    }
    std::printf("  per write: execution %.1f us, planning %.1f us; the rest of PostgreSQL's %.0f us is the protocol, "
                "parsing, binding, transaction ends and background work\n",
                sumExec, sumPlan, spell.postgresCpuPerWrite * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    const char* server = std::getenv("ORVEX_TEST_PG");
    if (!server || !*server) {
        std::fprintf(stderr, "needs ORVEX_TEST_PG (scripts/with-postgres sets it)\n");
        return 2;
    }
    const char* adminServer = std::getenv("ORVEX_TEST_PG_ADMIN");
    if (options.statements && !(adminServer && *adminServer && statementStatistics(adminServer))) {
        std::fprintf(stderr, "--statements: pg_stat_statements cannot be loaded; going on without the statement tables\n");
        options.statements = false;
    }

    char pattern[] = "/tmp/orvex-write-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::filesystem::path settings = folder / "registry";
    setenv("ORVEX_REGISTRY", settings.c_str(), 1);
    registerTessalyProxies();
    auto parsed = ado::ConnectionString::parse(server);
    const std::string database = "orvex_write_bench_" + std::to_string(getpid());
    parsed.setValue("Initial Catalog", database);
    const BenchDatabase db = prepareBenchDatabase("OrvexPg", parsed.toString(), "net");
    {
        ado::Connection connection(db.connectionString);
        connection.open();
        connection.executeRaw(
            "insert into sm_seqno(orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,remark) "
            "values(2,'文档编号','',1,'D',11,0,'系统流水号','系统管理','文档的编号')");
    }
    // Each build's hosts read a registry of their own: the database's settings, that build's library.
    for (Build& build : options.builds) {
        build.registry = folder / ("registry-" + build.name);
        std::filesystem::copy(settings, build.registry, std::filesystem::copy_options::recursive);
        setenv("ORVEX_REGISTRY", build.registry.c_str(), 1);
        if (run({(build.folder / "bin" / "orvex-regsvr").string(), "/s", (build.folder / "lib" / "libTessaly.so").string()}) != 0) {
            std::fprintf(stderr, "cannot register the server library of %s\n", build.folder.c_str());
            return 1;
        }
    }
    const pid_t postgres = postgresServer(db.connectionString);

    std::printf("writes through 1..%d orvex-host processes on one PostgreSQL database; each host pinned to %d "
                "processor(s) of its own, %d client threads per host, %.0f s per spell; %ld processors\n",
                options.hosts.back(), options.cpusPerHost, options.clientsPerHost, options.seconds,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("PostgreSQL CPU: the server and all its processes, per write; host CPU: all hosts', per write; load: "
                "1-minute load average at the spell's end\n");
    // Per build, write and host count: the figures of every round.
    std::map<std::string, std::map<Write, std::map<int, std::vector<Spell>>>> all;
    for (int round = 1; round <= options.rounds; ++round) {
        for (Write write : options.writes) {
            for (const Build& build : options.builds) {
                std::printf("round %d %-20s %-8s", round, writeName(write), build.name.c_str());
                for (int hosts : options.hosts) {
                    const Spell spell = writeSpell(build, write, hosts, options.clientsPerHost, options.cpusPerHost,
                                                   options.seconds, db.global, postgres,
                                                   "w" + std::to_string(round) + build.name + std::to_string(hosts));
                    all[build.name][write][hosts].push_back(spell);
                    std::printf(" | %d host%s %6.0f/s pg %.3f ms host %.3f ms load %.1f", hosts, hosts > 1 ? "s" : " ",
                                spell.writesPerSecond, spell.postgresCpuPerWrite, spell.hostCpuPerWrite, spell.load);
                    std::fflush(stdout);
                }
                std::printf("\n");
            }
        }
    }

    std::printf("\nmedians of %d rounds: writes/s (scale-out against one host), PostgreSQL CPU ms per write\n",
                options.rounds);
    for (Write write : options.writes) {
        for (const Build& build : options.builds) {
            std::printf("  %-20s %-8s", writeName(write), build.name.c_str());
            const auto median = [](std::vector<double> values) {
                std::sort(values.begin(), values.end());
                return values.empty() ? 0.0 : values[values.size() / 2];
            };
            double one = 0;
            for (int hosts : options.hosts) {
                std::vector<double> rates, cpus;
                for (const Spell& spell : all[build.name][write][hosts]) {
                    rates.push_back(spell.writesPerSecond);
                    cpus.push_back(spell.postgresCpuPerWrite);
                }
                const double rate = median(rates);
                if (hosts == options.hosts.front()) one = rate;
                std::printf(" | %d: %6.0f/s x%.2f pg %.3f ms", hosts, rate, rate / std::max(one, 1.0), median(cpus));
            }
            std::printf("\n");
        }
    }

    if (options.statements)
        for (Write write : options.writes)
            for (const Build& build : options.builds)
                printStatements(build, write, adminServer, database, db.global, postgres, options.seconds);

    ado::ConnectionPool::instance().clear();
    parsed.setValue("Initial Catalog", "postgres");
    ado::Connection admin(parsed.toString());
    admin.open();
    admin.executeRaw("drop database if exists " + database + " with (force)");
    std::filesystem::remove_all(folder);
    return 0;
}
