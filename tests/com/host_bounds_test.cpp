// What a caller, signed in or not, can make a real orvex-host hold or do: crafted record sets,
// unread answers, sessions after a password change, password guessing, the host's status, other
// clients' attach streams and the log.
#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <atomic>
#include <regex>

#include "platform/com/activation.h"
#include "platform/registry.h"
#include "shared/password_hash.h"
#include "tests/com/com_environment.h"
#include "tests/com/host_measures.h"
#include "tests/com/raw_client.h"

namespace {

// Ism_opr on the test host, with a client's global bag for a product of the installation.
class RemoteOperators {
public:
    explicit RemoteOperators(const std::string& product) {
        registerTessalyProxies();
        const std::string address = ComEnvironment::instance().host().address();
        ComPtr<Ism_system> system;
        EXPECT_EQ(CreateRemote(CLASS_CoTessaly, address).query(system), S_OK);
        EXPECT_EQ(CreateRemote(CLASS_CoTessaly, address).query(opr_), S_OK);
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant info, rstrs;
        EXPECT_EQ(system->GetInfo(product, "1.0", info, rstno, rststr, rstrs, result), S_OK);
        EXPECT_EQ(result, 1) << rststr;
        global_.SetData(info);
    }
    struct Login {
        std::int32_t rstno = -1;
        Variant global;  // with the session when accepted
    };
    Login login(const std::string& name, const std::string& passwd) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        EXPECT_EQ(opr_->Login(global_.GetData(), bag({{"loginname", Variant(name)}, {"passwd", Variant(passwd)}}), rstno,
                              rststr, rstrs, result),
                  S_OK);
        EXPECT_EQ(result, 1) << rststr;
        Login answer{rstno, {}};
        if (rstno == 0) {
            TOvParameters global;
            global.SetData(global_.GetData());
            global.SetParam("Session", rstrs.recordset()->value("session"));
            answer.global = global.GetData();
        }
        return answer;
    }
    // True when a call with the bag's session is served.
    bool served(const Variant& global) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        EXPECT_EQ(opr_->GetDefault(global, bag({}), rstno, rststr, rstrs, result), S_OK);
        return result == 1;
    }
    int changePassword(const Variant& global, const std::string& oldPassword, const std::string& newPassword) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        EXPECT_EQ(opr_->ChgPasswd(global, bag({{"oldpasswd", Variant(oldPassword)}, {"newpasswd", Variant(newPassword)}}),
                                  rstno, rststr, rstrs, result),
                  S_OK);
        return result;
    }
    int setPassword(const Variant& global, std::int32_t rid, const std::string& passwd) {
        std::int32_t rstno = 0, result = 0;
        std::string rststr;
        Variant rstrs;
        EXPECT_EQ(opr_->Update(global, rid, bag({{"passwd", Variant(passwd)}}), rstno, rststr, rstrs, result), S_OK);
        return result;
    }

private:
    ComPtr<Ism_opr> opr_;
    TOvParameters global_;
};

std::int32_t addOperator(const std::string& code, const std::string& passwd) {
    ComEnvironment::instance().execute("insert into sm_opr(code,name,oprtype,passwd) values('" + code + "','" + code +
                                       "','普通','" + orvex::hashPassword(passwd) + "')");
    orvex::ado::Connection connection(ComEnvironment::instance().connectionString());
    connection.open();
    return connection.query("select rid from sm_opr where code='" + code + "'")->value("rid").toInt32();
}

std::vector<Variant> getInfoArgs(Variant first) {
    return {std::move(first), Variant("1.0"), Variant(), Variant(std::int32_t{0}), Variant(""), Variant()};
}

TEST(ComHostBounds, ACraftedRecordSetIsRefusedBeforeTheHostBuildsIt) {
    HostProcess host;
    RawClient client(host.address());
    const std::uint64_t object = client.activate();
    const auto crafted = [&](std::uint32_t rows) {
        return client.invoke(object, Ism_system::iid, 101, getInfoArgs(Variant("Orvex")), [&](remoting::InvokeRequest& r) {
            r.mutable_args(0)->set_type(static_cast<std::uint32_t>(VarType::Dispatch));
            r.mutable_args(0)->set_data(nullCells(rows));
        });
    };
    // 60 MB of one-byte cells would be 60 million variants, gigabytes, if they were built; from a
    // client that has not signed in, a call may decode to twice its message and 1 MiB.
    const remoting::InvokeReply refused = crafted(60'000'000);
    EXPECT_EQ(refused.status().code(), E_OUTOFMEMORY);
    EXPECT_NE(refused.status().text().find("115 MiB, the bound of one call"), std::string::npos) << refused.status().text();
    const std::size_t peak = peakResidentBytes(host.pid());
    std::printf("host's peak resident memory after the crafted call: %zu MiB\n", peak >> 20);
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, std::size_t{600} << 20) << "the host's resident memory peaked at " << (peak >> 20) << " MiB";

    // A message past the host's largest (64 MiB) is refused by the transport.
    remoting::InvokeRequest request;
    request.set_client_id(client.clientId());
    request.set_object_id(object);
    request.set_iid(toBytes(Ism_system::iid));
    request.set_dispid(101);
    remoting::Value* big = request.add_args();
    big->set_type(static_cast<std::uint32_t>(VarType::ByteArray));
    big->set_data(std::string(std::size_t{65} << 20, 'x'));
    remoting::InvokeReply reply;
    grpc::ClientContext context;
    EXPECT_EQ(client.stub().Invoke(&context, request, &reply).error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);

    // A record set of ordinary size is decoded, and then refused as the wrong kind of argument.
    const remoting::InvokeReply small = crafted(1000);
    EXPECT_EQ(small.status().code(), DISP_E_TYPEMISMATCH) << small.status().text();
    EXPECT_LT(peakResidentBytes(host.pid()), std::size_t{600} << 20);
}

TEST(ComHostBounds, ANewPasswordEndsTheOperatorsOtherSessionsOnTheHost) {
    const std::int32_t rid = addOperator("wu", "wu1");
    RemoteOperators host("Orvex");
    const Variant first = host.login("wu", "wu1").global;
    const Variant second = host.login("wu", "wu1").global;
    ASSERT_TRUE(host.served(first));
    ASSERT_TRUE(host.served(second));  // both checked a moment ago: the host would answer from memory

    ASSERT_EQ(host.changePassword(first, "wu1", "wu2"), 1);
    EXPECT_TRUE(host.served(first));
    EXPECT_FALSE(host.served(second));

    ASSERT_EQ(host.setPassword(ComEnvironment::instance().G(), rid, "wu3"), 1);
    EXPECT_FALSE(host.served(first));
    EXPECT_TRUE(host.served(ComEnvironment::instance().G()));
    EXPECT_EQ(host.login("wu", "wu3").rstno, 0);
}

TEST(ComHostBounds, FailedLoginsSlowTheirOwnNameAndNeverLockItOut) {
    using namespace std::chrono;
    // Two failures are free, then 200 ms doubling per failure, at most 1.6 s.
    ComEnvironment::instance().addProduct(
        "OrvexGuarded", {{"LoginFreeFailures", 2}, {"LoginDelayMilliseconds", 200}, {"LoginMaxDelaySeconds", 2}});
    addOperator("zheng", "right1");
    addOperator("feng", "feng1");
    RemoteOperators host("OrvexGuarded");
    RemoteOperators other("OrvexGuarded");
    const auto timedFailure = [&] {
        const auto start = steady_clock::now();
        EXPECT_EQ(host.login("zheng", "wrong").rstno, 600003);
        return duration_cast<milliseconds>(steady_clock::now() - start);
    };
    timedFailure();
    timedFailure();
    // Each further attempt waits at least the delay its name has earned: 200, 400, 800 ms.
    EXPECT_GE(timedFailure(), milliseconds(200));
    EXPECT_GE(timedFailure(), milliseconds(400));
    EXPECT_GE(timedFailure(), milliseconds(800));

    // The next attempt on the name waits 1.6 s; another name, asked later, is answered first.
    std::atomic<int> order{0};
    int guessed = 0, otherName = 0;
    std::thread guesser([&] {
        EXPECT_EQ(host.login("zheng", "wrong").rstno, 600003);
        guessed = ++order;
    });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(other.login("feng", "feng1").rstno, 0);
    otherName = ++order;
    guesser.join();
    EXPECT_EQ(otherName, 1);
    EXPECT_EQ(guessed, 2);

    // Never locked out: the right password, once its turn comes, gets in (and clears the name:
    // see the throttle's own tests for the exact delays).
    EXPECT_EQ(host.login("zheng", "right1").rstno, 0);
}

TEST(ComHostBounds, AClientThatDoesNotReadItsAnswersIsRefusedPastItsBound) {
    RemotingSettings bounds({{"UnreadAnswerMegabytes", 20}});
    HostProcess host;
    grpc::ChannelArguments arguments = ownConnection();
    arguments.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);  // the window stays at its first 64 KB
    arguments.SetMaxReceiveMessageSize(-1);
    RawClient client(host.address(), "never-reads", arguments);
    const std::uint64_t object = client.activate();
    const auto request = [&](const std::string& sql) {
        remoting::InvokeRequest r;
        r.set_client_id(client.clientId());
        r.set_object_id(object);
        r.set_iid(toBytes(Ism_sql::iid));
        r.set_dispid(301);
        for (const Variant& arg : std::vector<Variant>{ComEnvironment::instance().G(), Variant(sql), Variant(std::int32_t{0}),
                                                       Variant(), Variant()})
            toWire(arg, *r.add_args());
        return r;
    };
    // Two answers of 16 MB each that the client never reads: the calls are sent, their answers
    // never asked for, so the client's transport takes no more than its first window of them.
    grpc::GenericStub generic(client.channel());
    grpc::CompletionQueue queue;
    std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
    std::vector<std::unique_ptr<grpc::GenericClientAsyncReaderWriter>> calls;
    const auto await = [&](void* wanted) {
        void* tag = nullptr;
        bool ok = false;
        while (queue.Next(&tag, &ok) && tag != wanted) {
        }
        return ok;
    };
    for (int i = 0; i < 2; ++i) {
        contexts.push_back(std::make_unique<grpc::ClientContext>());
        calls.push_back(generic.PrepareCall(contexts.back().get(), "/orvex.remoting.ComHost/Invoke", &queue));
        calls.back()->StartCall(calls.back().get());
        ASSERT_TRUE(await(calls.back().get()));
        grpc::ByteBuffer message;
        bool own = false;
        const grpc::Status serialised = grpc::GenericSerialize<grpc::ProtoBufferWriter, remoting::InvokeRequest>(
            request("select hex(zeroblob(8000000)) as x"), &message, &own);
        ASSERT_TRUE(serialised.ok());
        calls.back()->WriteLast(message, grpc::WriteOptions(), calls.back().get());
        ASSERT_TRUE(await(calls.back().get()));
    }
    const auto smallCall = [&] {
        remoting::InvokeReply reply;
        grpc::ClientContext context;
        return client.stub().Invoke(&context, request("select 1 as one"), &reply);
    };
    grpc::Status refused;
    EXPECT_TRUE(eventually([&] {
        refused = smallCall();
        return refused.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED;
    })) << refused.error_message() << host.output();
    EXPECT_NE(refused.error_message().find("20 MiB"), std::string::npos) << refused.error_message();
    // Another client is served meanwhile.
    RawClient neighbour(host.address(), "neighbour");
    EXPECT_EQ(neighbour.invoke(neighbour.activate(), Ism_sql::iid, 301,
                               {ComEnvironment::instance().G(), Variant("select 2 as two"), Variant(std::int32_t{0}),
                                Variant(), Variant()})
                  .status()
                  .code(),
              S_OK);

    // Once the answers are gone (here: the calls given up), the client is served again.
    for (auto& context : contexts) context->TryCancel();
    EXPECT_TRUE(eventually([&] { return smallCall().ok(); }));
    for (auto& call : calls) {
        grpc::Status status;
        call->Finish(&status, call.get());
        await(call.get());
    }
    queue.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (queue.Next(&tag, &ok)) {
    }
}

// A local address other than loopback, or "" when this computer has none.
std::string nonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (std::string(text).rfind("127.", 0) != 0) found = text;
    }
    freeifaddrs(list);
    return found;
}

TEST(ComHostBounds, StrangersGetNoStatusNoOtherClientsObjectsAndNoFloodedLog) {
    HostProcess host({"--listen", "0.0.0.0:0"});
    RawClient owner(host.address(), "owner-client");
    const std::uint64_t object = owner.activate();
    ASSERT_EQ(owner.status().live_objects(), 1u);

    // An attach stream naming the owner's id from another connection is refused, and its end
    // releases nothing.
    {
        RawClient stranger(host.address(), "stranger", ownConnection());
        grpc::ClientContext context;
        remoting::Status reply;
        auto writer = stranger.stub().Attach(&context, &reply);
        remoting::Heartbeat beat;
        beat.set_client_id("owner-client");
        writer->Write(beat);
        writer->WritesDone();
        EXPECT_TRUE(writer->Finish().ok());
        EXPECT_EQ(reply.code(), E_ACCESSDENIED);
        // Nor may it activate or call as the owner.
        EXPECT_EQ(stranger.activate(toBytes(CLASS_CoTessaly), "owner-client").status().code(), E_ACCESSDENIED);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(owner.status().live_objects(), 1u);
    EXPECT_EQ(owner.invoke(object, Ism_system::iid, 101, getInfoArgs(Variant("Orvex"))).status().code(), S_OK);

    // The host's status is answered on this computer only.
    const std::string address = nonLoopbackAddress();
    if (!address.empty()) {
        RawClient remote(address + ":" + host.address().substr(host.address().rfind(':') + 1), "remote", ownConnection());
        remoting::HostStatusReply reply;
        grpc::ClientContext context;
        const grpc::Status status = remote.stub().HostStatus(&context, remoting::HostStatusRequest(), &reply);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
        EXPECT_EQ(reply.libraries_size(), 0);
    }

    // A flood of failed calls writes ten lines and then a count.
    for (int i = 0; i < 60; ++i) owner.invoke(object, Ism_sql::iid, 398, {});
    EXPECT_EQ(host.stop(SIGTERM), 0);
    const std::string log = host.output();
    const std::regex failed("call failed: ");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), failed), std::sregex_iterator()), 10) << log;
    EXPECT_NE(log.find("call failed 0x80020003: 50 more like it in the last minute"), std::string::npos) << log;
    if (address.empty()) GTEST_SKIP() << "no address but loopback here: the status was not asked from elsewhere";
}

}  // namespace
