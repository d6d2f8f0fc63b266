// A soak of mixed calls through a real orvex-host, bounded in time and in calls, printing a table
// minute by minute: calls per second, the p50 and p99 of reads and of writes, the p99 of each kind
// of write, the size of SQLite's write-ahead log, the host's memory and the load average. Each of
// the clients logs in, then loops over a fixed mix: queries (Ism_sql.Query), dictionary and
// glossary reads, number previews, address-book inserts, updates and deletes, document number
// draws (Ism_document.Insert), lendings and returns of its own dossier files, and a fresh login
// every so often. At the end it checks that every row, draw and lending is where the calls left
// it, and prints the write p99 of the last minutes against that of the first ten.
//
//   build/bin/soak_bench [--database sqlite|postgresql] [--minutes M] [--clients N] [--calls MAX]
//                        [--readers N [--read-seconds S]] [--administrators N] [--folder DIR]
//                        [--trace] [--keep]
//   scripts/with-postgres build/bin/soak_bench --database postgresql --minutes 12
//
// --readers runs that many operators beside the clients, each looping queries that read for about
// S seconds (20 by default), started apart so that they overlap: the log's size minute by minute
// shows whether reads that overlap keep it from starting over. --administrators runs that many
// super users looping commands that read for some four seconds, then write: no clerk's write may
// be refused beside them. Their own outcomes are counted apart from the clients'. --folder puts
// the SQLite file in DIR (a small file system, to see a full disk told).
//
// --trace runs one call of each kind in this process afterwards, on the grown database, with the
// statement trace on, and prints every statement a call sent with the database's plan of it
// (EXPLAIN QUERY PLAN / EXPLAIN), to see which of them reads more as the tables grow. --keep leaves
// the database (and its folder) in place for a look afterwards.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_database.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/statement_trace.h"
#include "platform/com/activation.h"
#include "platform/recordset.h"
#include "shared/ovparameters.h"
#include "shared/password_hash.h"
#include "tests/com/host_process.h"
#include "tlb/quillan_tlb.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;
using Clock = std::chrono::steady_clock;

namespace {

enum Kind { Query, Dictionary, Glossary, Preview, Login, Insert, Update, Delete, Draw, Lend, Return, KindCount };
const char* const kKindNames[KindCount] = {"query", "dict", "gloss", "preview", "login", "insert",
                                           "update", "delete", "draw", "lend", "return"};

const int kOperators = 4;
const int kFilesPerClient = 2;
const int kReloginEvery = 400;  // calls of a client between its logins
const char* const kPassword = "PW0123";

struct Options {
    std::string database = "sqlite";
    double minutes = 10;
    int clients = 64;
    long calls = 100000000;
    bool trace = false;
    bool keep = false;
    int readers = 0;
    double readSeconds = 20;
    int administrators = 0;
    std::string folder = "/tmp";
};

// Every call's time in microseconds, by minute of the run and kind.
class Samples {
public:
    void add(int minute, int kind, float micros) {
        std::lock_guard lock(mutex_);
        if (static_cast<int>(byMinute_.size()) <= minute) byMinute_.resize(minute + 1);
        byMinute_[minute][kind].push_back(micros);
    }
    std::vector<float> of(int minute, const std::vector<int>& kinds) {
        std::lock_guard lock(mutex_);
        std::vector<float> all;
        if (minute >= static_cast<int>(byMinute_.size())) return all;
        for (int kind : kinds) all.insert(all.end(), byMinute_[minute][kind].begin(), byMinute_[minute][kind].end());
        return all;
    }
    std::vector<float> of(int first, int last, const std::vector<int>& kinds) {
        std::vector<float> all;
        for (int m = first; m <= last; ++m) {
            std::vector<float> part = of(m, kinds);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

private:
    std::mutex mutex_;
    std::vector<std::array<std::vector<float>, KindCount>> byMinute_;
};

// The value at the fraction of the sorted sample, in milliseconds.
double percentile(std::vector<float> values, double fraction) {
    if (values.empty()) return 0;
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[at] / 1000.0;
}

std::vector<int> readKinds() { return {Query, Dictionary, Glossary, Preview}; }
std::vector<int> writeKinds() { return {Login, Insert, Update, Delete, Draw, Lend, Return}; }

// The CPU a process has used so far, in milliseconds.
double cpuMilliseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // utime and stime are fields 14 and 15; the fields after the command name start with field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double fileMiB(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0);
}

Variant bagOf(const std::vector<std::pair<std::string, Variant>>& values) {
    TOvParameters bag;
    for (const auto& [name, value] : values) bag.SetParam(name, value);
    return bag.GetData();
}

struct Installation {
    std::string connectionString;  // with the password: this program's own connection
    std::string clientConnection;  // as a client sends it
    std::string product;
    std::string sqliteFile;        // empty on PostgreSQL
};

// The database: the system's tables, operators op1..op4 with a password, a dictionary and a
// glossary to read, and kFilesPerClient dossier files on the shelf for each client.
Installation install(const Options& options, const std::filesystem::path& folder) {
    Installation made;
    if (options.database == "postgresql") {
        const char* server = std::getenv("ORVEX_TEST_PG");
        if (!server || !*server) {
            std::fprintf(stderr, "--database postgresql needs ORVEX_TEST_PG (scripts/with-postgres sets it)\n");
            std::exit(2);
        }
        auto parsed = ado::ConnectionString::parse(server);
        parsed.setValue("Initial Catalog", "orvex_soak_" + std::to_string(getpid()));
        made.connectionString = parsed.toString();
        made.product = "OrvexPg";
    } else {
        made.sqliteFile = (folder / "soak.db").string();
        made.connectionString = "Provider=SQLite;Data Source=" + made.sqliteFile;
        made.product = "Orvex";
    }
    const std::string hash = orvex::hashPassword(kPassword);
    prepareBenchDatabase(made.product, made.connectionString, "net", hash);
    ado::ConnectionString withoutPassword = ado::ConnectionString::parse(made.connectionString);
    withoutPassword.remove("Password");
    made.clientConnection = withoutPassword.toString();

    ado::Connection connection(made.connectionString);
    connection.open();
    connection.beginTrans();
    for (int o = 1; o <= kOperators; ++o) {
        connection.execute("insert into sm_opr(code,name,passwd,oprtype) values(:H_code,:H_code,:H_passwd,'普通')",
                           {{"H_code", Variant("op" + std::to_string(o))}, {"H_passwd", Variant(hash)}});
    }
    connection.executeRaw(
        "insert into sm_seqno(orderno,name,codetype,prefixlen,prefixstr,seqnolen,seqno,seqtype,subsystem,remark) "
        "values(2,'文档编号','',1,'D',11,0,'系统流水号','系统管理','文档的编号')");
    connection.executeRaw("insert into sm_datadic(orderno,name) values(1,'借阅人员')");
    for (int v = 0; v < 20; ++v) {
        connection.execute("insert into sm_datadic_desc(orderno,datadictype,name) values(0,'借阅人员',:H_name)",
                           {{"H_name", Variant("borrower" + std::to_string(v))}});
        connection.execute("insert into sm_glossary_desc(orderno,glossarytype,name) values(:H_o,'soak',:H_name)",
                           {{"H_o", Variant(std::int32_t{v})}, {"H_name", Variant("entry" + std::to_string(v))}});
    }
    connection.execute("insert into sm_opr(code,name,passwd,oprtype) values('chief','chief',:H_passwd,'超户')",
                       {{"H_passwd", Variant(hash)}});
    connection.executeRaw("insert into do_dossier_catalog(orderno,name,fnumber) values(1,'soak','DS0001')");
    const std::int32_t dossier = connection.queryRaw("select rid from do_dossier_catalog")->value(std::size_t{0}).toInt32();
    for (int f = 0; f < options.clients * kFilesPerClient; ++f) {
        connection.execute(
            "insert into do_interior_catalog(orderno,name,fnumber,dossier,fstate) values(:H_o,'file',:H_fnumber,:H_dossier,'未借')",
            {{"H_o", Variant(std::int32_t{f})}, {"H_fnumber", Variant("F" + std::to_string(100000 + f))},
             {"H_dossier", Variant(dossier)}});
    }
    connection.commitTrans();
    return made;
}

std::vector<std::int32_t> fileRids(const Installation& db) {
    ado::Connection connection(db.connectionString);
    connection.open();
    auto rows = connection.queryRaw("select rid from do_interior_catalog order by fnumber");
    std::vector<std::int32_t> rids;
    for (rows->first(); !rows->eof(); rows->next()) rids.push_back(rows->value(std::size_t{0}).toInt32());
    return rids;
}

// One client: its objects on the host, its session, its address-book rows and its files.
class Client {
public:
    Client(int index, const std::string& host, const Installation& db, std::vector<std::int32_t> files)
        : index_(index), db_(db), files_(std::move(files)), lent_(files_.size(), false) {
        ComPtr<IUnknown> tessaly = CreateRemote(CLASS_CoTessaly, host);
        ComPtr<IUnknown> quillan = CreateRemote(CLASS_CoQuillan, host);
        if (tessaly.query(sql_) != S_OK || tessaly.query(datadic_) != S_OK || tessaly.query(glossary_) != S_OK ||
            tessaly.query(seqno_) != S_OK || tessaly.query(opr_) != S_OK || tessaly.query(partaker_) != S_OK ||
            tessaly.query(document_) != S_OK || quillan.query(catalog_) != S_OK) {
            std::fprintf(stderr, "client %d cannot reach the host's objects\n", index);
            std::exit(1);
        }
    }

    // The kind of the client's next call, from a fixed mix: 8 reads to 8 writes, with a login
    // every kReloginEvery calls.
    // The long query of an operator beside the clients, or the read-then-write command of an
    // administrator: "" when it was answered, else what it was told.
    std::string loop(const std::string& code, const std::string& text, bool command) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        if (global_.isEmpty()) {
            const Variant bag = bagOf({{"Loginname", Variant(code)}, {"passwd", Variant(kPassword)}});
            const HRESULT hr = opr_->Login(
                bagOf({{"DBconnStr", Variant(db_.clientConnection)}, {"Product", Variant(db_.product)}}), bag, rstno,
                rststr, rstrs, result);
            if (FAILED(hr) || result != 1 || rstno != 0 || !rstrs.recordset()) return "login: " + rststr;
            global_ = bagOf({{"DBconnStr", Variant(db_.clientConnection)}, {"Product", Variant(db_.product)},
                             {"Session", rstrs.recordset()->value("session")}});
        }
        const HRESULT hr = command ? sql_->Dbaccess(global_, text, rstno, rststr, rstrs, result)
                                   : sql_->Query(global_, text, rstno, rststr, rstrs, result);
        if (FAILED(hr)) return "transport failure";
        return result == 1 ? "" : rststr;
    }

    int next() {
        static const int mix[] = {Query, Insert, Dictionary, Draw,   Glossary, Lend,   Preview, Update,
                                  Query, Return, Dictionary, Insert, Glossary, Delete, Preview, Draw};
        if (global_.isEmpty() || step_ % kReloginEvery == 0) {
            ++step_;
            return Login;
        }
        return mix[step_++ % std::size(mix)];
    }

    // Makes the call; "" when it did what it should, else what went wrong.
    std::string call(int kind) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        HRESULT hr = S_OK;
        const int serial = ++serial_;
        switch (kind) {
        case Login: {
            const Variant bag = bagOf({{"Loginname", Variant("op" + std::to_string(1 + index_ % kOperators))},
                                       {"passwd", Variant(kPassword)}});
            hr = opr_->Login(bagOf({{"DBconnStr", Variant(db_.clientConnection)}, {"Product", Variant(db_.product)}}),
                             bag, rstno, rststr, rstrs, result);
            if (SUCCEEDED(hr) && result == 1 && rstno == 0 && rstrs.recordset())
                global_ = bagOf({{"DBconnStr", Variant(db_.clientConnection)}, {"Product", Variant(db_.product)},
                                 {"Session", rstrs.recordset()->value("session")}});
            break;
        }
        case Query:
            hr = sql_->Query(global_, "select rid,name,orderno from sm_datadic_desc where datadictype='借阅人员' order by rid",
                             rstno, rststr, rstrs, result);
            break;
        case Dictionary:
            hr = datadic_->GetAllItems(global_, "借阅人员", rstno, rststr, rstrs, result);
            break;
        case Glossary:
            hr = glossary_->GetAllItems(global_, "soak", rstno, rststr, rstrs, result);
            break;
        case Preview: {
            std::string number;
            hr = seqno_->GetVno(global_, "文档编号", number, rstno, rststr, rstrs, result);
            if (number.empty()) return "no number previewed";
            break;
        }
        case Insert:
            hr = partaker_->Insert(global_,
                                   bagOf({{"name", Variant("p" + std::to_string(index_) + "-" + std::to_string(serial))},
                                          {"birthday", Variant("1990-01-01")},
                                          {"tel", Variant("555")}}),
                                   rstno, rststr, rstrs, result);
            if (SUCCEEDED(hr) && result == 1 && rstrs.recordset()) partakers_.push_back(rstrs.recordset()->value("rid").toInt32());
            break;
        case Update:
            if (partakers_.empty()) return "";
            hr = partaker_->Update(global_, partakers_.back(), bagOf({{"tel", Variant(std::to_string(serial))}}), rstno,
                                   rststr, rstrs, result);
            break;
        case Delete:
            // Every other row inserted is deleted again, so the address book grows at half the rate.
            if (partakers_.empty()) return "";
            hr = partaker_->Delete(global_, partakers_.front(), rstno, rststr, rstrs, result);
            if (SUCCEEDED(hr) && result == 1) partakers_.erase(partakers_.begin());
            break;
        case Draw:
            hr = document_->Insert(global_, bagOf({{"name", Variant("doc")}, {"content", Variant("soak")}}), rstno,
                                   rststr, rstrs, result);
            if (SUCCEEDED(hr) && result == 1) ++documents_;
            break;
        case Lend:
        case Return: {
            // Lends the next file on the shelf, or returns the next one lent.
            const bool lending = kind == Lend;
            std::size_t f = 0;
            while (f < files_.size() && lent_[f] == lending) ++f;
            if (f == files_.size()) return "";
            const Variant request =
                lending ? bagOf({{"rid", Variant(files_[f])}, {"fjdate", Variant("2026-12-01")},
                                 {"fjperson", Variant("borrower" + std::to_string(serial % 20))},
                                 {"fjends", Variant(std::int32_t{30})}, {"fjdescr", Variant("soak")}})
                        : bagOf({{"rid", Variant(files_[f])}, {"fdate", Variant("2026-12-10")},
                                 {"fbperson", Variant("borrower0")}});
            hr = lending ? catalog_->outreg(global_, request, rstno, rststr, rstrs, result)
                         : catalog_->inreg(global_, request, rstno, rststr, rstrs, result);
            if (SUCCEEDED(hr) && result == 1) {
                lent_[f] = lending;
                if (lending) ++lendings_;
            }
            break;
        }
        }
        if (FAILED(hr)) return "transport failure";
        if (result != 1) return rststr.empty() ? "refused" : rststr;
        return "";
    }

    long lendings() const { return lendings_; }
    long documents() const { return documents_; }
    long partakers() const { return static_cast<long>(partakers_.size()); }
    long lentNow() const { return std::count(lent_.begin(), lent_.end(), true); }

private:
    int index_;
    const Installation& db_;
    std::vector<std::int32_t> files_;
    std::vector<bool> lent_;
    std::vector<std::int32_t> partakers_;
    Variant global_;
    long step_ = 0, serial_ = 0, lendings_ = 0, documents_ = 0;
    ComPtr<Ism_sql> sql_;
    ComPtr<Ism_datadic> datadic_;
    ComPtr<Ism_glossary> glossary_;
    ComPtr<Ism_seqno> seqno_;
    ComPtr<Ism_opr> opr_;
    ComPtr<Ism_partaker> partaker_;
    ComPtr<Ism_document> document_;
    ComPtr<Ido_interior_catalog> catalog_;
};

void printMinute(int minute, Samples& samples, double seconds, double walMiB, long hostKiB, double hostCpuMs) {
    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    std::vector<int> all = readKinds();
    for (int k : writeKinds()) all.push_back(k);
    const std::vector<float> reads = samples.of(minute, readKinds()), writes = samples.of(minute, writeKinds());
    std::printf("%4d %8.0f %7.1f %7.1f %7.1f %7.1f", minute + 1, (reads.size() + writes.size()) / seconds,
                percentile(reads, 0.5), percentile(reads, 0.99), percentile(writes, 0.5), percentile(writes, 0.99));
    for (int k : writeKinds()) std::printf(" %7.1f", percentile(samples.of(minute, {k}), 0.99));
    std::printf(" %8.1f %7.0f %7.2f %5.2f\n", walMiB, hostKiB / 1024.0,
                hostCpuMs / std::max<double>(1.0, static_cast<double>(reads.size() + writes.size())), loads[0]);
    std::fflush(stdout);
}

// Runs one call of each kind in this process with the statement trace on, and prints what each
// sent with the database's plan of it.
void traceCalls(const Installation& db) {
    ado::Connection connection(db.connectionString);
    connection.open();
    // A file of its own on the shelf, under the number of a file the soak lent many times.
    connection.executeRaw("update do_interior_catalog set fnumber='F-soak' where fnumber='F100000'");
    connection.executeRaw("insert into do_interior_catalog(orderno,name,fnumber,dossier,fstate) values(0,'file','F100000',0,'未借')");
    Client client(0, "", db,
                  {connection.queryRaw("select rid from do_interior_catalog where fnumber='F100000'")->value(std::size_t{0}).toInt32()});
    const bool sqlite = connection.dialect() == ado::Dialect::SQLite;
    for (int kind : {Login, Query, Dictionary, Glossary, Preview, Insert, Update, Delete, Draw, Lend, Return}) {
        ado::StatementTrace::clear();
        ado::StatementTrace::setEnabled(true);
        const std::string failure = client.call(kind);
        ado::StatementTrace::setEnabled(false);
        std::printf("\n== %s%s\n", kKindNames[kind], failure.empty() ? "" : (" (failed: " + failure + ")").c_str());
        for (const ado::TraceEntry& entry : ado::StatementTrace::entries()) {
            std::printf("  %s\n", entry.text.c_str());
            const std::string lead = entry.text.substr(0, 6);
            if (lead != "select" && lead != "update" && lead != "delete" && lead != "insert") continue;
            ado::Parameters parameters;
            for (const auto& [name, value] : entry.parameters) parameters.emplace_back(name, Variant(value));
            try {
                auto plan = connection.query((sqlite ? "explain query plan " : "explain ") + entry.text, parameters);
                const std::size_t column = sqlite ? 3 : 0;
                for (plan->first(); !plan->eof(); plan->next())
                    std::printf("      | %s\n", plan->value(column).toText().c_str());
            } catch (const std::exception& e) {
                std::printf("      | (no plan: %s)\n", e.what());
            }
        }
    }
}

// The steps of a recursive count that reads for about `seconds` here, measured on the database.
long long sqliteSteps(const Installation& db, double seconds) {
    if (db.sqliteFile.empty()) return 0;
    ado::Connection connection(db.connectionString);
    connection.open();
    const auto start = Clock::now();
    connection.queryRaw("with recursive c(x) as (select 1 union all select x+1 from c where x < 2000000) select count(*) from c");
    const double perMillion = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 2;
    return static_cast<long long>(seconds * 1000 / std::max(perMillion, 1.0) * 1'000'000);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--database" && more) options.database = argv[++i];
        else if (a == "--minutes" && more) options.minutes = std::atof(argv[++i]);
        else if (a == "--clients" && more) options.clients = std::atoi(argv[++i]);
        else if (a == "--calls" && more) options.calls = std::atol(argv[++i]);
        else if (a == "--readers" && more) options.readers = std::atoi(argv[++i]);
        else if (a == "--read-seconds" && more) options.readSeconds = std::atof(argv[++i]);
        else if (a == "--administrators" && more) options.administrators = std::atoi(argv[++i]);
        else if (a == "--folder" && more) options.folder = argv[++i];
        else if (a == "--trace") options.trace = true;
        else if (a == "--keep") options.keep = true;
        else {
            std::fprintf(stderr, "usage: soak_bench [--database sqlite|postgresql] [--minutes M] [--clients N] [--calls MAX] "
                                 "[--readers N [--read-seconds S]] [--administrators N] [--folder DIR] [--trace] [--keep]\n");
            std::exit(2);
        }
    }
    return options;
}

void registerLibrary(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto registerServer = library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != S_OK) {
        std::fprintf(stderr, "cannot register %s\n", path);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::string pattern = options.folder + "/orvex-soak-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a folder in %s\n", options.folder.c_str());
        return 2;
    }
    const std::filesystem::path folder = pattern;
    setenv("ORVEX_REGISTRY", (folder / "registry").c_str(), 1);
    registerLibrary(ORVEX_TESSALY_LIBRARY);
    registerLibrary(ORVEX_QUILLAN_LIBRARY);
    registerTessalyProxies();
    registerQuillanProxies();
    const Installation db = install(options, folder);
    const std::vector<std::int32_t> files = fileRids(db);

    HostProcess host;
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < options.clients; ++c) {
        clients.push_back(std::make_unique<Client>(
            c, host.address(), db,
            std::vector<std::int32_t>(files.begin() + c * kFilesPerClient, files.begin() + (c + 1) * kFilesPerClient)));
    }
    // The operators' long queries and the administrators' commands, each on a client of its own.
    const std::string readText = db.sqliteFile.empty()
                                     ? "select count(*) as n from (select pg_sleep(" + std::to_string(options.readSeconds) +
                                           ")) s, sm_datadic_desc"
                                     : "with recursive c(x) as (select (select count(*) from sm_datadic_desc) union all "
                                       "select x+1 from c where x < " + std::to_string(sqliteSteps(db, options.readSeconds)) +
                                           ") select count(*) as n from c";
    const std::string commandText = (db.sqliteFile.empty()
                                         ? std::string("select pg_sleep(4)")
                                         : "with recursive c(x) as (select (select count(*) from sm_parameter) union all "
                                           "select x+1 from c where x < " + std::to_string(sqliteSteps(db, 4)) +
                                               ") select count(*) as n from c") +
                                    "; update sm_seqno set remark = remark where name = 'BX'";
    std::vector<std::unique_ptr<Client>> others;
    for (int o = 0; o < options.readers + options.administrators; ++o)
        others.push_back(std::make_unique<Client>(options.clients + o, host.address(), db, std::vector<std::int32_t>()));
    std::atomic<long> longReads{0}, commands{0};
    std::mutex otherMutex;
    std::map<std::string, long> otherTexts;  // what the readers and administrators were told, when not answered

    Samples samples;
    std::atomic<long> calls{0}, errors{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    std::map<std::string, long> errorTexts;
    const auto start = Clock::now();
    const auto minuteOf = [&](Clock::time_point at) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(at - start).count() / 60);
    };
    std::vector<std::thread> threads;
    for (auto& client : clients) {
        threads.emplace_back([&, c = client.get()] {
            while (!stop && calls.fetch_add(1) < options.calls) {
                const int kind = c->next();
                const auto began = Clock::now();
                const std::string failure = c->call(kind);
                const auto ended = Clock::now();
                samples.add(minuteOf(began), kind, std::chrono::duration<float, std::micro>(ended - began).count());
                if (!failure.empty()) {
                    ++errors;
                    std::lock_guard lock(errorMutex);
                    ++errorTexts[std::string(kKindNames[kind]) + ": " + failure];
                }
            }
        });
    }

    for (int o = 0; o < static_cast<int>(others.size()); ++o) {
        threads.emplace_back([&, o, c = others[o].get()] {
            const bool administrator = o >= options.readers;
            // The readers start apart, so that each read overlaps the next.
            if (!administrator)
                std::this_thread::sleep_for(std::chrono::duration<double>(options.readSeconds * o / options.readers));
            while (!stop) {
                const std::string told = c->loop(administrator ? "chief" : "op1", administrator ? commandText : readText,
                                                 administrator);
                ++(administrator ? commands : longReads);
                if (told.empty()) continue;
                std::lock_guard lock(otherMutex);
                ++otherTexts[std::string(administrator ? "command: " : "long read: ") + told.substr(0, 200)];
            }
        });
    }

    double loads[3] = {0, 0, 0};
    getloadavg(loads, 3);
    std::printf("soak on %s through orvex-host: %d clients, %d operators reading %.0f s at a time, %d "
                "administrators looping commands, %.1f minutes at most, %ld calls at most; load average at the start "
                "%.2f %.2f %.2f; %d processors\n",
                options.database.c_str(), options.clients, options.readers, options.readSeconds,
                options.administrators, options.minutes, options.calls, loads[0], loads[1], loads[2],
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("times in ms; p99 per kind of write; wal: SQLite's -wal file at the minute's end; cpu/call: the host's CPU ms per call\n");
    std::printf("%4s %8s %7s %7s %7s %7s", "min", "calls/s", "rd p50", "rd p99", "wr p50", "wr p99");
    for (int k : writeKinds()) std::printf(" %7s", kKindNames[k]);
    std::printf(" %8s %7s %7s %5s\n", "wal MiB", "hostMiB", "cpu/call", "load1");
    const std::string wal = db.sqliteFile.empty() ? "" : db.sqliteFile + "-wal";
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.minutes * 60));
    int minute = 0;
    double cpuBefore = cpuMilliseconds(host.pid());
    while (true) {
        const auto minuteEnd = start + std::chrono::minutes(minute + 1);
        while (Clock::now() < std::min(minuteEnd, end) && calls.load() < options.calls)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Clock::now() < minuteEnd) break;  // a partial minute: reported after the clients stop
        const double cpu = cpuMilliseconds(host.pid());
        printMinute(minute, samples, 60.0, wal.empty() ? 0 : fileMiB(wal), residentKiB(host.pid()), cpu - cpuBefore);
        cpuBefore = cpu;
        ++minute;
    }
    stop = true;
    for (std::thread& t : threads) t.join();
    const double lastSeconds = std::chrono::duration<double>(Clock::now() - (start + std::chrono::minutes(minute))).count();
    if (lastSeconds >= 5)
        printMinute(minute, samples, lastSeconds, wal.empty() ? 0 : fileMiB(wal), residentKiB(host.pid()),
                    cpuMilliseconds(host.pid()) - cpuBefore);
    const int lastMinute = lastSeconds >= 5 ? minute : minute - 1;

    // Write p99 of the first ten minutes (or the first half of a shorter run) against the last
    // minutes (the last three, or the second half).
    const int firstEnd = std::min(9, std::max(0, lastMinute / 2));
    const int lastStart = std::max(firstEnd + 1, lastMinute - 2);
    if (lastMinute >= 1) {
        const double early = percentile(samples.of(0, firstEnd, writeKinds()), 0.99);
        const double late = percentile(samples.of(lastStart, lastMinute, writeKinds()), 0.99);
        std::printf("write p99: minutes 1-%d %.1f ms, minutes %d-%d %.1f ms: %.2fx (target <= 2x)\n", firstEnd + 1, early,
                    lastStart + 1, lastMinute + 1, late, late / std::max(early, 0.001));
    }
    std::printf("per kind over the run (ms):");
    for (int k = 0; k < KindCount; ++k) {
        const std::vector<float> all = samples.of(0, lastMinute, {k});
        std::printf(" %s %zu calls p50 %.1f p99 %.1f;", kKindNames[k], all.size(), percentile(all, 0.5), percentile(all, 0.99));
    }
    std::printf("\n");

    // Everything the clients did is in the database.
    long lendings = 0, documents = 0, partakers = 0, lent = 0;
    for (const auto& client : clients) {
        lendings += client->lendings();
        documents += client->documents();
        partakers += client->partakers();
        lent += client->lentNow();
    }
    ado::Connection check(db.connectionString);
    check.open();
    const auto count = [&](const std::string& sql) { return check.queryRaw(sql)->value(std::size_t{0}).toInt64(); };
    const long storedLendings = count("select count(*) from do_interior_his");
    const long storedDocuments = count("select count(*) from sm_document");
    const long distinctNumbers = count("select count(distinct fno) from sm_document");
    const long storedPartakers = count("select count(*) from sm_partaker");
    const long storedLent = count("select count(*) from do_interior_catalog where fstate='已借'");
    const long openLendings = count("select count(*) from do_interior_his where bkstatus<>'是'");
    const long sessions = count("select count(*) from sm_session");
    const bool consistent = storedLendings == lendings && storedDocuments == documents && distinctNumbers == documents &&
                            storedPartakers == partakers && storedLent == lent && openLendings == lent;
    std::printf("%ld errors; lendings %ld/%ld, documents %ld/%ld (distinct numbers %ld), address book %ld/%ld, "
                "files lent %ld/%ld (open lendings %ld), sessions %ld: %s\n",
                errors.load(), storedLendings, lendings, storedDocuments, documents, distinctNumbers, storedPartakers,
                partakers, storedLent, lent, openLendings, sessions, consistent ? "consistent" : "INCONSISTENT");
    for (const auto& [text, n] : errorTexts) std::printf("  %ld x %s\n", n, text.c_str());
    if (!others.empty()) {
        std::printf("beside them: %ld long reads, %ld administrators' commands; not answered:\n", longReads.load(),
                    commands.load());
        for (const auto& [text, n] : otherTexts) std::printf("  %ld x %s\n", n, text.c_str());
    }
    others.clear();
    if (!db.sqliteFile.empty())
        std::printf("database %.1f MiB, -wal %.1f MiB\n", fileMiB(db.sqliteFile), fileMiB(wal));
    clients.clear();
    host.stop();

    if (options.trace) traceCalls(db);
    if (options.keep) {
        std::printf("kept: %s\n", ado::maskPassword(db.connectionString).c_str());
        return errors.load() == 0 && consistent ? 0 : 1;
    }
    if (db.sqliteFile.empty()) {
        auto parsed = ado::ConnectionString::parse(db.connectionString);
        const std::string name = parsed.value("Initial Catalog");
        parsed.setValue("Initial Catalog", "postgres");
        ado::Connection admin(parsed.toString());
        admin.open();
        admin.executeRaw("drop database if exists " + name + " with (force)");
    }
    std::filesystem::remove_all(folder);
    return errors.load() == 0 && consistent ? 0 : 1;
}
