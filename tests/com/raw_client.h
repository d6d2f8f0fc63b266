/*
 * RawClient talks to the host's ComHost service over a gRPC channel, building Activate, Invoke,
 * HostStatus and Release requests by hand, so tests can send what a proxy never would. Every call
 * uses its own ClientContext; transport failures become test failures, while the status the host
 * reports stays in the reply for the test to inspect. invoke takes a callback that alters the
 * finished request before it is sent, and sendBytes skips protobuf altogether. eventually polls a
 * condition for tests that wait on the host's background work.
 */
#pragma once

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/value_codec.h"
#include "remoting.grpc.pb.h"
#include "tlb/tessaly_tlb.h"

// The tests of the wire read as the host's own code does.
using namespace orvex;
using namespace orvex::com;

// A client that speaks the wire directly, to send what no proxy would.
class RawClient {
public:
    // Members are initialised in declaration order; stub_ is built from channel_, which is
    // declared before it, so the channel exists when the stub is made.
    explicit RawClient(const std::string& address, std::string clientId = "raw-test-client",
                       const grpc::ChannelArguments& arguments = {})
        : clientId_(std::move(clientId)),
          channel_(grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), arguments)),
          stub_(orvex::remoting::ComHost::NewStub(channel_)) {}

    // The class bytes and client id are taken as given, so a test can name an unknown class or
    // another client.
    orvex::remoting::ActivateReply activate(const std::string& clsidBytes, const std::string& clientId) {
        orvex::remoting::ActivateRequest request;
        request.set_client_id(clientId);
        request.set_clsid(clsidBytes);
        orvex::remoting::ActivateReply reply;
        grpc::ClientContext context;
        EXPECT_TRUE(stub_->Activate(&context, request, &reply).ok());
        return reply;
    }
    // Activates CoTessaly under this client's own id and expects the host to report S_OK.
    std::uint64_t activate() {
        const orvex::remoting::ActivateReply reply = activate(toBytes(CLASS_CoTessaly), clientId_);
        EXPECT_EQ(reply.status().code(), S_OK) << reply.status().text();
        return reply.object_id();
    }
    orvex::remoting::InvokeReply invoke(std::uint64_t object, const IID& iid, DISPID dispid, const std::vector<Variant>& args,
                                 const std::function<void(orvex::remoting::InvokeRequest&)>& spoil = {}) {
        orvex::remoting::InvokeRequest request;
        request.set_client_id(clientId_);
        request.set_object_id(object);
        request.set_iid(toBytes(iid));
        request.set_dispid(dispid);
        for (const Variant& arg : args) toWire(arg, *request.add_args());
        // The callback runs after the arguments are encoded, so it can overwrite any field,
        // arguments included, just before sending.
        if (spoil) spoil(request);
        orvex::remoting::InvokeReply reply;
        grpc::ClientContext context;
        EXPECT_TRUE(stub_->Invoke(&context, request, &reply).ok());
        return reply;
    }
    // A call whose caller gives up after the timeout: the transport's status, and the reply when
    // it came in time.
    grpc::Status invokeWithin(std::chrono::milliseconds timeout, std::uint64_t object, const IID& iid, DISPID dispid,
                              const std::vector<Variant>& args, orvex::remoting::InvokeReply& reply) {
        orvex::remoting::InvokeRequest request;
        request.set_client_id(clientId_);
        request.set_object_id(object);
        request.set_iid(toBytes(iid));
        request.set_dispid(dispid);
        for (const Variant& arg : args) toWire(arg, *request.add_args());
        grpc::ClientContext context;
        // The deadline is absolute; if the host answers later, the returned status is the
        // transport's deadline error, and reply is filled only when the answer came in time.
        context.set_deadline(std::chrono::system_clock::now() + timeout);
        return stub_->Invoke(&context, request, &reply);
    }
    orvex::remoting::HostStatusReply status() {
        orvex::remoting::HostStatusReply reply;
        grpc::ClientContext context;
        EXPECT_TRUE(stub_->HostStatus(&context, orvex::remoting::HostStatusRequest(), &reply).ok());
        return reply;
    }
    void release(std::uint64_t object) {
        orvex::remoting::ReleaseRequest request;
        request.set_client_id(clientId_);
        request.set_object_id(object);
        orvex::remoting::Status reply;
        grpc::ClientContext context;
        // Both the transport status and the reply are ignored.
        stub_->Release(&context, request, &reply);
    }
    // Sends raw bytes as the request of a method; the transport's status.
    grpc::Status sendBytes(const std::string& method, const std::string& bytes) {
        // The generic stub sends the bytes to the method path as they are, with no protobuf
        // serialisation.
        grpc::GenericStub generic(channel_);
        grpc::Slice slice(bytes);
        grpc::ByteBuffer request(&slice, 1), reply;
        grpc::ClientContext context;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        grpc::Status result;
        // The callback captures locals by reference, so the method has to wait below until it has
        // run before returning.
        generic.UnaryCall(&context, method, grpc::StubOptions(), &request, &reply, [&](grpc::Status status) {
            std::lock_guard lock(mutex);
            result = status;
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        // The predicate covers a callback that finished before the wait began and any spurious
        // wakeup.
        done.wait(lock, [&] { return finished; });
        return result;
    }
    std::shared_ptr<grpc::Channel> channel() const { return channel_; }
    orvex::remoting::ComHost::Stub& stub() { return *stub_; }
    const std::string& clientId() const { return clientId_; }

private:
    std::string clientId_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<orvex::remoting::ComHost::Stub> stub_;
};

// Waits until the condition holds, up to the timeout; the condition's last answer.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    // A steady clock keeps wall-clock changes from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is polled every 50 ms; with the default 20 s that is about 400 polls
        // before giving up.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

