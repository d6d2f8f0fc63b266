// orvex-host against bad input, vanishing clients, leases, shutdown, logging and TLS.
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <functional>
#include <thread>

#include "platform/com/activation.h"
#include "platform/com/value_codec.h"
#include "platform/registry.h"
#include "remoting.grpc.pb.h"
#include "tests/com/com_environment.h"
#include "tests/com/host_measures.h"
#include "tests/com/raw_client.h"
#include "tlb/tessaly_tlb.h"

using namespace orvex;
using namespace orvex::com;

namespace {

// The bytes that arrived for the process on its TCP sockets and that it has not read yet.
std::size_t unreadBytes(pid_t pid) {
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) sockets.insert(target.substr(8, target.size() - 9));
    }
    std::size_t unread = 0;
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::ifstream lines("/proc/" + std::to_string(pid) + table);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (sockets.count(inode) != 0 && queues.find(':') != std::string::npos)
                unread += std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return unread;
}

bool everyLibraryCanUnload(const remoting::HostStatusReply& status) {
    for (const auto& library : status.libraries()) {
        if (!library.can_unload()) return false;
    }
    return true;
}

std::vector<Variant> sqlArgs(const std::string& sql) {
    return {ComEnvironment::instance().G(), Variant(sql), Variant(std::int32_t{0}), Variant(), Variant()};
}

TEST(ComHost, BadRequestsFailForTheirCallerOnly) {
    HostProcess& host = ComEnvironment::instance().host();
    RawClient client(host.address());
    // Activation: malformed, unknown class, registered library that is missing.
    EXPECT_EQ(client.activate("abc", "raw-test-client").status().code(), E_INVALIDARG);
    EXPECT_EQ(client.activate(toBytes(CLASS_CoTessaly), "").status().code(), E_INVALIDARG);
    const CLSID gone = guid("{0BADC0DE-0000-4000-8000-000000000001}");
    EXPECT_EQ(client.activate(toBytes(gone), "raw-test-client").status().code(), REGDB_E_CLASSNOTREG);
    {
        Registry hkcr(RegistryRoot::ClassesRoot);
        hkcr.openKey("CLSID\\" + toString(gone) + "\\InprocServer32", true);
        hkcr.writeString("", "/nonexistent/libGone.so");
    }
    EXPECT_EQ(client.activate(toBytes(gone), "raw-test-client").status().code(), ERROR_MOD_NOT_FOUND_HR);

    const std::uint64_t object = client.activate();
    const std::vector<Variant> good = sqlArgs("select 1 as one");
    ASSERT_EQ(client.invoke(object, Ism_sql::iid, 301, good).status().code(), S_OK);

    struct Case {
        const char* what;
        HRESULT expected;
        IID iid;
        DISPID dispid;
        std::vector<Variant> args;
        std::function<void(remoting::InvokeRequest&)> spoil;
    };
    const std::vector<Case> cases{
        {"unknown interface", E_NOINTERFACE, guid("{11111111-2222-3333-4444-555555555555}"), 301, good, {}},
        {"interface without dispatch", E_NOINTERFACE, IClassFactory::iid, 301, good, {}},
        {"unknown dispid", DISP_E_MEMBERNOTFOUND, Ism_sql::iid, 999, good, {}},
        {"too few arguments", DISP_E_BADPARAMCOUNT, Ism_sql::iid, 301, {good[0], good[1]}, {}},
        {"text for an integer", DISP_E_TYPEMISMATCH, Ism_seqno::iid, 105,
         {good[0], Variant("abc"), Variant(std::int32_t{0}), Variant(), Variant()}, {}},
        {"unknown variant kind", RPC_E_INVALID_DATA, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.mutable_args(1)->set_type(999); }},
        {"kind of text beyond 16 bits", RPC_E_INVALID_DATA, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.mutable_args(1)->set_type(65536 + 8); }},
        {"kind of record set beyond 16 bits", RPC_E_INVALID_DATA, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.mutable_args(0)->set_type(65536 + 9); }},
        {"invalid UTF-8", RPC_E_INVALID_DATA, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.mutable_args(1)->set_data("\xff\xfe"); }},
        {"damaged record set", RPC_E_INVALID_DATA, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.mutable_args(0)->set_data("ORS\x01garbage"); }},
        {"another client's object", RPC_E_DISCONNECTED, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.set_client_id("someone-else"); }},
        {"unknown object", RPC_E_DISCONNECTED, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.set_object_id(r.object_id() + 1); }},
        {"malformed interface identifier", E_INVALIDARG, Ism_sql::iid, 301, good,
         [](remoting::InvokeRequest& r) { r.set_iid("short"); }},
    };
    for (const Case& c : cases) {
        const remoting::InvokeReply reply = client.invoke(object, c.iid, c.dispid, c.args, c.spoil);
        EXPECT_EQ(reply.status().code(), c.expected) << c.what << ": " << reply.status().text();
        EXPECT_EQ(reply.outputs_size(), 0) << c.what;
    }

    // Bytes that are no request at all, and every truncation of a valid one.
    remoting::InvokeRequest valid;
    valid.set_client_id("raw-test-client");
    valid.set_object_id(object);
    valid.set_iid(toBytes(Ism_sql::iid));
    valid.set_dispid(301);
    for (const Variant& arg : good) toWire(arg, *valid.add_args());
    const std::string encoded = valid.SerializeAsString();
    EXPECT_FALSE(client.sendBytes("/orvex.remoting.ComHost/Invoke", "\xff\xff\xff\xff garbage").ok());
    for (std::size_t cut = 1; cut < encoded.size(); ++cut) {
        const grpc::Status status = client.sendBytes("/orvex.remoting.ComHost/Invoke", encoded.substr(0, cut));
        (void)status;  // a cut may still parse as a shorter request; it must only not disturb the host
    }

    // The host still serves this client and everyone else, and holds nothing it should not.
    EXPECT_EQ(client.invoke(object, Ism_sql::iid, 301, good).status().code(), S_OK);
    ComPtr<Ism_sql> sql;
    registerTessalyProxies();
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(sql), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant rstrs;
    EXPECT_EQ(sql->Query(ComEnvironment::instance().G(), "select 2 as two", rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 1) << rststr;
    sql.reset();
    client.release(object);
    EXPECT_TRUE(eventually([&] { return client.status().live_objects() == 0; }));
    EXPECT_TRUE(everyLibraryCanUnload(client.status()));
}

TEST(ComHost, ObjectsOfAClientThatVanishesAreReleased) {
    HostProcess& host = ComEnvironment::instance().host();
    RawClient observer(host.address());
    for (const char* mode : {"hold", "slow-call"}) {
        const std::uint32_t attachedBefore = observer.status().attached_clients();
        ChildProcess client({ORVEX_CLIENT_TOOL, host.address(), mode, ComEnvironment::instance().connectionString(),
                             ComEnvironment::instance().session()});
        ASSERT_NE(client.waitFor(mode == std::string("hold") ? "holding" : "calling"), "") << client.output();
        EXPECT_TRUE(eventually([&] { return observer.status().live_objects() == 1; })) << mode;
        // The client's heartbeat stream starts beside its first call; a client killed before the
        // stream reached the host is released only when its lease runs out.
        EXPECT_TRUE(eventually([&] { return observer.status().attached_clients() > attachedBefore; })) << mode;
        if (mode == std::string("slow-call")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.stop(SIGKILL);
        // The object leaves the host's table at once; a call it was running finishes first.
        EXPECT_TRUE(eventually([&] { return observer.status().live_objects() == 0; })) << mode;
        EXPECT_TRUE(eventually([&] { return everyLibraryCanUnload(observer.status()); }, std::chrono::seconds(60)))
            << mode;
    }
    // The host's log reaches the test through a reader thread: wait for the line.
    EXPECT_NE(host.waitFor("client gone"), "") << host.output();
}

TEST(ComHost, TheQueryOfAClientThatVanishesIsCancelledInTheDatabase) {
    HostProcess& host = ComEnvironment::instance().host();
    RawClient observer(host.address());
    ChildProcess client({ORVEX_CLIENT_TOOL, host.address(), "endless-call", ComEnvironment::instance().connectionString(),
                         ComEnvironment::instance().session()});
    ASSERT_NE(client.waitFor("calling"), "") << client.output();
    EXPECT_TRUE(eventually([&] { return observer.status().live_objects() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto killed = std::chrono::steady_clock::now();
    client.stop(SIGKILL);
    // The object's library can unload only once the call has ended: well before the query's
    // time limit (30 s), let alone its hours of work.
    EXPECT_TRUE(eventually([&] { return everyLibraryCanUnload(observer.status()); }, std::chrono::seconds(60)));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(10));
}

// A client that stops reading its answer (its process stopped) gives its room among the answers
// back within seconds once another query waits for room, rather than holding it until its
// connection is found dead (some 80 s): after that, a query that needs the room is served.
TEST(ComHost, AClientThatStopsReadingGivesItsRoomAmongTheAnswersBack) {
    RemotingSettings bounds({{"AnswerMegabytes", 64}});
    HostProcess host;
    registerTessalyProxies();
    const auto largeQuery = [&](const char* letter) {
        ComPtr<Ism_sql> sql;
        if (CreateRemote(CLASS_CoTessaly, host.address()).query(sql) != S_OK) return std::string("no object");
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        sql->Query(ComEnvironment::instance().G(),
                   std::string("with recursive c(x) as (select 1 union all select x + 1 from c where x < 24576) "
                               "select printf('%.*c', 1024, '") + letter + "') as v from c",
                   rstno, rststr, rstrs, result);
        return result == 1 ? std::string() : rststr;
    };
    // The client is stopped as its answer arrives, before it has read it: once more of it waits
    // on its socket than any other message of the exchange (however long a loaded machine takes
    // to send the query and to build the answer). Should it still have read the whole answer
    // before it stopped, nothing is stalled, and a new client is stopped the same way.
    bool cancelled = false;
    for (int attempt = 0; attempt < 3 && !cancelled; ++attempt) {
        ChildProcess stalled({ORVEX_CLIENT_TOOL, host.address(), "large-answer",
                              ComEnvironment::instance().connectionString(), ComEnvironment::instance().session()});
        ASSERT_NE(stalled.waitFor("calling"), "") << stalled.output();
        const auto given = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (unreadBytes(stalled.pid()) <= 64 * 1024 && std::chrono::steady_clock::now() < given)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stalled.signal(SIGSTOP);
        // Queries asking for the room the stopped client holds (each served or refused, whichever
        // came first on the machine) have its answer cancelled.
        std::atomic<bool> asking{true};
        std::thread waiting([&] {
            while (asking) largeQuery("y");
        });
        cancelled = host.waitFor("was not taken within", std::chrono::seconds(30)) != "";
        asking = false;
        waiting.join();
        stalled.signal(SIGKILL);
    }
    EXPECT_TRUE(cancelled) << host.output();
    EXPECT_EQ(largeQuery("z"), "");
}

TEST(ComHost, LeaseReleasesObjectsOfASilentClient) {
    HostProcess host({"--lease", "1"});
    RawClient client(host.address());
    client.activate();  // never attaches, never calls again
    EXPECT_EQ(client.status().live_objects(), 1u);
    EXPECT_TRUE(eventually([&] { return client.status().live_objects() == 0; }));
    // The line is written just after the objects leave the table: wait for it.
    EXPECT_NE(host.waitFor("lease expired"), "") << host.output();
}

TEST(ComHost, LogsActivationsAndFailedCallsWithoutTheirArguments) {
    HostProcess host;
    RawClient client(host.address());
    const std::uint64_t object = client.activate();
    std::vector<Variant> args = sqlArgs("select 'SECRET-IN-CALL'");
    args[0] = bag({{"password", Variant("SECRET-IN-BAG")}});
    EXPECT_EQ(client.invoke(object, Ism_sql::iid, 398, args).status().code(), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.stop(SIGTERM), 0);
    const std::string log = host.output();
    EXPECT_NE(log.find("activated {B5511DD8-8982-4EC6-BBCC-5E811A87D5DC}"), std::string::npos) << log;
    EXPECT_NE(log.find("call failed"), std::string::npos) << log;
    EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
}

TEST(ComHost, SignInCallsWithTheSessionAndLosesItWhenIdle) {
    HostProcess& host = ComEnvironment::instance().host();
    // A second installation on the same database whose sessions end after two idle seconds.
    ComEnvironment::instance().addProduct("OrvexShort", {{"SessionIdleSeconds", 2}});
    ComEnvironment::instance().execute("insert into sm_opr(code,name,oprtype) values('brief','brief','普通')");
    registerTessalyProxies();
    ComPtr<Ism_system> system;
    ComPtr<Ism_opr> opr;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(system), S_OK);
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(opr), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant info, rstrs;
    ASSERT_EQ(system->GetInfo("OrvexShort", "1.0", info, rstno, rststr, rstrs, result), S_OK);
    ASSERT_EQ(result, 1) << rststr;

    // The client's global bag: what GetInfo answered, then the session of the login.
    TOvParameters global;
    global.SetData(info);
    ASSERT_EQ(opr->Login(global.GetData(), bag({{"loginname", Variant("brief")}, {"passwd", Variant("")}}), rstno,
                         rststr, rstrs, result),
              S_OK);
    ASSERT_EQ(result, 1) << rststr;
    ASSERT_EQ(rstno, 0) << rststr;
    global.SetParam("Session", rstrs.recordset()->value("session"));

    ASSERT_EQ(opr->GetDefault(global.GetData(), bag({}), rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 1) << rststr;
    EXPECT_GE(rstrs.recordset()->recordCount(), 2u);
    EXPECT_EQ(rstrs.recordset()->value("passwd").toText(), "");

    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    ASSERT_EQ(opr->GetDefault(global.GetData(), bag({}), rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rststr, "会话无效或已过期，请重新登录");
}

TEST(ComHost, SpeaksTlsWhenConfiguredAndOnlyToClientsThatTrustIt) {
    const std::filesystem::path folder = ComEnvironment::instance().folder();
    const std::string key = (folder / "host.key").string(), certificate = (folder / "host.crt").string();
    ChildProcess openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                          "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key,
                          "-out", certificate});
    ASSERT_EQ(openssl.stop(0), 0) << openssl.output();
    HostProcess host({"--certificate", certificate, "--private-key", key});
    registerTessalyProxies();

    EXPECT_THROW(CreateRemote(CLASS_CoTessaly, host.address()), ComError);  // not trusted: no plain text either

    Registry hklm(RegistryRoot::LocalMachine);
    hklm.openKey("SOFTWARE\\Orvex Information Technology\\Remoting", true);
    hklm.writeString("TrustedCertificate", certificate);
    ComPtr<Ism_system> system;
    ASSERT_EQ(CreateRemote(CLASS_CoTessaly, host.address()).query(system), S_OK);
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    Variant info, rstrs;
    EXPECT_EQ(system->GetInfo("Orvex", "", info, rstno, rststr, rstrs, result), S_OK);
    EXPECT_EQ(result, 1) << rststr;
    system.reset();
    hklm.deleteValue("TrustedCertificate");
}

}  // namespace
