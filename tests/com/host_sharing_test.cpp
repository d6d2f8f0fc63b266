// How a real orvex-host shares itself among its callers, on SQLite and on PostgreSQL: one
// operator's flood of slow queries against another operator's calls, a crowd guessing one login
// name, the answers held at once, what a stranger's message makes the host hold, and sessions
// ended through another host on the same database.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ado/client_query.h"
#include "platform/ado/client_statements.h"
#include "platform/ado/connection_string.h"
#include "platform/net.h"
#include "platform/com/remoting_settings.h"
#include "server/frame/login_throttle.h"
#include "server/frame/statement_failure.h"
#include "platform/ado/statement_stop.h"
#include "shared/password_hash.h"
#include "tests/com/com_environment.h"
#include "tests/com/host_measures.h"
#include "tests/com/raw_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kSessionRefused = "会话无效或已过期，请重新登录";
// The threads the host's call pool may start beside those it always has, those it keeps once
// started, the timer threads gRPC starts beside its own under load, and the one that watches what
// the database sends while clients' statements run.
constexpr std::size_t kHostCallThreads = 64;
constexpr std::size_t kKeptCallThreads = 4;
constexpr std::size_t kGrpcTimerThreads = 2;
constexpr std::size_t kReceiveWatcherThreads = 1;

// What a call answered: the transport's code, the method's result and its last three outputs.
struct Answer {
    HRESULT code = E_FAIL;
    int result = -1;
    std::int32_t rstno = -1;
    std::string rststr;
    std::vector<Variant> outputs;
    bool served() const { return code == S_OK && result == 1; }
};

// What became of answers of `rows` rows asked side by side: served whole, refused because the
// host's room for answers was full, or anything else, kept to be shown. Safe to count from
// several threads.
class AnswerTally {
public:
    explicit AnswerTally(int rows) : rows_(static_cast<std::size_t>(rows)) {}
    void count(const Answer& answer) {
        if (answer.served() && answer.outputs.back().recordset()->recordCount() == rows_) {
            ++served;
        } else if (answer.rststr.find(ado::kClientAnswersFull) != std::string::npos) {
            ++full;
        } else {
            std::lock_guard lock(mutex_);
            surprises.push_back(answer.rststr);
        }
    }

    std::atomic<int> served{0}, full{0};
    std::vector<std::string> surprises;

private:
    const std::size_t rows_;
    std::mutex mutex_;
};

// A client of a host with one Tessaly object of its own; each method is called with the inputs
// given and the outputs rstno, rststr and rstrs after them.
class Client {
public:
    // The id is made unique: the host keeps a client id bound to its first connection a while.
    Client(const std::string& address, const std::string& id, const grpc::ChannelArguments& arguments = ownConnection())
        : raw_(address, id + "-" + std::to_string(++serial), arguments), object_(raw_.activate()) {}

    Answer call(const IID& iid, DISPID dispid, std::vector<Variant> args) {
        args.insert(args.end(), {Variant(std::int32_t{0}), Variant(""), Variant()});
        return answerOf(raw_.invoke(object_, iid, dispid, args));
    }
    // As call, but the caller gives up after the timeout: false when no answer came by then.
    bool callWithin(std::chrono::milliseconds timeout, const IID& iid, DISPID dispid, std::vector<Variant> args,
                    Answer& answer) {
        args.insert(args.end(), {Variant(std::int32_t{0}), Variant(""), Variant()});
        remoting::InvokeReply reply;
        const grpc::Status status = raw_.invokeWithin(timeout, object_, iid, dispid, args, reply);
        if (!status.ok()) {
            answer = Answer{};
            answer.rststr = status.error_message();
            return false;
        }
        answer = answerOf(reply);
        return true;
    }
    static Answer answerOf(const remoting::InvokeReply& reply) {
        Answer answer;
        answer.code = reply.status().code();
        if (answer.code != S_OK) {
            answer.rststr = reply.status().text();
            return answer;
        }
        answer.result = fromWire(reply.result()).toInt32();
        for (const remoting::Value& output : reply.outputs()) answer.outputs.push_back(fromWire(output));
        const std::size_t n = answer.outputs.size();
        if (n >= 3) {
            answer.rstno = answer.outputs[n - 3].toInt32();
            answer.rststr = answer.outputs[n - 2].isText() ? answer.outputs[n - 2].text() : "";
        }
        return answer;
    }
    // The global bag GetInfo answers for the product.
    Variant getInfo(const std::string& product) {
        const Answer info = call(Ism_system::iid, 101, {Variant(product), Variant("1.0"), Variant()});
        EXPECT_TRUE(info.served()) << info.rststr;
        return info.outputs.empty() ? Variant() : info.outputs[0];
    }
    // A login with the bag GetInfo answered; an accepted one gives its global bag with the session.
    Answer login(const Variant& info, const std::string& name, const std::string& passwd, Variant* global = nullptr) {
        Answer answer = call(Ism_opr::iid, 301, {info, bag({{"loginname", Variant(name)}, {"passwd", Variant(passwd)}})});
        if (global && answer.served() && answer.rstno == 0) {
            TOvParameters signedIn;
            signedIn.SetData(info);
            signedIn.SetParam("Session", answer.outputs.back().recordset()->value("session"));
            *global = signedIn.GetData();
        }
        return answer;
    }
    Answer query(const Variant& global, const std::string& sql) { return call(Ism_sql::iid, 301, {global, Variant(sql)}); }
    Answer command(const Variant& global, const std::string& sql) { return call(Ism_sql::iid, 302, {global, Variant(sql)}); }
    Answer changePassword(const Variant& global, const std::string& oldPassword, const std::string& newPassword) {
        return call(Ism_opr::iid, 302,
                    {global, bag({{"oldpasswd", Variant(oldPassword)}, {"newpasswd", Variant(newPassword)}})});
    }

private:
    static inline std::atomic<int> serial{0};
    RawClient raw_;
    std::uint64_t object_;
};

enum class Database { SQLite, PostgreSQL };

// A product of the test installation on a database of its own, served by the installation's
// host (or one a test starts): SQLite, or a fresh database on the PostgreSQL server that
// scripts/with-postgres started (ORVEX_TEST_PG; those cases are skipped without it).
class HostSharing : public ::testing::TestWithParam<Database> {
protected:
    void SetUp() override {
        static int counter = 0;
        product_ = "OrvexSharing" + std::to_string(++counter);
        if (GetParam() == Database::SQLite) {
            connectionString_ =
                "Provider=SQLite;Data Source=" + (ComEnvironment::instance().folder() / (product_ + ".db")).string();
        } else {
            const char* server = std::getenv("ORVEX_TEST_PG");
            if (server == nullptr || *server == '\0') GTEST_SKIP() << "ORVEX_TEST_PG is not set";
            pgDatabase_ = "orvex_h" + std::to_string(::getpid()) + "_" + std::to_string(counter);
            auto parsed = ado::ConnectionString::parse(server);
            parsed.setValue("Initial Catalog", pgDatabase_);
            connectionString_ = parsed.toString();
        }
        schema::createDatabase(connectionString_);
        ado::Connection connection(connectionString_);
        connection.open();
        connection.executeRaw("insert into sm_parameter(orderno, name, hvalue) values (1, '公司名称', '澄岳测试公司')");
    }
    void TearDown() override {
        if (pgDatabase_.empty()) return;
        auto parsed = ado::ConnectionString::parse(std::getenv("ORVEX_TEST_PG"));
        parsed.setValue("Initial Catalog", "postgres");
        ado::Connection admin(parsed.toString());
        admin.open();
        admin.executeRaw("drop database if exists " + pgDatabase_ + " with (force)");
    }

    // The product's DWORDs under its Console\ key.
    void settings(std::initializer_list<std::pair<const char*, std::uint32_t>> values) {
        ComEnvironment::instance().addProduct(product_, values, connectionString_);
    }
    // Returns the operator's rid.
    std::int32_t addOperator(const std::string& code, const std::string& passwd, const std::string& type = "普通") {
        ado::Connection connection(connectionString_);
        connection.open();
        connection.execute("insert into sm_opr(code,name,oprtype,passwd) values(:H_code,:H_code,:H_type,:H_passwd)",
                           {{"H_code", Variant(code)}, {"H_type", Variant(type)},
                            {"H_passwd", Variant(orvex::hashPassword(passwd))}});
        return connection.query("select rid from sm_opr where code=:H_code", {{"H_code", Variant(code)}})
            ->value(std::size_t{0})
            .toInt32();
    }
    // A statement of the test's own on the product's database, as its owner, beside the host.
    std::shared_ptr<Recordset> own(const std::string& sql) const {
        ado::Connection connection(connectionString_);
        connection.open();
        return connection.queryRaw(sql);
    }
    // The reader's sessions of this database that run a statement or hold a transaction now
    // (PostgreSQL), as the server sees them.
    std::int64_t busyReaders() const {
        const std::string seats = ado::clientReaderName(ado::ConnectionString::parse(connectionString_).user()) + "\\_%";
        return own("select count(*) from pg_stat_activity where datname = current_database() and usename like '" +
                   seats + "' and state <> 'idle'")
            ->value(std::size_t{0})
            .toInt64();
    }
    // The operator "qian" and the super user "chief", made and signed in through the client: their
    // global bags.
    std::pair<Variant, Variant> operatorAndChief(Client& client) {
        addOperator("qian", "q1");
        addOperator("chief", "c1", "超户");
        const Variant info = client.getInfo(product_);
        Variant reader, chief;
        EXPECT_EQ(client.login(info, "qian", "q1", &reader).rstno, 0);
        EXPECT_EQ(client.login(info, "chief", "c1", &chief).rstno, 0);
        return {reader, chief};
    }
    // What an operator's query through the host at `address` answers, asked after his login.
    Answer anotherOperatorsQuery(const std::string& address, const std::string& code, const std::string& passwd) {
        Client other(address, "another");
        Variant global;
        EXPECT_EQ(other.login(other.getInfo(product_), code, passwd, &global).rstno, 0);
        return other.query(global, "select count(*) as n from sm_opr");
    }
    // A query that would run for minutes, on either database.
    static std::string endlessQuery() {
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < 100000000000) "
               "select count(*) as done from n";
    }
    // The super user chief logged in on `admin`, and the operator zhao (password "z1") added;
    // `info` is the product's, for further logins.
    Variant chiefWithZhao(Client& admin, Variant& info) {
        addOperator("chief", "c1", "超户");
        addOperator("zhao", "z1");
        info = admin.getInfo(product_);
        Variant chief;
        EXPECT_EQ(admin.login(info, "chief", "c1", &chief).rstno, 0);
        return chief;
    }
    // Writes some forty megabytes to the SQLite file's log while a read holds the log, so that
    // nothing of it is copied into the file meanwhile. Needs the row orderno = 2 of sm_parameter.
    void fillTheLog() const {
        ado::Connection reader(connectionString_), writer(connectionString_);
        reader.open();
        writer.open();
        reader.holdReads();
        reader.queryRaw("select count(*) from sm_parameter");
        writer.executeRaw("update sm_parameter set hvalue = hex(randomblob(20000000)) where orderno = 2");
        reader.releaseReads();
    }
    // An answer of `rows` rows of one text of `bytes` bytes each.
    std::string textRows(int rows, int bytes) const {
        const std::string n = std::to_string(rows), size = std::to_string(bytes);
        if (GetParam() == Database::PostgreSQL)
            return "select repeat('x', " + size + ") as x from generate_series(1, " + n + ")";
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < " + n +
               ") select printf('%.*c', " + size + ", 'x') as x from n";
    }
    // An answer of `rows` rows of a kilobyte each.
    std::string kilobyteRows(int rows) const {
        if (GetParam() == Database::PostgreSQL)
            return "select i, repeat('x', 1024) as x from generate_series(1, " + std::to_string(rows) + ") as i";
        return "with recursive n(i) as (select 1 union all select i+1 from n where i < " + std::to_string(rows) +
               ") select i, hex(zeroblob(512)) as x from n";
    }

    std::string product_;
    std::string connectionString_;
    std::string pgDatabase_;
};

INSTANTIATE_TEST_SUITE_P(Databases, HostSharing, ::testing::Values(Database::SQLite, Database::PostgreSQL),
                         [](const auto& info) { return info.param == Database::SQLite ? "SQLite" : "PostgreSQL"; });

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST_P(HostSharing, OneOperatorsFloodOfSlowQueriesNeitherFailsNorStallsAnothersCalls) {
    // Eight sessions, a wait of two seconds for one, and a query stopped after three: a call that
    // had to wait for a session longer than the wait fails, so a failure counts every stall.
    settings({{"DatabaseSessions", 8}, {"DatabaseWaitSeconds", 2}, {"QueryTimeoutSeconds", 3}});
    addOperator("qian", "q1");
    addOperator("zhao", "z1");
    const std::string address = ComEnvironment::instance().host().address();
    Client other(address, "fair-other");
    const Variant info = other.getInfo(product_);
    Variant flooderBag, otherBag;
    ASSERT_EQ(other.login(info, "zhao", "z1", &otherBag).rstno, 0);
    ASSERT_EQ(other.login(info, "qian", "q1", &flooderBag).rstno, 0);

    std::vector<std::string> failures;
    const auto timed = [&](std::vector<double>& latencies, const char* what, const std::function<bool(Answer&)>& call) {
        const auto start = Clock::now();
        Answer answer;
        const bool ok = call(answer);
        latencies.push_back(millisecondsSince(start));
        if (!ok) failures.push_back(std::string(what) + ": " + answer.rststr);
    };
    // The other operator's queries, reads, GetInfo and logins, one round.
    const auto round = [&](std::vector<double>& latencies) {
        timed(latencies, "query",
              [&](Answer& a) { return (a = other.query(otherBag, "select count(*) as n from sm_opr")).served(); });
        timed(latencies, "GetInfo", [&](Answer& a) {
            a = other.call(Ism_system::iid, 101, {Variant(product_), Variant("1.0"), Variant()});
            return a.served();
        });
        timed(latencies, "Ism_pgm.QueryBlurBy",
              [&](Answer& a) { return (a = other.call(Ism_pgm::iid, 106, {otherBag, bag({})})).served(); });
        timed(latencies, "login", [&](Answer& a) { return (a = other.login(info, "zhao", "z1")).served() && a.rstno == 0; });
    };
    std::vector<double> quiet, flooded;
    for (int i = 0; i < 5; ++i) round(quiet);

    // Sixteen of one operator's slow queries at a time, for four seconds.
    const auto until = Clock::now() + 4s;
    std::atomic<int> timedOut{0}, queued{0};
    std::mutex mutex;
    std::vector<std::string> floodSurprises;
    std::vector<std::thread> flood;
    for (int i = 0; i < 16; ++i) {
        flood.emplace_back([&, i] {
            Client flooder(address, "fair-flood-" + std::to_string(i));
            while (Clock::now() < until) {
                const Answer answer = flooder.query(flooderBag, endlessQuery());
                if (answer.rststr.find("查询超时") != std::string::npos) {
                    ++timedOut;
                } else if (answer.rststr.find("查询过多：您已有") != std::string::npos) {
                    ++queued;
                } else {
                    std::lock_guard lock(mutex);
                    floodSurprises.push_back(answer.rststr);
                }
            }
        });
    }

    // Meanwhile the other operator's calls are all served.
    std::this_thread::sleep_for(500ms);
    while (Clock::now() < until - 500ms) round(flooded);
    for (std::thread& t : flood) t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << quiet.size() + flooded.size()
                                  << " calls failed, the first: " << failures.front();
    EXPECT_TRUE(floodSurprises.empty()) << floodSurprises.front();
    // The flood was real: the operator's share of queries ran until stopped, and the rest of his
    // queries waited in his own queue and were told why.
    EXPECT_GE(timedOut.load(), 4);
    EXPECT_GE(queued.load(), 1);
    std::sort(quiet.begin(), quiet.end());
    std::sort(flooded.begin(), flooded.end());
    std::printf("other operator's calls: alone median %.1f ms, slowest %.1f ms; during the flood %zu calls, %zu failed, "
                "median %.1f ms, slowest %.1f ms\n",
                quiet[quiet.size() / 2], quiet.back(), flooded.size(), failures.size(), flooded[flooded.size() / 2],
                flooded.back());
}

TEST_P(HostSharing, AStormOfLongQueriesIsAnsweredWithinItsWaitOnABoundedNumberOfThreads) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "a query that sleeps is PostgreSQL's";
    // A call waits two seconds at most for its turn in the host and two for the database; each
    // query sleeps three. Eighty clients of eight sessions send four queries each at once: far
    // more than the host has threads for, and each client's own calls take turns on its object.
    constexpr int kWait = 2, kSleep = 3, kSessions = 8, kClients = 80, kCallsEach = 4;
    settings({{"DatabaseWaitSeconds", kWait}});
    RemotingSettings waits({{"CallWaitSeconds", kWait}});
    HostProcess host;
    Client first(host.address(), "storm-login");
    const Variant info = first.getInfo(product_);
    std::vector<Variant> sessions(kSessions);
    for (int i = 0; i < kSessions; ++i) {
        addOperator("storm" + std::to_string(i), "s1");
        ASSERT_EQ(first.login(info, "storm" + std::to_string(i), "s1", &sessions[i]).rstno, 0);
    }
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<Client>(host.address(), "storm"));
    const std::size_t idle = threadCount(host.pid());

    std::atomic<bool> storming{true};
    std::atomic<std::size_t> mostThreads{0};
    std::thread watch([&] {
        while (storming) {
            mostThreads = std::max(mostThreads.load(), threadCount(host.pid()));
            std::this_thread::sleep_for(20ms);
        }
    });
    std::mutex mutex;
    std::vector<std::string> surprises;
    std::atomic<int> served{0}, refused{0};
    double slowest = 0;
    std::vector<std::thread> calls;
    for (int i = 0; i < kClients * kCallsEach; ++i) {
        calls.emplace_back([&, i] {
            const auto start = Clock::now();
            Answer answer;
            const bool answered = clients[static_cast<std::size_t>(i % kClients)]->callWithin(
                60s, Ism_sql::iid, 301,
                {sessions[static_cast<std::size_t>(i % kSessions)],
                 Variant("select pg_sleep(" + std::to_string(kSleep) + ") as slept")},
                answer);
            const double took = millisecondsSince(start);
            std::lock_guard lock(mutex);
            slowest = std::max(slowest, took);
            // A refusal says the wait the host measured for the call, which is the bound's own.
            if (answered && answer.served()) ++served;
            else if (answered && (answer.rststr.find("查询过多") != std::string::npos ||
                                  answer.rststr.find("服务器正忙：这次调用等候了 " + std::to_string(kWait) + " 秒") !=
                                      std::string::npos)) ++refused;
            else surprises.push_back(answer.rststr);
        });
    }
    for (std::thread& t : calls) t.join();
    storming = false;
    watch.join();
    std::printf("%d queries of %d s: %d served, %d refused, slowest answer %.1f s; host threads %zu idle, %zu at most\n",
                kClients * kCallsEach, kSleep, served.load(), refused.load(), slowest / 1000, idle, mostThreads.load());
    EXPECT_TRUE(surprises.empty()) << surprises.size() << " calls neither served nor refused, the first: "
                                   << surprises.front();
    EXPECT_GE(served.load(), kSessions);
    EXPECT_GE(refused.load(), 1);
    // Every call is answered, served or refused by the waits the host and the server measured;
    // how long the answers took on this machine's clock (its load included) is shown above only.
    // The host's threads: those it always has, at most the call pool's bound more, the two timer
    // threads gRPC adds to its own under load, and the watcher of what the database sends.
    EXPECT_LE(mostThreads.load(), idle + kHostCallThreads + kGrpcTimerThreads + kReceiveWatcherThreads);
    // Once the calls are over, the threads the storm started leave again, but for the few the pool
    // always keeps.
    EXPECT_TRUE(eventually([&] { return threadCount(host.pid()) <= idle + kKeptCallThreads + kGrpcTimerThreads; }, 40s))
        << threadCount(host.pid()) << " threads, " << idle << " before the storm";
}

TEST_P(HostSharing, ACrowdGuessingOneNameIsCheckedNoFasterThanOneGuesser) {
    // Two failures free, then 200 ms doubling up to 1 s. Whoever asks, the attempts past the free
    // ones are checked one at a time, each after the delay the failure before it earned: the n-th
    // attempt checked cannot be answered sooner after the crowd began than the sum of the delays
    // before it (0, 0, 0.2, 0.6, 1.4, 2.4 s). The crowd guesses until six attempts
    // were checked, however long a busy machine takes for them, and each is held to that schedule.
    settings({{"LoginFreeFailures", 2}, {"LoginDelayMilliseconds", 200}, {"LoginMaxDelaySeconds", 1}});
    addOperator("sun", "right1");
    const std::string address = ComEnvironment::instance().host().address();
    Client owner(address, "crowd-owner");
    const Variant info = owner.getInfo(product_);
    const auto earliest = [](std::size_t attempt) {  // in ms after the start, for the 1st, 2nd, ...
        double at = 0, delay = 200;
        for (std::size_t failure = 2; failure < attempt; ++failure, delay = std::min(delay * 2, 1000.0)) at += delay;
        return at;
    };

    constexpr std::size_t kChecked = 6;
    const auto start = Clock::now();
    const auto giveUp = start + 60s;
    std::atomic<int> turnedAway{0};
    std::mutex mutex;
    std::vector<double> checkedAt;  // ms after the start, as each checked attempt was answered
    std::vector<std::string> surprises;
    std::vector<std::thread> crowd;
    for (int i = 0; i < 12; ++i) {
        crowd.emplace_back([&, i] {
            Client guesser(address, "crowd-" + std::to_string(i));
            for (;;) {
                {
                    std::lock_guard lock(mutex);
                    if (checkedAt.size() >= kChecked || Clock::now() > giveUp) return;
                }
                const Answer answer = guesser.login(info, "sun", "wrong");
                const double at = millisecondsSince(start);
                std::lock_guard lock(mutex);
                if (answer.served() && answer.rstno == 600003) checkedAt.push_back(at);
                else if (answer.rststr == server::kLoginTurnRefused) ++turnedAway;
                else surprises.push_back(answer.rststr);
            }
        });
    }
    for (std::thread& t : crowd) t.join();
    std::sort(checkedAt.begin(), checkedAt.end());
    std::printf("12 guessers: %zu attempts checked in %.0f ms, %d turned away\n", checkedAt.size(),
                checkedAt.empty() ? 0.0 : checkedAt.back(), turnedAway.load());
    EXPECT_TRUE(surprises.empty()) << surprises.front();
    ASSERT_GE(checkedAt.size(), kChecked) << "the crowd made too few attempts in 60 s to judge the throttle";
    for (std::size_t n = 1; n <= checkedAt.size(); ++n)
        EXPECT_GE(checkedAt[n - 1], earliest(n)) << "attempt " << n << " was checked too soon";
    // Never locked out: with the crowd gone, the right password gets its turn.
    EXPECT_EQ(owner.login(info, "sun", "right1").rstno, 0);
}

TEST_P(HostSharing, TheAnswersTheHostHoldsAtOnceStayWithinTheirBound) {
    settings({});
    addOperator("li", "l1");
    RemotingSettings bounds({{"AnswerMegabytes", 32}});
    HostProcess host;
    grpc::ChannelArguments large = ownConnection();
    large.SetMaxReceiveMessageSize(-1);
    Client first(host.address(), "answers-first", large);
    const Variant info = first.getInfo(product_);
    Variant global;
    ASSERT_EQ(first.login(info, "li", "l1", &global).rstno, 0);
    ASSERT_TRUE(first.query(global, kilobyteRows(1000)).served());
    const std::size_t before = peakResidentBytes(host.pid());

    // Ten answers of 10 MiB asked at once: one fits within 32 MiB at a time, in the two copies the
    // host holds of it; the others wait for room, and any that finds none in time is told why.
    constexpr int kAnswers = 10;
    constexpr int kRows = 10 * 1024;
    AnswerTally tally(kRows);
    std::vector<std::thread> askers;
    for (int i = 0; i < kAnswers; ++i) {
        askers.emplace_back([&, i] {
            Client asker(host.address(), "answers-" + std::to_string(i), large);
            tally.count(asker.query(global, kilobyteRows(kRows)));
        });
    }
    for (std::thread& t : askers) t.join();
    const std::size_t growth = peakResidentBytes(host.pid()) - before;
    std::printf("%d answers of 10 MiB at once: %d served, %d refused; the host grew by %zu MiB at its peak\n",
                kAnswers, tally.served.load(), tally.full.load(), growth >> 20);
    EXPECT_TRUE(tally.surprises.empty()) << tally.surprises.front();
    // How many are served before the others give up depends on the machine's speed.
    EXPECT_GE(tally.served.load(), 1);
    EXPECT_EQ(tally.served.load() + tally.full.load(), kAnswers);
    // Ten answers held at once would take far more than their own size, in several copies each.
    EXPECT_LT(growth, std::size_t{kAnswers} * (10u << 20));

    // An answer larger than the whole bound can never fit: it is refused at once, for its size.
    const auto start = Clock::now();
    const Answer tooLarge = first.query(global, kilobyteRows(40 * 1024));
    EXPECT_EQ(tooLarge.rststr.rfind(ado::kClientQueryTooLarge, 0), 0u) << tooLarge.rststr;
    EXPECT_NE(tooLarge.rststr.find("32 MB"), std::string::npos) << tooLarge.rststr;
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_TRUE(first.query(global, "select 1 as one").served());
}

TEST_P(HostSharing, AClientsStatementsNeitherFloodTheHostsLogNorHideWhatFailed) {
    settings({});
    addOperator("wu", "w1");
    HostProcess host;
    Client client(host.address(), "log-flood");
    const Variant info = client.getInfo(product_);
    Variant global;
    ASSERT_EQ(client.login(info, "wu", "w1", &global).rstno, 0);
    const std::size_t quiet = host.output().size();

    const std::string megabyte(1'000'000, 'E');
    const std::string longName(70'000, 'N');
    struct Case {
        std::string sql;
        int result;         // what the call answers
        std::string told;   // the client's message, or what it begins with
    };
    std::vector<Case> cases;
    if (GetParam() == Database::PostgreSQL) {
        cases = {
            // A megabyte of notice; the statement is a command, which yields no record set.
            {"do $$ begin raise notice '%', repeat('E', 1000000); end $$", 0, ado::kClientQueryNotAQuery},
            // The server shortens the name and says so in a notice that holds it whole.
            {"select 1 as \"" + longName + "\"", 1, ""},
            // The database's own message, however long, goes to the client unchanged.
            {"do $$ begin raise exception '%', repeat('E', 1000000); end $$", 0, megabyte},
            {"select repeat('E', 1000000)::int as n", 0, "invalid input syntax for type integer: \"EEE"},
        };
    } else {
        cases = {
            {"select * from \"" + longName + "\"", 0, "no such table: " + longName},
            {"select cast(x'ff' as integer) + * from sm_opr", 0, "near \"*\": syntax error"},
        };
    }
    for (int round = 0; round < 20; ++round) {
        for (const Case& c : cases) {
            const Answer answer = client.query(global, c.sql);
            ASSERT_EQ(answer.code, S_OK) << c.sql.substr(0, 60) << ": " << answer.rststr.substr(0, 200);
            EXPECT_EQ(answer.result, c.result) << c.sql.substr(0, 60) << ": " << answer.rststr.substr(0, 200);
            // The database's own words follow the sentence that says in Chinese what happened.
            const bool chinese = !c.told.empty() && static_cast<unsigned char>(c.told[0]) >= 0xE3;
            const std::string told =
                c.result == 0 && !chinese ? std::string(orvex::server::kQueryFailed) + "\n详细信息: " + c.told : c.told;
            EXPECT_EQ(answer.rststr.substr(0, told.size()), told) << c.sql.substr(0, 60);
        }
    }
    // Forty megabytes of notices and names were asked for: the log took a few lines of each
    // kind a minute, each cut short.
    const std::string log = host.output().substr(quiet);
    std::printf("the host's log grew by %zu bytes\n", log.size());
    EXPECT_LT(log.size(), std::size_t{32} << 10) << log.substr(0, 4000);
    std::size_t longest = 0;
    for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        longest = std::max(longest, end - at);
    }
    EXPECT_LT(longest, std::size_t{1200});
    if (GetParam() == Database::PostgreSQL) {
        EXPECT_NE(log.find("database notice: EEEE"), std::string::npos) << log.substr(0, 4000);
    }
}

TEST_P(HostSharing, OneOperatorsQueryCanNeitherStopNorSeeAnothers) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "sessions that can signal each other are PostgreSQL's";
    settings({});
    addOperator("han", "h1");
    addOperator("yang", "y1");
    const std::string address = ComEnvironment::instance().host().address();
    Client waiter(address, "stop-waiter");
    Client stopper(address, "stop-stopper");
    const Variant info = waiter.getInfo(product_);
    Variant waiterBag, stopperBag;
    ASSERT_EQ(waiter.login(info, "han", "h1", &waiterBag).rstno, 0);
    ASSERT_EQ(stopper.login(info, "yang", "y1", &stopperBag).rstno, 0);

    // The waiter's query waits for a lock the test holds, so it runs until the test lets it go.
    const std::string key = std::to_string(0x57000000LL + ::getpid());
    const std::string marker = "waits-" + key;
    ado::Connection holder(connectionString_);
    holder.open();
    holder.queryRaw("select pg_advisory_lock(" + key + ") as taken");
    Answer waited;
    std::thread waiting([&] {
        waited = waiter.query(waiterBag, "select '" + marker + "' as marker, count(*) as waited from (select "
                                         "pg_advisory_xact_lock(" + key + ")) as lock");
    });
    const auto waiting_ = [&] {
        return holder.queryRaw("select count(*) from pg_locks where locktype='advisory' and objid=" + key +
                               " and not granted")
                   ->value(std::size_t{0})
                   .toInt64() == 1;
    };
    for (int i = 0; i < 1000 && !waiting_(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(waiting_());

    // Every other reader's session of the database, reached as the query's own role, as the
    // role its session logged in as ("none") and as the reader's role.
    const std::string reader = ado::clientReaderName(ado::ConnectionString::parse(connectionString_).user());
    for (const std::string& role : {std::string(), std::string("none"), reader}) {
        const std::string from = "from pg_stat_activity a" +
                                 (role.empty() ? "" : ", (select set_config('role', '" + role + "', true) as r) as s") +
                                 " where a.pid <> pg_backend_pid() and ";
        // The other's statement does not show; a query that switches its role is refused whole.
        const Answer seen = stopper.query(stopperBag, "select count(*) as seen " + from + "a.query like '%" + marker + "%'");
        if (role.empty()) {
            ASSERT_TRUE(seen.served()) << seen.rststr;
            EXPECT_EQ(seen.outputs.back().recordset()->value("seen").toInt64(), 0) << role;
        } else {
            EXPECT_FALSE(seen.served()) << role;
            EXPECT_EQ(seen.rststr, ado::kClientRoleRefused) << role;
        }
        // ...and can be neither cancelled nor ended.
        for (const char* signal : {"pg_cancel_backend", "pg_terminate_backend"}) {
            const std::string sql = std::string("select ") + signal + "(a.pid) as stopped " + from +
                                    "a.datname = current_database() and a.usename like '%reader%'";
            const Answer tried = stopper.query(stopperBag, sql);
            EXPECT_FALSE(tried.served()) << sql;
            EXPECT_NE(tried.rststr, "") << sql;
        }
    }

    holder.queryRaw("select pg_advisory_unlock(" + key + ") as freed");
    holder.close();
    waiting.join();
    ASSERT_TRUE(waited.served()) << waited.rststr;
    EXPECT_EQ(waited.outputs.back().recordset()->value("waited").toInt64(), 1);
}

// The reader's sessions serve one operator after another: what one operator's queries leave on a
// session (their texts, with the values typed into them) is not there for the next to look up.
TEST_P(HostSharing, AnOperatorsQueryTextsAreNotThereForTheNextOperatorToLookUp) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "statements prepared on a session are PostgreSQL's";
    settings({});
    addOperator("su", "s1");
    addOperator("lu", "l1");
    const std::string address = ComEnvironment::instance().host().address();
    Client first(address, "prepared-first");
    Client second(address, "prepared-second");
    const Variant info = first.getInfo(product_);
    Variant firstBag, secondBag;
    ASSERT_EQ(first.login(info, "su", "s1", &firstBag).rstno, 0);
    ASSERT_EQ(second.login(info, "lu", "l1", &secondBag).rstno, 0);
    const std::string typed = "机密" + std::to_string(::getpid());
    const std::string text = "select count(*) as n from sm_opr where name = '" + typed + "'";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(first.query(firstBag, text).served());

    // Looked up again and again, so that whichever of the reader's sessions serves the lookup,
    // the one the first operator's queries ran on is among them.
    for (const char* lookup : {"select name, statement from pg_prepared_statements",
                               "select name, statement from pg_catalog.pg_prepared_statement()"}) {
        for (int i = 0; i < 4; ++i) {
            const Answer seen = second.query(secondBag, lookup);
            ASSERT_TRUE(seen.served()) << seen.rststr;
            const auto rows = seen.outputs.back().recordset();
            for (rows->first(); !rows->eof(); rows->next())
                EXPECT_EQ(rows->value("statement").toText().find(typed), std::string::npos)
                    << lookup << ": " << rows->value("statement").toText();
        }
    }
}

// An advisory lock an operator's query takes for its session goes with the call, whether the query
// was answered or failed after taking it: the session that holds one is closed, not pooled, so it
// holds nobody up afterwards.
TEST_P(HostSharing, AnAdvisoryLockTakenInAnOperatorsQueryEndsWithTheQuery) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "advisory locks are PostgreSQL's";
    settings({{"QueryTimeoutSeconds", 1}});
    addOperator("gao", "g1");
    Client client(ComEnvironment::instance().host().address(), "advisory");
    Variant global;
    ASSERT_EQ(client.login(client.getInfo(product_), "gao", "g1", &global).rstno, 0);
    const std::string key = std::to_string(0x5A000000LL + ::getpid());
    const auto held = [&] {
        return own("select count(*) as n from pg_locks where locktype = 'advisory' and objid = " + key)
            ->value(std::size_t{0})
            .toInt64();
    };
    struct Case {
        std::string sql;
        bool served;
    };
    const Case cases[] = {
        {"select pg_advisory_lock(" + key + ") as taken", true},
        {"select pg_advisory_lock_shared(" + key + ") as taken", true},
        {"select pg_try_advisory_lock(" + key + ") as taken, pg_advisory_lock(" + key + ") as again", true},
        {"select pg_advisory_lock(" + key + ") as taken, 1 / 0 as fails", false},
        {"select pg_advisory_lock(" + key + ") as taken, pg_sleep(10) as slept", false},
    };
    for (const Case& c : cases) {
        const Answer answer = client.query(global, c.sql);
        EXPECT_EQ(answer.served(), c.served) << c.sql << ": " << answer.rststr;
        EXPECT_TRUE(eventually([&] { return held() == 0; }, 5s)) << c.sql;
    }
    // The lock is free for anyone: a write waiting for it gets it at once.
    ado::Connection waiter(connectionString_);
    waiter.open();
    waiter.executeRaw("set lock_timeout = '2s'");
    EXPECT_NO_THROW(waiter.queryRaw("select pg_advisory_lock(" + key + ") as taken, pg_advisory_unlock(" + key + ")"));
}

TEST_P(HostSharing, AQueryTextRepeatedThroughTheHostAnswersForTheTableAsItIsAfterItsColumnsChange) {
    // A text that comes again, with a table changed between its runs, answers with the columns
    // the table has now.
    settings({});
    addOperator("han", "h1");
    Client client(ComEnvironment::instance().host().address(), "kept-text");
    Variant global;
    ASSERT_EQ(client.login(client.getInfo(product_), "han", "h1", &global).rstno, 0);
    const std::string text = "select * from sm_parameter order by rid";
    std::size_t columns = 0;
    for (int i = 0; i < 3; ++i) {
        const Answer answer = client.query(global, text);
        ASSERT_TRUE(answer.served() && answer.result == 1) << answer.rststr;
        columns = answer.outputs.back().recordset()->fieldCount();
    }
    ado::Connection owner(connectionString_);
    owner.open();
    owner.executeRaw("alter table sm_parameter add column note varchar(10) default 'n'");
    owner.close();
    for (int i = 0; i < 2; ++i) {
        const Answer answer = client.query(global, text);
        ASSERT_TRUE(answer.served() && answer.result == 1) << answer.rststr;
        const auto rows = answer.outputs.back().recordset();
        EXPECT_EQ(rows->fieldCount(), columns + 1);
        EXPECT_EQ(rows->value("note").toText(), "n");
        EXPECT_EQ(rows->value("hvalue").toText(), "澄岳测试公司");
    }
}

TEST_P(HostSharing, TheHostsPeakMemoryUnderAnswersStaysWithinTheAnswerBound) {
    // A small bound, so that what the host holds anyway weighs little beside it.
    constexpr std::size_t kBound = 16u << 20;
    settings({});
    addOperator("qin", "q1");
    RemotingSettings bounds({{"AnswerMegabytes", kBound >> 20}});
    HostProcess host;
    grpc::ChannelArguments large = ownConnection();
    large.SetMaxReceiveMessageSize(-1);
    constexpr int kAnswers = 6;
    std::vector<std::unique_ptr<Client>> askers;
    for (int i = 0; i < kAnswers; ++i)
        askers.push_back(std::make_unique<Client>(host.address(), "peak-" + std::to_string(i), large));
    const Variant info = askers[0]->getInfo(product_);
    Variant global;
    ASSERT_EQ(askers[0]->login(info, "qin", "q1", &global).rstno, 0);
    // Every connection and serving thread has served a call before the peak is taken as the base.
    for (auto& asker : askers) ASSERT_TRUE(asker->query(global, kilobyteRows(100)).served());
    const std::size_t before = peakResidentBytes(host.pid());

    // Answers of six and a half megabytes as read, asked all at once, again and again: the host
    // may hold no more of them at once than its bound.
    constexpr int kRows = 6 * 1024;
    AnswerTally tally(kRows);
    std::vector<std::thread> threads;
    for (int i = 0; i < kAnswers; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                tally.count(askers[static_cast<std::size_t>(i)]->query(global, kilobyteRows(kRows)));
        });
    }
    for (std::thread& t : threads) t.join();
    const std::size_t growth = peakResidentBytes(host.pid()) - before;
    std::printf("%d answers of %d rows of 1 KiB at once, three times, under a bound of %zu MiB: %d served, %d refused; "
                "the host grew by %zu MiB at its peak\n",
                kAnswers, kRows, kBound >> 20, tally.served.load(), tally.full.load(), growth >> 20);
    EXPECT_TRUE(tally.surprises.empty()) << tally.surprises.front();
    EXPECT_GE(tally.served.load(), 1);
    // The bound is what the host holds of answers; a few MiB beside it are the transport's buffers
    // and the serving threads' own.
    EXPECT_LE(growth, kBound + (2u << 20));
}

// Values far larger than a query may receive, asked for at once: each is cut at the query's own
// bound, and what they all hold while still arriving, in libpq's buffers before any row is made,
// counts in the host's bound for answers before it is read. Over TCP and over the server's Unix
// socket alike.
TEST_P(HostSharing, HugeValuesStillArrivingAtOnceKeepTheHostWithinItsAnswerBound) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "SQLite refuses such a value while it is built";
    constexpr std::size_t kBound = 128u << 20;
    addOperator("xu", "x1");
    RemotingSettings bounds({{"AnswerMegabytes", kBound >> 20}});
    ado::ConnectionString overSocket = ado::ConnectionString::parse(connectionString_);
    const std::string port = net::splitHostPort(overSocket.value("Data Source")).port;
    const char* serverFolder = std::getenv("ORVEX_PG_TMPDIR");  // where scripts/with-postgres puts the socket
    if (serverFolder == nullptr) GTEST_SKIP() << "ORVEX_PG_TMPDIR is not set";
    overSocket.setValue("Data Source", std::string(serverFolder) + "/sock:" + port);
    const struct {
        const char* transport;
        std::string connectionString;
    } transports[] = {{"TCP", connectionString_}, {"Unix socket", overSocket.toString()}};
    for (const auto& t : transports) {
        SCOPED_TRACE(t.transport);
        const std::string product = product_ + (t.connectionString == connectionString_ ? "Tcp" : "Sock");
        ComEnvironment::instance().addProduct(
            product, {{"QueryMaxMegabytes", 64}, {"QueryTimeoutSeconds", 120}, {"QueriesPerOperator", 8}},
            t.connectionString);
        HostProcess host;
        constexpr int kValues = 8;
        std::vector<std::unique_ptr<Client>> askers;
        for (int i = 0; i < kValues; ++i)
            askers.push_back(std::make_unique<Client>(host.address(), "arriving-" + std::to_string(i)));
        Variant global;
        ASSERT_EQ(askers[0]->login(askers[0]->getInfo(product), "xu", "x1", &global).rstno, 0);
        for (auto& asker : askers) ASSERT_TRUE(asker->query(global, kilobyteRows(100)).served());
        const std::size_t before = peakResidentBytes(host.pid());

        std::vector<Answer> answers(kValues);
        std::vector<std::thread> threads;
        for (int i = 0; i < kValues; ++i)
            threads.emplace_back([&, i] {
                answers[static_cast<std::size_t>(i)] =
                    askers[static_cast<std::size_t>(i)]->query(global, "select repeat('x', 100 * 1048576) as v");
            });
        for (std::thread& thread : threads) thread.join();
        const std::size_t growth = peakResidentBytes(host.pid()) - before;
        std::printf("%s: %d values of 100 MiB at once under a bound of %zu MiB: the host grew by %zu MiB at its peak\n",
                    t.transport, kValues, kBound >> 20, growth >> 20);
        for (const Answer& answer : answers) {
            EXPECT_EQ(answer.result, 0);
            const bool told = answer.rststr.rfind(ado::kClientQueryTooLarge, 0) == 0 ||
                              answer.rststr.rfind(ado::kClientAnswersFull, 0) == 0;
            EXPECT_TRUE(told) << answer.rststr;
        }
        EXPECT_LE(growth, kBound);
        EXPECT_TRUE(askers[0]->query(global, "select 1 as one").served());
    }
}

TEST_P(HostSharing, APasswordChangedThroughOneHostEndsTheSessionsOnEveryOther) {
    settings({});
    addOperator("zhou", "z1");
    HostProcess second;
    Client one(ComEnvironment::instance().host().address(), "two-hosts-one");
    Client two(second.address(), "two-hosts-two");
    const Variant info = one.getInfo(product_);
    Variant kept, ended;
    ASSERT_EQ(one.login(info, "zhou", "z1", &kept).rstno, 0);
    ASSERT_EQ(one.login(info, "zhou", "z1", &ended).rstno, 0);
    // The second host has just checked the other session.
    ASSERT_TRUE(two.query(ended, "select 1 as one").served());

    ASSERT_TRUE(one.changePassword(kept, "z1", "z2").served());
    const Answer refused = two.query(ended, "select 1 as one");
    EXPECT_FALSE(refused.served());
    EXPECT_EQ(refused.rststr, kSessionRefused);
    EXPECT_TRUE(two.query(kept, "select 1 as one").served());
    EXPECT_EQ(two.login(info, "zhou", "z2").rstno, 0);
}

// A host keeps the sessions it confirmed and answers their reads without looking them up while the
// database's count of session endings stands (PostgreSQL). Whatever ends a session through one
// host is refused by another host that kept it from the end's commit on: the bound is 0 ms, the
// very next call, as the count moves in the same commit.
TEST_P(HostSharing, ASessionEndedThroughOneHostIsRefusedByAnotherThatKeptItAtTheNextCall) {
    settings({});
    addOperator("chief", "c1", "超户");
    HostProcess second;
    Client one(ComEnvironment::instance().host().address(), "kept-one");
    Client two(second.address(), "kept-two");
    const Variant info = one.getInfo(product_);
    Variant chief;
    ASSERT_EQ(one.login(info, "chief", "c1", &chief).rstno, 0);
    struct Ending {
        const char* name;
        // Ends the session `ended` of the operator through the first host; `other` is another
        // session of the same operator.
        std::function<Answer(const Variant& other, std::int32_t opr)> end;
        bool otherLives;
    };
    const std::vector<Ending> endings{
        {"its operator's password changed in another of his sessions",
         [&](const Variant& other, std::int32_t) { return one.changePassword(other, "p1", "p2"); }, true},
        {"its operator deleted by the super user",
         [&](const Variant&, std::int32_t opr) { return one.call(Ism_opr::iid, 103, {chief, Variant(opr)}); }, false},
    };
    int n = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        const std::string code = "kept" + std::to_string(++n);
        const std::int32_t opr = addOperator(code, "p1");
        Variant other, ended;
        ASSERT_EQ(one.login(info, code, "p1", &other).rstno, 0);
        ASSERT_EQ(one.login(info, code, "p1", &ended).rstno, 0);
        // The second host confirms the session, then answers it from what it kept.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(two.query(ended, "select 1 as one").served());
        ASSERT_TRUE(two.query(other, "select 1 as one").served());

        const Answer end = ending.end(other, opr);
        ASSERT_TRUE(end.served()) << end.rststr;
        ASSERT_EQ(end.rstno, 0) << end.rststr;
        const Answer refused = two.query(ended, "select 1 as one");
        EXPECT_FALSE(refused.served());
        EXPECT_EQ(refused.rststr, kSessionRefused);
        EXPECT_EQ(two.query(other, "select 1 as one").served(), ending.otherLives);
    }
    // Sessions that nothing ended are still answered.
    EXPECT_TRUE(two.query(chief, "select 1 as one").served());
}

// Every call ends: a statement that leaves the session in a COPY (an ordinary operator's query or
// the administrator's command) is ended at once with the reason; the session answers its next
// call, nothing of it runs on in the database, and the host's threads and processor are idle
// again and it stops on SIGTERM.
TEST_P(HostSharing, AStatementLeavingTheSessionInACopyEndsAtOnceAndHoldsNothing) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "COPY is PostgreSQL's";
    // "At once" is told from "at the statement's bound" with room for a busy machine between them.
    constexpr auto kBound = 60s;
    settings({{"QueryTimeoutSeconds", 60}});
    HostProcess host;
    Client client(host.address(), "copy");
    const auto [reader, chief] = operatorAndChief(client);
    ASSERT_TRUE(client.query(reader, "select 1 as one").served());
    ASSERT_TRUE(client.command(chief, "update sm_parameter set hvalue=hvalue").served());
    // The call pool starts the threads it keeps as calls overlap (a call may come before the
    // thread of the one before is free again): all of them run before the count is taken.
    std::vector<std::thread> overlapping;
    for (std::size_t i = 0; i < kKeptCallThreads; ++i)
        overlapping.emplace_back([&] {
            Client other(host.address(), "copy-warm");
            EXPECT_TRUE(other.query(reader, "select pg_sleep(0.5) as slept").served());
        });
    for (std::thread& t : overlapping) t.join();
    const std::size_t threads = threadCount(host.pid());

    struct Case {
        DISPID method;  // 301 Query, 302 Dbaccess
        std::string sql;
        const char* told;  // nullptr: any refusal (the database refuses it itself)
    };
    // Rows without end, sent as they are made (a set-returning function would first make them all).
    const std::string endless =
        "copy (with recursive n(i) as (select 1 union all select i + 1 from n) select i from n) to stdout";
    const Case cases[] = {
        {301, "copy sm_datadic to stdout", ado::kClientCopyRefused},
        {301, " COPY sm_datadic TO STDOUT", ado::kClientCopyRefused},
        {301, endless, ado::kClientCopyRefused},
        {301, "copy sm_datadic from stdin", nullptr},  // a read-only transaction takes no rows
        {302, "copy sm_datadic to stdout", ado::kClientCopyRefused},
        {302, "copy sm_parameter from stdin", ado::kClientCopyRefused},
        {302, endless, ado::kClientCopyRefused},
        {302, "update sm_parameter set hvalue='x'; copy sm_parameter to stdout; update sm_parameter set hvalue='y'",
         ado::kClientCopyRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const Variant& global = c.method == 301 ? reader : chief;
        const auto start = Clock::now();
        Answer answer;
        ASSERT_TRUE(client.callWithin(kBound, Ism_sql::iid, c.method, {global, Variant(c.sql)}, answer)) << answer.rststr;
        EXPECT_LT(Clock::now() - start, kBound / 4);
        EXPECT_EQ(answer.result, 0);
        if (c.told) { EXPECT_EQ(answer.rststr, c.told); }
        else EXPECT_NE(answer.rststr, "");
        Answer next;
        ASSERT_TRUE(client.callWithin(5s, Ism_sql::iid, 301, {global, Variant("select count(*) as n from sm_parameter")},
                                      next));
        EXPECT_TRUE(next.served()) << next.rststr;
    }
    EXPECT_EQ(own("select hvalue from sm_parameter where orderno=1")->value(std::size_t{0}).toText(), "澄岳测试公司");
    EXPECT_TRUE(eventually(
        [&] {
            return own("select count(*) from pg_stat_activity where datname = current_database() and pid <> "
                       "pg_backend_pid() and state <> 'idle' and query ilike '%copy%'")
                       ->value(std::size_t{0})
                       .toInt64() == 0;
        },
        5s));
    // A thread the pool started beyond those it keeps leaves after its idle limit (10 s); gRPC may
    // keep the timer threads it adds under load.
    EXPECT_TRUE(eventually([&] { return threadCount(host.pid()) <= threads + kGrpcTimerThreads; }, 15s))
        << threadCount(host.pid()) << " threads, " << threads << " before";
    const long long ticks = processorTicks(host.pid());
    std::this_thread::sleep_for(1s);
    const long long busy = processorTicks(host.pid()) - ticks;
    std::printf("after the COPY statements: %zu threads (%zu before), %lld ticks of processor in a second\n",
                threadCount(host.pid()), threads, busy);
    EXPECT_LT(busy, sysconf(_SC_CLK_TCK) / 10);
    EXPECT_EQ(host.stopWithin(10s), 0) << host.output();
}

// The administrator's command ends at the bound of the server's settings, and another operator's
// login that waits for what it holds (a lock on PostgreSQL, the file's write lock on SQLite) is
// answered within that bound.
TEST_P(HostSharing, TheAdministratorsCommandEndsAtItsBoundAndNoLoginWaitsLonger) {
    settings({{"QueryTimeoutSeconds", 2}});
    const std::string address = ComEnvironment::instance().host().address();
    Client admin(address, "bound-admin");
    Client other(address, "bound-other");
    Variant info;
    const Variant chief = chiefWithZhao(admin, info);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> commands =
        GetParam() == Database::PostgreSQL
            ? std::vector<std::string>{"lock table sm_opr in access exclusive mode; select pg_sleep(60)",
                                       "select pg_sleep(75)"}
            : std::vector<std::string>{"with recursive c(x) as (select 1 union all select x+1 from c) insert into "
                                       "sm_datadic(name) select 'x' from c where x < 0 limit 1"};
    for (const std::string& sql : commands) {
        SCOPED_TRACE(sql);
        Answer held;
        double heldMs = 0;
        std::thread holder([&] {
            const auto start = Clock::now();
            admin.callWithin(15s, Ism_sql::iid, 302, {chief, Variant(sql)}, held);
            heldMs = millisecondsSince(start);
        });
        std::this_thread::sleep_for(500ms);
        const auto start = Clock::now();
        Answer login;
        other.callWithin(15s, Ism_opr::iid, 301, {info, bag({{"loginname", Variant("zhao")}, {"passwd", Variant("z1")}})},
                         login);
        const double loginMs = millisecondsSince(start);
        holder.join();
        std::printf("the administrator's command answered after %.0f ms, the login meanwhile after %.0f ms\n", heldMs,
                    loginMs);
        EXPECT_EQ(held.result, 0);
        EXPECT_EQ(held.rststr, ado::kClientCommandTimedOut);
        EXPECT_LT(heldMs, 4000);
        EXPECT_TRUE(login.served() && login.rstno == 0) << login.rststr;
        EXPECT_LT(loginMs, 4000);
    }
    EXPECT_EQ(own("select count(*) from sm_datadic where name='x'")->value(std::size_t{0}).toInt64(), 0);
}

// An administrator's command whose caller gave up is stopped in the database at once, whatever
// its bound: its locks go, and the data can be written again.
TEST_P(HostSharing, AnAdministratorsCommandWhoseCallerGaveUpStopsAndFreesTheData) {
    settings({{"QueryTimeoutSeconds", 600}});
    addOperator("chief", "c1", "超户");
    Client admin(ComEnvironment::instance().host().address(), "gave-up");
    Variant chief;
    ASSERT_EQ(admin.login(admin.getInfo(product_), "chief", "c1", &chief).rstno, 0);
    const std::string marker = "gave_up_" + std::to_string(::getpid());
    const std::string sql =
        GetParam() == Database::PostgreSQL
            ? "lock table sm_parameter in access exclusive mode; select pg_sleep(120) as " + marker
            : "with recursive c(x) as (select 1 union all select x+1 from c) insert into sm_parameter(name) select "
              "'" + marker + "' from c where x < 0 limit 1";
    Answer abandoned;
    ASSERT_FALSE(admin.callWithin(1s, Ism_sql::iid, 302, {chief, Variant(sql)}, abandoned));

    const auto start = Clock::now();
    ado::Connection writer(connectionString_);
    writer.open();
    if (GetParam() == Database::PostgreSQL) writer.executeRaw("set lock_timeout = '10s'");
    writer.executeRaw("update sm_parameter set hvalue='写得进' where orderno=1");
    const double writeMs = millisecondsSince(start);
    std::printf("the data could be written again %.0f ms after the caller gave up\n", writeMs);
    EXPECT_LT(writeMs, 3000);
    if (GetParam() == Database::PostgreSQL) {
        // Its session is gone from the server too.
        EXPECT_TRUE(eventually(
            [&] {
                return writer.queryRaw("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and query "
                                       "like '%" + marker + "%'")
                           ->value(std::size_t{0})
                           .toInt64() == 0;
            },
            3s));
    }
    EXPECT_TRUE(admin.command(chief, "update sm_parameter set hvalue='又写了' where orderno=1").served());
}

// An operator's query whose caller left in the middle of one long function call ends with it:
// the host's processor is idle again at once, though the match would run for hours and the
// query's bound is ten minutes away.
TEST_P(HostSharing, AFunctionCallWhoseCallerLeftEndsAndLeavesTheProcessorIdle) {
    if (GetParam() != Database::SQLite) GTEST_SKIP() << "SQLite's own functions";
    settings({{"QueryTimeoutSeconds", 600}});
    addOperator("qian", "q1");
    HostProcess host;
    Client client(host.address(), "left-in-a-call");
    Variant global;
    ASSERT_EQ(client.login(client.getInfo(product_), "qian", "q1", &global).rstno, 0);
    const std::string sql = "select printf('%.*c', 20000000, 'a') like '%' || printf('%.*c', 40000, 'a') || 'b%' as v";
    Answer answer;
    ASSERT_FALSE(client.callWithin(1s, Ism_sql::iid, 301, {global, Variant(sql)}, answer)) << answer.rststr;
    // A match that runs on keeps the host busy in every second; one that ended leaves a second
    // nearly idle soon, however loaded the machine that runs the test is.
    long long busy = 0;
    int seconds = 0;
    for (; seconds < 20; ++seconds) {
        const long long ticks = processorTicks(host.pid());
        std::this_thread::sleep_for(1s);
        busy = processorTicks(host.pid()) - ticks;
        if (busy < sysconf(_SC_CLK_TCK) / 10) break;
    }
    std::printf("%d s after its caller left: %lld ticks of processor in a second\n", seconds + 1, busy);
    EXPECT_LT(busy, sysconf(_SC_CLK_TCK) / 10);
    EXPECT_EQ(host.stopWithin(10s), 0) << host.output();
}

// The administrator's command holds no more of its selects' answers in the host than a query may:
// the rows are dropped as they come, and an answer past the bound, in bytes or in rows, fails the
// command with the reason, on either database.
TEST_P(HostSharing, TheAdministratorsCommandHoldsNoAnswerBeyondTheBound) {
    settings({{"QueryMaxMegabytes", 64}, {"QueryMaxRows", 100000}});
    addOperator("chief", "c1", "超户");
    HostProcess host;
    Client client(host.address(), "command-answer");
    Variant chief;
    ASSERT_EQ(client.login(client.getInfo(product_), "chief", "c1", &chief).rstno, 0);
    ASSERT_TRUE(client.command(chief, textRows(10, 1000)).served());
    const std::size_t before = peakResidentBytes(host.pid());
    const Answer within = client.command(chief, textRows(40, 1000000));
    const Answer past = client.command(chief, textRows(400, 1000000));
    const Answer manyRows = client.command(chief, textRows(100001, 1));
    const std::size_t growth = peakResidentBytes(host.pid()) - before;
    std::printf("commands selecting 40 MB and 400 MB: the host grew by %zu MiB at its peak\n", growth >> 20);
    EXPECT_TRUE(within.served()) << within.rststr;
    EXPECT_EQ(past.result, 0);
    EXPECT_EQ(past.rststr.rfind(ado::kClientCommandTooLarge, 0), 0u) << past.rststr;
    EXPECT_NE(past.rststr.find("64 MB"), std::string::npos) << past.rststr;
    EXPECT_EQ(manyRows.result, 0);
    EXPECT_EQ(manyRows.rststr.rfind(ado::kClientCommandTooLarge, 0), 0u) << manyRows.rststr;
    EXPECT_NE(manyRows.rststr.find("100000 行"), std::string::npos) << manyRows.rststr;
    EXPECT_LT(growth, std::size_t{32} << 20);
}

// A command that only reads holds up nobody's write: while the administrator's select runs to its
// bound, longer than any write waits for its turn at the file, the writes and the logins of
// other clients are all served.
TEST_P(HostSharing, AnAdministratorsCommandThatOnlyReadsHoldsUpNoWriteNorLogin) {
    settings({{"QueryTimeoutSeconds", 12}});
    const std::string address = ComEnvironment::instance().host().address();
    Client admin(address, "reading-admin");
    Client writer(address, "reading-writer");
    Variant info;
    const Variant chief = chiefWithZhao(admin, info);
    ASSERT_FALSE(HasFailure());
    std::atomic<bool> reading{true};
    Answer read;
    std::thread reader([&] {
        read = admin.command(chief, endlessQuery());
        reading = false;
    });
    std::this_thread::sleep_for(500ms);
    int served = 0;
    std::vector<std::string> failures;
    while (reading) {
        for (const Answer& answer : {writer.command(chief, "update sm_parameter set hvalue='澄岳测试公司' where orderno=1"),
                                     writer.login(info, "zhao", "z1")}) {
            if (answer.served() && answer.rstno == 0) ++served;
            else failures.push_back(answer.rststr);
        }
    }
    reader.join();
    std::printf("while the administrator's select ran to its bound: %d writes and logins served, %zu failed\n", served,
                failures.size());
    EXPECT_EQ(read.rststr, ado::kClientCommandTimedOut);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_GE(served, 2);
}

// An administrator's SQLite command that reads long, then writes, while clerks write: its first
// write finds the file written since it began reading, so it runs again holding the write lock
// from its start. Run again it holds the lock no longer than a clerk's write waits for it: it
// is stopped saying why once a clerk's write has waited two seconds, writes nothing, and no
// clerk's write or login meanwhile is refused or waits much longer than that.
TEST_P(HostSharing, ACommandRunAgainHoldsTheWriteLockNoLongerThanAClerksWriteWaits) {
    if (GetParam() != Database::SQLite) GTEST_SKIP() << "PostgreSQL locks rows, not the file";
    settings({{"QueryTimeoutSeconds", 60}});
    const std::string address = ComEnvironment::instance().host().address();
    Client admin(address, "rerun-admin");
    Client writer(address, "rerun-writer");
    Variant info;
    const Variant chief = chiefWithZhao(admin, info);
    ASSERT_FALSE(HasFailure());
    // The first run reads some three seconds here (from a first read of a table that starts its
    // snapshot), then inserts a row of a rowid of its own into a temporary table, which its
    // rollback undoes but the session's last inserted rowid keeps; run again it finds that rowid
    // and reads on until it is stopped. So the run again outlasts its hold on any machine, however
    // fast, and whatever the pooled session did before.
    const auto timed = Clock::now();
    own("with recursive c(x) as (select 1 union all select x+1 from c where x < 2000000) select count(*) from c");
    const double perMillion = millisecondsSince(timed) / 2;
    const long long steps = static_cast<long long>(3'000 / std::max(perMillion, 1.0) * 1'000'000);
    const std::string sql =
        "create temp table seen(x); with recursive c(x) as (select (select count(*) from sm_parameter) union all "
        "select x+1 from c where x < case when last_insert_rowid() <> 987654321 then " + std::to_string(steps) +
        " else 1000000000000000 end) select count(*) as n from c; insert into temp.seen(rowid, x) values(987654321, 1); "
        "insert into sm_datadic(name) values('read-then-wrote')";

    std::atomic<bool> running{true};
    Answer command;
    double commandMs = 0;
    std::thread reader([&] {
        const auto start = Clock::now();
        command = admin.command(chief, sql);
        commandMs = millisecondsSince(start);
        running = false;
    });
    // The clerk writes from the start, so that the command's first run finds the file written.
    int served = 0;
    double longestMs = 0;
    std::vector<std::string> failures;
    while (running) {
        const auto start = Clock::now();
        const Answer write = writer.command(chief, "update sm_parameter set hvalue='澄岳测试公司' where orderno=1");
        longestMs = std::max(longestMs, millisecondsSince(start));
        for (const Answer& answer : {write, writer.login(info, "zhao", "z1")}) {
            if (answer.served() && answer.rstno == 0) ++served;
            else failures.push_back(answer.rststr);
        }
    }
    reader.join();
    std::printf("a command reading %.1f s, then writing, answered after %.1f s; meanwhile %d writes and logins "
                "served, %zu refused, the longest write took %.1f s\n",
                perMillion * static_cast<double>(steps) / 1e9, commandMs / 1000, served, failures.size(),
                longestMs / 1000);
    EXPECT_EQ(command.rststr, ado::kClientCommandHeldTooLong);
    EXPECT_TRUE(failures.empty()) << failures.size() << " refused, the first: " << failures.front();
    EXPECT_LT(longestMs, 3500);
    EXPECT_EQ(own("select count(*) from sm_datadic where name='read-then-wrote'")->value(std::size_t{0}).toInt64(), 0);
}

// A clerk's save waits for the data another session holds and lets go around the save's deadline:
// a save told it failed, by the host or by its caller's deadline, is never stored, and one told
// it is done is stored. On SQLite the file's log is large each time (written while a read kept it
// from being copied), as it is when a commit would copy it into the file.
TEST_P(HostSharing, ASaveToldItFailedAroundItsDeadlineIsNotStored) {
    const bool sqlite = GetParam() == Database::SQLite;
    settings({{"QueryTimeoutSeconds", 30}});
    addOperator("qian", "q1");
    Client desk(ComEnvironment::instance().host().address(), "deadline-desk");
    Variant clerk;
    ASSERT_EQ(desk.login(desk.getInfo(product_), "qian", "q1", &clerk).rstno, 0);
    ado::Connection holder(connectionString_);
    holder.open();
    holder.executeRaw("insert into sm_parameter(orderno, name, hvalue) values (2, '日志填充', '')");
    if (!sqlite) holder.executeRaw("set lock_timeout = '60s'");
    constexpr auto kDeadline = 2000ms;
    int done = 0, failed = 0;
    std::vector<std::string> untrue;
    for (auto letGo = kDeadline - 800ms; letGo <= kDeadline + 200ms; letGo += 50ms) {
        const std::string name = "deadline-" + std::to_string(letGo.count());
        if (sqlite) fillTheLog();
        holder.beginTrans();
        holder.executeRaw(sqlite ? "update sm_parameter set hvalue = hvalue where orderno = 1"
                                 : "lock table sm_datadic in exclusive mode");
        std::thread lettingGo([&] {
            std::this_thread::sleep_for(letGo);
            holder.rollbackTrans();
        });
        Answer answer;
        const bool answered =
            desk.callWithin(kDeadline, Ism_datadic::iid, 101, {clerk, bag({{"name", Variant(name)}})}, answer);
        lettingGo.join();
        const auto stored = [&] {
            return own("select count(*) from sm_datadic where name = '" + name + "'")->value(std::size_t{0}).toInt64();
        };
        if (answered && answer.served() && answer.rstno == 0) {
            ++done;
            if (stored() != 1) untrue.push_back(name + ": told done, not stored");
        } else {
            ++failed;
            // The host may still be at work on a call whose caller's deadline passed.
            if (eventually([&] { return stored() != 0; }, 2s))
                untrue.push_back(name + ": told it failed (" + answer.rststr + "), stored");
        }
    }
    std::printf("the lock let go from 800 ms before to 200 ms after a 2 s deadline: %d saves done, %d failed, %zu "
                "answers untrue\n",
                done, failed, untrue.size());
    EXPECT_TRUE(untrue.empty()) << untrue.size() << " untrue, the first: " << untrue.front();
    EXPECT_GT(done, 0);
    EXPECT_GT(failed, 0);
}

// Clerks' saves waiting for data another session keeps locked past every one of their deadlines
// (1 to 3.25 s) are each answered before the deadline: refused as not saved, in time for the
// caller to hear it, and none stored; none is left to the transport's own deadline.
TEST_P(HostSharing, AWriteWaitingForALockIsAnsweredBeforeItsCallersDeadline) {
    const bool sqlite = GetParam() == Database::SQLite;
    settings({{"QueryTimeoutSeconds", 30}});
    addOperator("sun", "s1");
    const std::string address = ComEnvironment::instance().host().address();
    Variant clerk;
    {
        Client signIn(address, "lock-storm-login");
        ASSERT_EQ(signIn.login(signIn.getInfo(product_), "sun", "s1", &clerk).rstno, 0);
    }
    constexpr int kCallers = 16;
    std::vector<std::unique_ptr<Client>> desks;
    for (int i = 0; i < kCallers; ++i) desks.push_back(std::make_unique<Client>(address, "lock-storm"));
    ado::Connection holder(connectionString_);
    holder.open();
    if (!sqlite) holder.executeRaw("set lock_timeout = '60s'");
    holder.beginTrans();
    holder.executeRaw(sqlite ? "update sm_parameter set hvalue = hvalue where orderno = 1"
                             : "lock table sm_datadic in exclusive mode");
    std::vector<Answer> answers(kCallers);
    std::vector<char> answered(kCallers);
    std::vector<std::thread> saves;
    for (int i = 0; i < kCallers; ++i)
        saves.emplace_back([&, i] {
            const auto deadline = 1000ms + i * 150ms;
            const Variant row = bag({{"name", Variant("lock-storm-" + std::to_string(i))}});
            answered[i] = desks[i]->callWithin(deadline, Ism_datadic::iid, 101, {clerk, row}, answers[i]);
        });
    for (std::thread& save : saves) save.join();
    holder.rollbackTrans();
    std::vector<std::string> wrong;
    for (int i = 0; i < kCallers; ++i) {
        if (!answered[i])
            wrong.push_back(std::to_string(i) + ": left to its own deadline (" + answers[i].rststr + ")");
        else if (answers[i].served() && answers[i].rstno == 0)
            wrong.push_back(std::to_string(i) + ": told saved behind a lock held past its deadline");
        else if (answers[i].rststr.find("没有保存") == std::string::npos)
            wrong.push_back(std::to_string(i) + ": " + answers[i].rststr);
    }
    for (const std::string& w : wrong) ADD_FAILURE() << w;
    EXPECT_EQ(own("select count(*) from sm_datadic where name like 'lock-storm-%'")->value(std::size_t{0}).toInt64(), 0);
}

// Clerks' saves under way when the host is stopped, each waiting for data another session holds
// and lets go around the moment the host stops the statements still running, or later: every
// save is answered by the host as it ended, done and stored or failed and not stored, none cut
// off by the stop.
TEST_P(HostSharing, SavesUnderWayWhenTheHostStopsAreAnsweredAsTheyEnded) {
    const bool sqlite = GetParam() == Database::SQLite;
    settings({{"QueryTimeoutSeconds", 30}});
    addOperator("qian", "q1");
    ado::Connection holder(connectionString_);
    holder.open();
    if (!sqlite) holder.executeRaw("set lock_timeout = '60s'");
    std::map<std::string, int> told;
    std::vector<std::string> untrue;
    // The host stops the statements still running a second after the signal.
    for (const auto letGo : {600ms, 950ms, 1050ms, 1400ms, 3500ms, 4700ms}) {
        HostProcess host;
        std::vector<std::unique_ptr<Client>> desks;
        for (int d = 0; d < 6; ++d) desks.push_back(std::make_unique<Client>(host.address(), "stopping-desk"));
        Variant clerk;
        ASSERT_EQ(desks[0]->login(desks[0]->getInfo(product_), "qian", "q1", &clerk).rstno, 0);
        holder.beginTrans();
        holder.executeRaw(sqlite ? "update sm_parameter set hvalue = hvalue where orderno = 1"
                                 : "lock table sm_datadic in exclusive mode");
        std::vector<Answer> answers(desks.size());
        std::vector<bool> answered(desks.size());
        std::vector<std::thread> saves;
        const std::string round = std::to_string(letGo.count());
        for (std::size_t d = 0; d < desks.size(); ++d)
            saves.emplace_back([&, d] {
                const std::string name = "stopping-" + round + "-" + std::to_string(d);
                answered[d] = desks[d]->callWithin(30s, Ism_datadic::iid, 101, {clerk, bag({{"name", Variant(name)}})},
                                                   answers[d]);
            });
        std::this_thread::sleep_for(300ms);
        ::kill(host.pid(), SIGTERM);
        std::this_thread::sleep_for(letGo);
        holder.rollbackTrans();
        for (std::thread& save : saves) save.join();
        EXPECT_EQ(host.stopWithin(10s), 0);
        for (std::size_t d = 0; d < desks.size(); ++d) {
            const std::string name = "stopping-" + round + "-" + std::to_string(d);
            const bool done = answered[d] && answers[d].served() && answers[d].rstno == 0;
            const std::int64_t stored =
                own("select count(*) from sm_datadic where name = '" + name + "'")->value(std::size_t{0}).toInt64();
            ++told[done ? "done" : answers[d].rststr.substr(0, 60)];
            // The host answers each itself: a call cut off by the stop leaves its caller not knowing.
            if (!answered[d]) untrue.push_back(name + ": cut off (" + answers[d].rststr + ")");
            if (stored != (done ? 1 : 0))
                untrue.push_back(name + ": told " + (done ? std::string("done") : answers[d].rststr) + ", stored " +
                                 std::to_string(stored));
        }
    }
    for (const auto& [answer, count] : told) std::printf("%d told: %s\n", count, answer.c_str());
    EXPECT_TRUE(untrue.empty()) << untrue.size() << " untrue, the first: " << untrue.front();
}

// Clerks' saves beside administrators who loop commands that read for seconds, then write: the
// writes of the server's own go ahead of the commands run again for the file's write lock, so no
// clerk's save is refused whether none, one, two or four administrators loop such commands.
TEST_P(HostSharing, NoClerksSaveIsRefusedHoweverManyAdministratorsReadThenWrite) {
    if (GetParam() != Database::SQLite) GTEST_SKIP() << "PostgreSQL locks rows, not the file";
    settings({{"QueryTimeoutSeconds", 60}});
    const std::string address = ComEnvironment::instance().host().address();
    addOperator("chief", "c1", "超户");
    addOperator("qian", "q1");
    Client signIn(address, "clerks-sign-in");
    const Variant info = signIn.getInfo(product_);
    Variant chief, clerk;
    ASSERT_EQ(signIn.login(info, "chief", "c1", &chief).rstno, 0);
    ASSERT_EQ(signIn.login(info, "qian", "q1", &clerk).rstno, 0);
    // A read of some four and a half seconds here, from a first read of a table that starts its
    // snapshot: run again holding the lock, each command holds it nearly as long as it may.
    const auto counted = [](long long steps) {
        return "with recursive c(x) as (select (select count(*) from sm_parameter) union all select x+1 from c where "
               "x < " + std::to_string(steps) + ") select count(*) as n from c";
    };
    const auto timed = Clock::now();
    own(counted(2'000'000));
    const double perMillion = millisecondsSince(timed) / 2;
    const long long steps = static_cast<long long>(4'500 / std::max(perMillion, 1.0) * 1'000'000);
    const std::string readThenWrite = counted(steps) + "; update sm_parameter set hvalue='澄岳测试公司' where orderno=1";

    std::atomic<int> saveNumber{0};
    for (const int administrators : {0, 1, 2, 4}) {
        SCOPED_TRACE(std::to_string(administrators) + " administrators");
        std::atomic<bool> running{true};
        std::vector<std::thread> threads;
        std::atomic<int> commands{0};
        for (int a = 0; a < administrators; ++a) {
            threads.emplace_back([&, a] {
                Client admin(address, "looping-admin-" + std::to_string(a));
                while (running) {
                    admin.command(chief, readThenWrite);
                    ++commands;
                }
            });
        }
        std::mutex mutex;
        std::vector<std::string> refusals;
        std::atomic<int> saved{0};
        double longestMs = 0;  // Guarded by mutex
        for (int c = 0; c < 4; ++c) {
            threads.emplace_back([&, c] {
                Client desk(address, "clerk-" + std::to_string(c));
                while (running) {
                    const std::string name = "clerk-save-" + std::to_string(++saveNumber);
                    const auto start = Clock::now();
                    const Answer save = desk.call(Ism_datadic::iid, 101, {clerk, bag({{"name", Variant(name)}})});
                    {
                        std::lock_guard lock(mutex);
                        longestMs = std::max(longestMs, millisecondsSince(start));
                    }
                    if (save.served() && save.rstno == 0) {
                        ++saved;
                    } else {
                        std::lock_guard lock(mutex);
                        refusals.push_back(save.rststr);
                    }
                }
            });
        }
        std::this_thread::sleep_for(20s);
        running = false;
        for (std::thread& t : threads) t.join();
        std::printf("%d administrators looping (%d commands): %d clerks' saves, %zu refused, the longest took %.1f s\n",
                    administrators, commands.load(), saved.load(), refusals.size(), longestMs / 1000);
        EXPECT_TRUE(refusals.empty()) << refusals.size() << " refused, the first: " << refusals.front();
        EXPECT_GT(saved, 0);
    }
}

// One value is bounded as the whole answer is: a value past the answer's bound is refused as it
// reaches the bound, never built whole, in a query as in a command; the call keeps its time bound,
// and the host holds no more than the bound meanwhile.
TEST_P(HostSharing, OneValuePastTheAnswersBoundIsRefusedBeforeTheHostHoldsIt) {
    if (GetParam() != Database::SQLite) GTEST_SKIP() << "SQLite's length limit";
    settings({{"QueryMaxMegabytes", 64}, {"QueryTimeoutSeconds", 2}});
    addOperator("chief", "c1", "超户");
    HostProcess host;
    Client client(host.address(), "one-value");
    Variant chief;
    ASSERT_EQ(client.login(client.getInfo(product_), "chief", "c1", &chief).rstno, 0);
    ASSERT_TRUE(client.query(chief, "select length(randomblob(1000000)) as n").served());
    const std::size_t before = peakResidentBytes(host.pid());
    struct Case {
        DISPID method;  // 301 Query, 302 Dbaccess
        const char* sql;
    };
    const Case cases[] = {
        {301, "select length(randomblob(900000000)) as n"},
        {301, "select length(printf('%.*c', 900000000, 'x')) as n"},
        {301, "select randomblob(300 * 1048576) as b"},
        {301, "select zeroblob(300 * 1048576) as b"},
        {301, "select length(hex(zeroblob(40 * 1048576))) as n"},
        {301, "select length(replace(printf('%.*c', 40000000, 'x'), 'x', 'xx')) as n"},
        {301, "select printf('%2000000000d', 1) as n"},
        {301, "select length(printf('%.*c%.*c%.*c', 30000000, 'x', 30000000, 'x', 30000000, 'x')) as n"},
        {302, "update sm_parameter set hvalue=hex(randomblob(150 * 1048576)) where orderno=1"},
        {302, "select length(printf('%.*c', 900000000, 'x'))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto start = Clock::now();
        Answer answer;
        ASSERT_TRUE(client.callWithin(60s, Ism_sql::iid, c.method, {chief, Variant(c.sql)}, answer)) << answer.rststr;
        std::printf("%s: answered after %.0f ms\n", c.sql, millisecondsSince(start));
        EXPECT_EQ(answer.result, 0);
        const char* refusal = c.method == 301 ? ado::kClientQueryValueTooLarge : ado::kClientCommandValueTooLarge;
        EXPECT_EQ(answer.rststr, std::string(refusal) + "（至多 64 MB）");
    }
    const std::size_t growth = peakResidentBytes(host.pid()) - before;
    std::printf("values of 300 to 900 MB asked for under a bound of 64 MB: the host grew by %zu MiB at its peak\n",
                growth >> 20);
    EXPECT_LT(growth, std::size_t{192} << 20);
    EXPECT_EQ(own("select hvalue from sm_parameter where orderno=1")->value(std::size_t{0}).toText(), "澄岳测试公司");
}

// A statement whose call ended ends in the database too: one refused because it left the session
// in a COPY after its first rows, and one whose caller gave up, stop running on the server at once
// (however long they would have run, and the bound of the settings is far away), so the reader's
// seats stay free and another operator's query is answered.
TEST_P(HostSharing, RefusedAndAbandonedQueriesStopRunningInTheDatabase) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "COPY and the reader's seats are PostgreSQL's";
    settings({{"QueryTimeoutSeconds", 600}, {"QueriesPerOperator", 16}});
    addOperator("qian", "q1");
    addOperator("zhao", "z1");
    const std::string address = ComEnvironment::instance().host().address();
    Client flooder(address, "ended");
    Variant flooderBag;
    ASSERT_EQ(flooder.login(flooder.getInfo(product_), "qian", "q1", &flooderBag).rstno, 0);

    // The first row is larger than the server's send buffer: it leaves at once, the sleeps after it
    // would run for minutes. The other's first row would come in a minute: its caller gives up.
    const std::string copy =
        "copy (select repeat('x', 20000) union all select pg_sleep(60)::text from generate_series(1, 3)) to stdout";
    const std::string slow = "copy (select pg_sleep(60)::text from sm_parameter) to stdout";
    std::mutex mutex;
    std::vector<std::string> surprises;
    std::vector<std::thread> flooders;
    for (int i = 0; i < 4; ++i) {
        flooders.emplace_back([&, i] {
            Client flooder(address, "ended-" + std::to_string(i));
            for (int n = 0; n < 6; ++n) {
                Answer answer;
                const bool refused = flooder.callWithin(10s, Ism_sql::iid, 301, {flooderBag, Variant(copy)}, answer) &&
                                     answer.result == 0 && answer.rststr == ado::kClientCopyRefused;
                const bool abandoned = n % 2 == 1 && !flooder.callWithin(300ms, Ism_sql::iid, 301,
                                                                          {flooderBag, Variant(slow)}, answer);
                std::lock_guard lock(mutex);
                if (!refused) surprises.push_back("COPY: " + answer.rststr);
                if (n % 2 == 1 && !abandoned) surprises.push_back("given up: " + answer.rststr);
            }
        });
    }
    for (std::thread& t : flooders) t.join();
    EXPECT_TRUE(surprises.empty()) << surprises.size() << " surprises, the first: " << surprises.front();

    EXPECT_TRUE(eventually([&] { return busyReaders() == 0; }, 5s)) << busyReaders() << " reader sessions still busy";
    const Answer answered = anotherOperatorsQuery(address, "zhao", "z1");
    EXPECT_TRUE(answered.served()) << answered.rststr;
}

// A query whose host was killed ends in the database within the bound of the settings, by the
// database's own means: it notices that its client is gone, and it keeps the statement's time
// even where the query turned that notice off for itself. Another operator's query is answered
// by the next host.
TEST_P(HostSharing, AQueryOrphanedByTheHostsDeathEndsInTheDatabaseWithinItsBound) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "SQLite's statements die with the host";
    settings({{"QueryTimeoutSeconds", 2}});
    addOperator("qian", "q1");
    addOperator("zhao", "z1");
    const std::string queries[] = {
        "select pg_sleep(60) as slept from sm_parameter",
        "select pg_catalog.set_config('client_connection_check_interval', '0', false), pg_sleep(60) as slept "
        "from sm_parameter",
    };
    for (const std::string& sql : queries) {
        SCOPED_TRACE(sql);
        HostProcess host;
        Client asker(host.address(), "orphan");
        Variant global;
        ASSERT_EQ(asker.login(asker.getInfo(product_), "qian", "q1", &global).rstno, 0);
        std::thread call([&] {
            Answer answer;
            asker.callWithin(60s, Ism_sql::iid, 301, {global, Variant(sql)}, answer);
        });
        ASSERT_TRUE(eventually([&] { return busyReaders() == 1; }, 10s));
        host.stop(SIGKILL);
        call.join();
        // The bound, the database's second beyond it, and a second to notice.
        EXPECT_TRUE(eventually([&] { return busyReaders() == 0; }, 4s)) << busyReaders() << " reader sessions busy";
    }
    HostProcess next;
    const Answer answered = anotherOperatorsQuery(next.address(), "zhao", "z1");
    EXPECT_TRUE(answered.served()) << answered.rststr;
}

// While the database's owner keeps the operators' table locked past every wait (a maintenance), a
// fresh login and an operator's call whose session is checked are answered within the host's call
// wait and the database wait, saying the database is busy; once the lock goes they are served.
TEST_P(HostSharing, TheServersOwnStatementsWaitForALockNoLongerThanTheDatabaseWait) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "an SQLite file has no lock of an owner's beside the host";
    constexpr std::uint32_t kWait = 2;
    settings({{"DatabaseWaitSeconds", kWait}});
    addOperator("zhao", "z1");
    const std::string address = ComEnvironment::instance().host().address();
    Client client(address, "owner-lock");
    const Variant info = client.getInfo(product_);
    Variant zhao;
    ASSERT_EQ(client.login(info, "zhao", "z1", &zhao).rstno, 0);
    const double bound = 1000.0 * (orvex::com::HostSettings{}.callWaitSeconds + kWait);

    ado::Connection owner(connectionString_);
    owner.open();
    owner.beginTrans();
    owner.executeRaw("lock table sm_opr in access exclusive mode");
    // Held past every wait, until the calls were answered, or past their bound should they wait for it.
    std::promise<void> answered;
    std::thread holder([&, done = answered.get_future()] {
        done.wait_for(std::chrono::milliseconds(static_cast<long long>(bound)) + 3s);
        owner.rollbackTrans();
    });
    const auto start = Clock::now();
    const Answer login = client.login(info, "zhao", "z1");
    const double loginMs = millisecondsSince(start);
    const auto queried = Clock::now();
    const Answer query = client.query(zhao, "select count(*) as n from sm_parameter");
    const double queryMs = millisecondsSince(queried);
    answered.set_value();
    holder.join();
    std::printf("under the owner's lock: the login answered after %.0f ms, the query after %.0f ms\n", loginMs, queryMs);
    for (const auto& [answer, ms] : {std::pair{login, loginMs}, std::pair{query, queryMs}}) {
        EXPECT_FALSE(answer.served() && answer.rstno == 0);
        EXPECT_EQ(answer.rststr.rfind(ado::kDatabaseLocked, 0), 0u) << answer.rststr;
        EXPECT_LT(ms, bound);
    }
    EXPECT_EQ(client.login(info, "zhao", "z1").rstno, 0);
    EXPECT_TRUE(client.query(zhao, "select count(*) as n from sm_parameter").served());
}

// Calls queued behind the same client's earlier call, each given up by its caller before its turn
// came, are never started when the turn comes: none of their rows is written, on either database.
TEST_P(HostSharing, WritesWhoseCallersGaveUpBeforeTheirTurnAreNeverStarted) {
    settings({{"QueryTimeoutSeconds", 4}});
    addOperator("chief", "c1", "超户");
    const std::string address = ComEnvironment::instance().host().address();
    Client client(address, "given-up");
    Variant chief;
    ASSERT_EQ(client.login(client.getInfo(product_), "chief", "c1", &chief).rstno, 0);
    Answer first;
    std::thread earlier([&] { first = client.command(chief, endlessQuery()); });
    std::this_thread::sleep_for(300ms);
    constexpr int kGivenUp = 5;
    std::vector<std::thread> queued;
    std::atomic<int> answered{0};
    for (int i = 0; i < kGivenUp; ++i) {
        queued.emplace_back([&, i] {
            Answer answer;
            const std::string insert = "insert into sm_datadic(name) values('given-up-" + std::to_string(i) + "')";
            if (client.callWithin(1s, Ism_sql::iid, 302, {chief, Variant(insert)}, answer)) ++answered;
        });
    }
    for (std::thread& t : queued) t.join();
    earlier.join();
    EXPECT_EQ(first.rststr, ado::kClientCommandTimedOut);
    EXPECT_EQ(answered.load(), 0);
    // The turns the given-up calls had have passed: a call after them is served.
    EXPECT_TRUE(client.command(chief, "insert into sm_datadic(name) values('after')").served());
    EXPECT_EQ(own("select count(*) from sm_datadic where name like 'given-up-%'")->value(std::size_t{0}).toInt64(), 0);
    EXPECT_EQ(own("select count(*) from sm_datadic where name = 'after'")->value(std::size_t{0}).toInt64(), 1);
}

// An administrator's command whose host was killed ends in the database within the command's
// bound, whatever its text set or reset of the server's bounds before the statement that runs:
// its session and its lock are gone, read from outside, and a login through the next host is
// served.
TEST_P(HostSharing, ACommandOrphanedByTheHostsDeathEndsWithinItsBoundWhateverItsTextReset) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "SQLite's statements die with the host";
    settings({{"QueryTimeoutSeconds", 3}});
    addOperator("chief", "c1", "超户");
    addOperator("zhao", "z1");
    const std::string held = "lock table sm_opr in access exclusive mode; select pg_sleep(150) as orphan";
    const std::string commands[] = {
        "reset all; " + held,
        "set statement_timeout = 0; set client_connection_check_interval = 0; set lock_timeout = 0; " + held,
        "select set_config('statement_timeout','0',true), set_config('client_connection_check_interval','0',true); " +
            held,
        "lock table sm_opr in access exclusive mode; select set_config('statement_timeout','0',false), "
        "set_config('client_connection_check_interval','0',false), pg_sleep(150) as orphan",
    };
    const std::string admin = ado::clientAdminName(ado::ConnectionString::parse(connectionString_).user());
    const auto count = [&](const std::string& sql) { return own(sql)->value(std::size_t{0}).toInt64(); };
    const auto commandSessions = [&] {
        return count("select count(*) from pg_stat_activity where datname = current_database() and usename = '" +
                     admin + "'");
    };
    const auto locksOnOperators = [&] {
        return count("select count(*) from pg_locks where relation = 'sm_opr'::regclass and pid <> pg_backend_pid()");
    };
    for (const std::string& sql : commands) {
        SCOPED_TRACE(sql);
        HostProcess host;
        Client chief(host.address(), "orphan-command");
        Variant global;
        ASSERT_EQ(chief.login(chief.getInfo(product_), "chief", "c1", &global).rstno, 0);
        std::thread call([&] {
            Answer answer;
            chief.callWithin(60s, Ism_sql::iid, 302, {global, Variant(sql)}, answer);
        });
        const auto sent = Clock::now();
        ASSERT_TRUE(eventually([&] { return locksOnOperators() > 0 && count("select count(*) from pg_stat_activity "
                                                                            "where query like '%pg_sleep(150) as orphan%' "
                                                                            "and state = 'active' and pid <> "
                                                                            "pg_backend_pid()") == 1; },
                               10s));
        host.stop(SIGKILL);
        call.join();
        // The bound from the command's start, the database's second beyond it, and a second to notice.
        const bool ended = eventually([&] { return commandSessions() == 0 && locksOnOperators() == 0; }, 10s);
        const double endedMs = millisecondsSince(sent);
        std::printf("the orphaned command's session and lock were gone %.0f ms after it was sent\n", endedMs);
        EXPECT_TRUE(ended) << commandSessions() << " sessions, " << locksOnOperators() << " locks on sm_opr";
        EXPECT_LT(endedMs, 6000);
        HostProcess next;
        Client other(next.address(), "after-orphan");
        const Answer login = other.login(other.getInfo(product_), "zhao", "z1");
        EXPECT_TRUE(login.served() && login.rstno == 0) << login.rststr;
    }
}

// One value larger than the answer's bound is refused, by a query and by the administrator's
// command, before the host holds it: the host reads no more of it than the bound.
TEST_P(HostSharing, OneHugeValueIsRefusedBeforeTheHostHoldsIt) {
    if (GetParam() != Database::PostgreSQL) GTEST_SKIP() << "a PostgreSQL row arrives as one message";
    // Only the size is tried here: on a busy machine the value may take long to make, and a
    // refusal for its time would hide what the size bound does.
    settings({{"QueryMaxMegabytes", 8}, {"QueryTimeoutSeconds", 300}});
    HostProcess host;
    Client client(host.address(), "huge");
    const auto [reader, chief] = operatorAndChief(client);
    ASSERT_TRUE(client.query(reader, "select repeat('x', 1000) as x").served());
    ASSERT_TRUE(client.command(chief, "select repeat('x', 1000) as x").served());
    const std::size_t before = peakResidentBytes(host.pid());

    constexpr std::size_t kValue = 48u << 20;
    const std::string huge = "select repeat('x', " + std::to_string(kValue) + ") as x";
    const Answer query = client.query(reader, huge);
    EXPECT_EQ(query.result, 0);
    EXPECT_EQ(query.rststr.rfind(ado::kClientQueryTooLarge, 0), 0u) << query.rststr;
    const Answer command = client.command(chief, huge);
    EXPECT_EQ(command.result, 0);
    EXPECT_EQ(command.rststr.rfind(ado::kClientCommandTooLarge, 0), 0u) << command.rststr;
    const std::size_t growth = peakResidentBytes(host.pid()) - before;
    std::printf("a value of %zu MiB under a bound of 8 MB: the host grew by %zu MiB at its peak\n", kValue >> 20,
                growth >> 20);
    // Read whole, the value alone would take its own size, and twice that once it was a row.
    EXPECT_LT(growth, kValue / 2);
    EXPECT_TRUE(client.query(reader, "select 1 as one").served());
    EXPECT_TRUE(eventually([&] { return busyReaders() == 0; }, 5s));
}

// A host stopped while an operator's query and the administrator's command run tells both
// callers that the server is stopping, not that their time ran out.
TEST_P(HostSharing, AStatementRunningWhenTheHostStopsIsToldTheServerIsStopping) {
    settings({{"QueryTimeoutSeconds", 60}});
    HostProcess host;
    Client client(host.address(), "stopping");
    const auto [reader, chief] = operatorAndChief(client);
    auto query = std::async(std::launch::async, [&, reader = reader] {
        return Client(host.address(), "stopping-query").query(reader, endlessQuery());
    });
    auto command = std::async(std::launch::async, [&, chief = chief] {
        return Client(host.address(), "stopping-command").command(chief, endlessQuery());
    });
    std::this_thread::sleep_for(1500ms);  // both are running in the database
    EXPECT_EQ(host.stopWithin(30s), 0) << host.output();
    for (auto* answer : {&query, &command}) {
        const Answer told = answer->get();
        EXPECT_EQ(told.result, 0);
        EXPECT_EQ(told.rststr, orvex::ado::kServerStopping);
    }
}

// Clerks' saves that reach the host after its stop began, while an operator's query runs: the
// first sent at once after the signal, the second half while the query still runs. Each is
// refused as the server stopping, or was done and is stored; none is told in the transport's
// words, and none told refused is stored.
TEST_P(HostSharing, SavesReachingAStoppingHostAreRefusedAsTheServerStopping) {
    settings({{"QueryTimeoutSeconds", 60}});
    HostProcess host;
    Client client(host.address(), "stopping-reader");
    const auto [clerk, chief] = operatorAndChief(client);
    constexpr int kDesks = 16;
    std::vector<std::unique_ptr<Client>> desks;
    for (int d = 0; d < kDesks; ++d) desks.push_back(std::make_unique<Client>(host.address(), "stopping-desk"));
    auto query = std::async(std::launch::async, [&, clerk = clerk] { return client.query(clerk, endlessQuery()); });
    std::this_thread::sleep_for(500ms);  // the query runs in the database
    std::vector<Answer> answers(kDesks);
    std::vector<bool> answered(kDesks);
    const auto save = [&](int d) {
        answered[d] = desks[d]->callWithin(30s, Ism_datadic::iid, 101,
                                           {clerk, bag({{"name", Variant("after-stop-" + std::to_string(d))}})},
                                           answers[d]);
    };
    ::kill(host.pid(), SIGTERM);
    std::vector<std::thread> saves;
    for (int d = 0; d < kDesks / 2; ++d) saves.emplace_back(save, d);
    std::this_thread::sleep_for(300ms);
    for (int d = kDesks / 2; d < kDesks; ++d) saves.emplace_back(save, d);
    for (std::thread& t : saves) t.join();
    EXPECT_EQ(query.get().rststr, ado::kServerStopping);
    EXPECT_EQ(host.stopWithin(10s), 0);
    std::map<std::string, int> told;
    std::vector<std::string> untrue;
    for (int d = 0; d < kDesks; ++d) {
        const std::string name = "after-stop-" + std::to_string(d);
        const bool done = answered[d] && answers[d].served() && answers[d].rstno == 0;
        const std::int64_t stored =
            own("select count(*) from sm_datadic where name = '" + name + "'")->value(std::size_t{0}).toInt64();
        ++told[done ? "done" : answers[d].rststr];
        if (!done && answers[d].rststr != ado::kServerStopping)
            untrue.push_back(name + ": told " + answers[d].rststr);
        if (stored != (done ? 1 : 0))
            untrue.push_back(name + ": told " + (done ? std::string("done") : answers[d].rststr) + ", stored " +
                             std::to_string(stored));
    }
    for (const auto& [answer, count] : told) std::printf("%d told: %s\n", count, answer.c_str());
    EXPECT_TRUE(untrue.empty()) << untrue.size() << " untrue, the first: " << untrue.front();
    EXPECT_GE(told[ado::kServerStopping], kDesks / 2);
}

// No client's statement reads or writes an operator's password, in any form of statement: a
// column compared through USING or NATURAL JOIN, a REPLACE or OR REPLACE that rewrites a whole
// row, an INSERT that names it, a rename onto another's name. What leaves the passwords alone runs.
TEST_P(HostSharing, NoClientStatementReadsOrWritesAnOperatorsPassword) {
    settings({});
    addOperator("chief", "c1", "超户");
    const std::int32_t op = addOperator("op1", "o1");
    addOperator("u2", "u2p");
    Client client(ComEnvironment::instance().host().address(), "passwords");
    const Variant info = client.getInfo(product_);
    Variant chief, reader;
    ASSERT_EQ(client.login(info, "chief", "c1", &chief).rstno, 0);
    ASSERT_EQ(client.login(info, "op1", "o1", &reader).rstno, 0);
    const auto passwords = [&] {
        const auto rows = own("select rid, code, passwd from sm_opr order by rid");
        std::string all;
        for (rows->first(); !rows->eof(); rows->next())
            all += rows->value("rid").toText() + " " + rows->value("code").toText() + " " +
                   rows->value("passwd").toText() + "\n";
        return all;
    };
    const std::string kept = passwords();

    const char* reads[] = {
        "SELECT a.code FROM sm_opr a JOIN (SELECT '' AS passwd) b USING (passwd)",
        "select a.code from sm_opr a join (select 'x' as passwd) b using (passwd)",
        "select a.code from sm_opr a natural join (select '' as passwd) b",
        "select count(*) as n from sm_opr natural join sm_opr",
    };
    for (const Variant* global : {&reader, &chief}) {
        for (const char* sql : reads) {
            const Answer answer = client.query(*global, sql);
            EXPECT_FALSE(answer.served()) << sql;
            EXPECT_NE(answer.rststr, "") << sql;
        }
    }
    std::vector<std::string> writes = {
        "insert into sm_opr(code,passwd) values('evil','x')",
        "create temp table t as select a.code from sm_opr a natural join (select '' as passwd) b; "
        "update sm_parameter set hvalue=(select count(*) from t)",
    };
    if (GetParam() == Database::SQLite) {
        writes.insert(writes.end(), {
            "INSERT OR REPLACE INTO sm_opr(code,name,passwd,remark) VALUES('chief','a','new','r')",
            "insert or replace into sm_opr(code,name,oprtype) values('chief','a','超户')",
            "UPDATE OR REPLACE sm_opr SET code='chief' WHERE code='u2'",
            "update sm_opr set code='old' where code='chief'; update sm_opr set code='chief' where code='u2'",
            "replace into sm_opr(rid, code, name, oprtype, passwd) values (" + std::to_string(op) +
                ", 'op1', '操作员1', '普通', '')",
            "replace into sm_opr(rid, code, name, oprtype) values (" + std::to_string(op) + ", 'op1', '操作员1', '普通')",
        });
    } else {
        writes.insert(writes.end(), {
            "update sm_opr set passwd='' where code='op1'",
            "insert into sm_opr(code,name) values('chief','a') on conflict (code) do update set passwd=excluded.passwd",
            "merge into sm_opr o using (select 'chief' as code, '' as passwd) s on o.code = s.code when matched then "
            "update set passwd = s.passwd",
        });
    }
    for (const std::string& sql : writes) {
        const Answer answer = client.command(chief, sql);
        EXPECT_EQ(answer.result, 0) << sql;
        EXPECT_EQ(passwords(), kept) << sql;
    }
    EXPECT_EQ(own("select hvalue from sm_parameter where orderno=1")->value(std::size_t{0}).toText(), "澄岳测试公司");

    for (const char* sql : {"update sm_opr set name='改名' where code='op1'",
                            "insert into sm_opr(code,name,oprtype) values('new1','新人','普通')",
                            "delete from sm_opr where code='new1'"}) {
        const Answer answer = client.command(chief, sql);
        EXPECT_TRUE(answer.served()) << sql << ": " << answer.rststr;
    }
    // On PostgreSQL the reader names the columns it may read; SQLite reads the password as NULL.
    const Answer all = client.query(reader, GetParam() == Database::SQLite ? "select * from sm_opr"
                                                                           : "select code, name from sm_opr");
    ASSERT_TRUE(all.served()) << all.rststr;
    EXPECT_EQ(passwords(), kept);
    for (const auto& [name, password] : {std::pair{"chief", "c1"}, {"op1", "o1"}, {"u2", "u2p"}})
        EXPECT_EQ(client.login(info, name, password).rstno, 0) << name;
    EXPECT_NE(client.login(info, "op1", "").rstno, 0);
}

// A call to GetInfo (or with a login bag) whose record-set argument is replaced by the bytes.
remoting::InvokeReply crafted(RawClient& client, std::uint64_t object, bool login, const std::string& bytes) {
    const std::vector<Variant> args =
        login ? std::vector<Variant>{ComEnvironment::instance().G(), Variant(), Variant(std::int32_t{0}), Variant(""), Variant()}
              : std::vector<Variant>{Variant("Orvex"), Variant("1.0"), Variant(), Variant(std::int32_t{0}), Variant(""),
                                     Variant()};
    return client.invoke(object, login ? Ism_opr::iid : Ism_system::iid, login ? 301 : 101, args,
                         [&](remoting::InvokeRequest& r) {
                             remoting::Value& arg = *r.mutable_args(login ? 1 : 0);
                             arg.set_type(static_cast<std::uint32_t>(VarType::Dispatch));
                             arg.set_data(bytes);
                         });
}

TEST(HostStrangers, AMessageBeforeLoginMakesTheHostHoldAtMostFourTimesItsSize) {
    RemotingSettings bounds({{"DecodingMegabytes", 32}});
    HostProcess host;
    RawClient stranger(host.address(), "stranger", ownConnection());
    const std::uint64_t object = stranger.activate();
    // What every host holds anyway: a GetInfo and a login checked.
    EXPECT_EQ(crafted(stranger, object, false, nullCells(10)).status().code(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(stranger.invoke(object, Ism_opr::iid, 301,
                              {ComEnvironment::instance().G(), bag({{"loginname", Variant("nobody")}}),
                               Variant(std::int32_t{0}), Variant(""), Variant()})
                  .status()
                  .code(),
              S_OK);
    const std::size_t before = peakResidentBytes(host.pid());

    // Ten million one-byte cells, as GetInfo's argument and as the login bag: 10 MB on the wire,
    // half a gigabyte of values if they were built.
    const std::string cells = nullCells(10'000'000);
    for (const bool login : {false, true}) {
        const remoting::InvokeReply refused = crafted(stranger, object, login, cells);
        EXPECT_EQ(refused.status().code(), E_OUTOFMEMORY) << refused.status().text();
    }
    const std::size_t one = peakResidentBytes(host.pid()) - before;
    std::printf("10 MB messages before login: the host grew by %zu MiB at its peak\n", one >> 20);
    EXPECT_LT(one, 4 * cells.size());

    // Eight such messages at once, each on a connection of its own.
    std::vector<std::thread> strangers;
    std::atomic<int> refusedAll{0};
    for (int i = 0; i < 8; ++i) {
        strangers.emplace_back([&, i] {
            RawClient client(host.address(), "stranger-" + std::to_string(i), ownConnection());
            if (crafted(client, client.activate(), i % 2 == 1, cells).status().code() == E_OUTOFMEMORY) ++refusedAll;
        });
    }
    for (std::thread& t : strangers) t.join();
    const std::size_t eight = peakResidentBytes(host.pid()) - before;
    std::printf("eight 10 MB messages at once before login: the host grew by %zu MiB at its peak\n", eight >> 20);
    EXPECT_EQ(refusedAll.load(), 8);
    EXPECT_LT(eight, 4 * 8 * cells.size());

    // A signed-in client's call may decode to more than twice its message, within the bounds of a
    // call and of the host: 100,000 null cells (5 MB of values) reach the server, a million (48
    // MB) pass the call's bound but not the host's 32 MiB.
    const std::string some = nullCells(100'000);
    EXPECT_EQ(crafted(stranger, object, false, some).status().code(), E_OUTOFMEMORY);
    EXPECT_EQ(stranger.invoke(object, Ism_sql::iid, 301,
                              {ComEnvironment::instance().G(), Variant("select 1 as one"), Variant(std::int32_t{0}),
                               Variant(""), Variant()})
                  .status()
                  .code(),
              S_OK);
    EXPECT_EQ(crafted(stranger, object, false, some).status().code(), DISP_E_TYPEMISMATCH);
    const remoting::InvokeReply overHost = crafted(stranger, object, false, nullCells(1'000'000));
    EXPECT_EQ(overHost.status().code(), E_OUTOFMEMORY);
    EXPECT_NE(overHost.status().text().find("32 MiB, the bound of the process"), std::string::npos)
        << overHost.status().text();
}

}  // namespace
