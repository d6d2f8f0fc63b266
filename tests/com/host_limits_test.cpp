// A real orvex-host at its limits: a flood of connections past its descriptor limit, a stop while
// a query runs without end, answers the wire form cannot carry, type codes beyond 16 bits, and
// what a login's cost tells about a name.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/ado/statement_stop.h"
#include "shared/password_hash.h"
#include "tests/com/com_environment.h"
#include "tests/com/raw_client.h"
#include "tests/host/loopback_connections.h"

namespace {

// An activation that gives up after a few seconds: true when the host answered it.
bool served(const std::string& address) {
    static int attempt = 0;
    const std::string id = "after-the-flood-" + std::to_string(++attempt);
    RawClient client(address, id);
    remoting::ActivateRequest request;
    request.set_client_id(id);
    request.set_clsid(toBytes(CLASS_CoTessaly));
    remoting::ActivateReply reply;
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(3));
    return client.stub().Activate(&context, request, &reply).ok() && reply.status().code() == S_OK;
}

TEST(ComHostLimits, AFloodOfConnectionsPastTheDescriptorLimitLeavesTheHostServing) {
    // The test lowers the host's limit itself: the host cannot raise it past this hard limit.
    HostProcess host({}, {"/usr/bin/prlimit", "--nofile=320:320", "--"});
    ASSERT_TRUE(served(host.address()));
    const int port = std::stoi(host.address().substr(host.address().rfind(':') + 1));
    std::vector<int> flood = loopbackConnections(port, 600);
    EXPECT_GT(flood.size(), 320u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int fd : flood) close(fd);
    // Once the flood is gone, new clients are served again.
    EXPECT_TRUE(eventually([&] { return served(host.address()); })) << host.output();
    EXPECT_NE(host.waitFor("64 connections \\(descriptor limit 320\\)"), "") << host.output();
    EXPECT_NE(host.waitFor("connection refused: 64 connections are open"), "") << host.output();
    EXPECT_EQ(host.stop(), 0);
}

// Connections that finish the handshake (the HTTP/2 preface and an empty SETTINGS frame) and then
// say nothing, as many as the host has places, keep no client out: the one unused longest gives
// its place to each clerk that comes, at once.
TEST(ComHostLimits, HandshakenConnectionsThatMakeNoCallGiveTheirPlacesToClients) {
    HostProcess host({}, {"/usr/bin/prlimit", "--nofile=320:320", "--"});
    ASSERT_NE(host.waitFor("64 connections \\(descriptor limit 320\\)"), "") << host.output();
    const int port = std::stoi(host.address().substr(host.address().rfind(':') + 1));
    std::vector<int> idle = loopbackConnections(port, 64);
    static const char kHandshake[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n\0\0\0\4\0\0\0\0\0";
    for (int fd : idle) ASSERT_EQ(::send(fd, kHandshake, sizeof kHandshake - 1, MSG_NOSIGNAL), 33);
    // Past the time a live client takes to finish its handshake.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    int servedClerks = 0;
    for (int clerk = 0; clerk < 5; ++clerk) servedClerks += served(host.address()) ? 1 : 0;
    for (int fd : idle) close(fd);
    EXPECT_EQ(servedClerks, 5) << host.output();
    EXPECT_NE(host.output().find("closed to make room: no call for"), std::string::npos) << host.output();
    EXPECT_EQ(host.stop(), 0);
}

TEST(ComHostLimits, StoppingCancelsAQueryWithoutEndAndEndsWithinSeconds) {
    HostProcess host;
    RawClient client(host.address());
    const std::uint64_t object = client.activate();
    // The super user's command text: a recursive count that never ends.
    std::thread call([&] {
        const remoting::InvokeReply reply = client.invoke(
            object, Ism_sql::iid, 302,
            {ComEnvironment::instance().G(),
             Variant("with recursive r(n) as (select 1 union all select n+1 from r) select count(*) from r"),
             Variant(std::int32_t{0}), Variant(""), Variant()});
        (void)reply;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const int status = host.stopWithin(std::chrono::seconds(15));
    call.join();
    EXPECT_EQ(status, 0) << "the host was still running 15 s after SIGTERM\n" << host.output();
    const std::string log = host.output();
    EXPECT_NE(log.find("stopping the statements still running"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

// The stop ends within its limit whatever function a statement calls: a match of megabytes that
// would run for hours is stopped and its caller told so; a merge of two objects of 100,000 keys
// each, which SQLite's own json_patch() would run for some forty seconds without looking at an
// interruption, is refused at once and holds nothing up.
TEST(ComHostLimits, StoppingEndsWithinItsLimitWhateverFunctionAStatementCalls) {
    struct Case {
        std::string sql;
        bool answered;  // told the server stops, rather than left without an answer
    };
    const std::string keys = "with recursive r(i) as (select 1 union all select i+1 from r where i < 100000) ";
    const Case cases[] = {
        {"select printf('%.*c', 20000000, 'a') like '%' || printf('%.*c', 40000, 'a') || 'b%' as v", true},
        {keys + "select length(json_patch((select json_group_object('a' || i, 1) from r), "
                "(select json_group_object('b' || i, 1) from r))) as v",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        HostProcess host;
        RawClient client(host.address());
        const std::uint64_t object = client.activate();
        remoting::InvokeReply reply;
        grpc::Status status;
        std::thread call([&] {
            status = client.invokeWithin(std::chrono::seconds(120), object, Ism_sql::iid, 301,
                                         {ComEnvironment::instance().G(), Variant(c.sql), Variant(std::int32_t{0}),
                                          Variant(""), Variant()},
                                         reply);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto start = std::chrono::steady_clock::now();
        const int exit = host.stopWithin(std::chrono::seconds(30));
        const auto took = std::chrono::steady_clock::now() - start;
        call.join();
        std::printf("the host ended %lld ms after SIGTERM\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_EQ(exit, 0) << host.output();
        EXPECT_LT(took, std::chrono::seconds(7)) << host.output();
        if (c.answered) {
            // Ended by the stop itself, not by its limit.
            EXPECT_EQ(host.output().find("ending now"), std::string::npos) << host.output();
            ASSERT_TRUE(status.ok()) << status.error_message();
            const std::string told = fromWire(reply.outputs(reply.outputs_size() - 2)).toText();
            EXPECT_EQ(told, ado::kServerStopping);
        }
    }
}

TEST(ComHostLimits, AnAnswerTheWireCannotCarryFailsTheCallClearly) {
    HostProcess& host = ComEnvironment::instance().host();
    RawClient client(host.address(), "long-names");
    const std::uint64_t object = client.activate();
    const auto query = [&](std::size_t nameLength) {
        return client.invoke(object, Ism_sql::iid, 301,
                             {ComEnvironment::instance().G(),
                              Variant("select 1 as \"" + std::string(nameLength, 'x') + "\""),
                              Variant(std::int32_t{0}), Variant(""), Variant()});
    };
    const remoting::InvokeReply longest = query(65535);
    ASSERT_EQ(longest.status().code(), S_OK) << longest.status().text();
    EXPECT_EQ(fromWire(longest.outputs(2)).recordset()->fields()[0].name.size(), 65535u);

    const remoting::InvokeReply tooLong = query(65536);
    EXPECT_EQ(tooLong.status().code(), E_FAIL);
    EXPECT_NE(tooLong.status().text().find("列名“xxxx"), std::string::npos)
        << tooLong.status().text();
    EXPECT_NE(tooLong.status().text().find("（65536）超过了传输格式允许的 65535"), std::string::npos)
        << tooLong.status().text();
    EXPECT_EQ(tooLong.outputs_size(), 0);
    client.release(object);
}

// The processor time a process has used, in seconds, from /proc.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(ComHostLimits, AnUnknownNameCostsTheHostWhatAWrongPasswordCosts) {
    HostProcess& host = ComEnvironment::instance().host();
    // No delays get in the way here: the names may fail often.
    ComEnvironment::instance().addProduct("OrvexTiming", {{"LoginFreeFailures", 1000}});
    ComEnvironment::instance().execute("insert into sm_opr(code,name,oprtype,passwd) values('timed','timed','普通','" +
                                       orvex::hashPassword("right") + "')");
    RawClient client(host.address(), "timing");
    const std::uint64_t object = client.activate();
    const remoting::InvokeReply info = client.invoke(
        object, Ism_system::iid, 101,
        {Variant("OrvexTiming"), Variant("1.0"), Variant(), Variant(std::int32_t{0}), Variant(""), Variant()});
    ASSERT_EQ(info.status().code(), S_OK) << info.status().text();
    const Variant global = fromWire(info.outputs(0));
    const auto logins = [&](const std::string& name, std::int32_t expected) {
        const double before = processorSeconds(host.pid());
        for (int i = 0; i < 8; ++i) {
            const remoting::InvokeReply reply = client.invoke(
                object, Ism_opr::iid, 301,
                {global, bag({{"loginname", Variant(name)}, {"passwd", Variant("wrong")}}), Variant(std::int32_t{0}),
                 Variant(""), Variant()});
            EXPECT_EQ(reply.status().code(), S_OK) << reply.status().text();
            EXPECT_EQ(fromWire(reply.outputs(0)).toInt32(), expected);
        }
        return processorSeconds(host.pid()) - before;
    };
    const double wrongPassword = logins("timed", 600003);
    const double unknownName = logins("nobody-here", 600002);
    // Each answer still says which it was; the work behind both is one password hash each.
    EXPECT_GT(wrongPassword, 0.05);
    EXPECT_GT(unknownName, wrongPassword / 3) << "unknown " << unknownName << " s, wrong " << wrongPassword << " s";
    client.release(object);
}

}  // namespace
