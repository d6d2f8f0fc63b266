#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <grpcpp/support/server_interceptor.h>

#include "host/call_pool.h"
#include "platform/ado/client_query.h"
#include "platform/com/com_ptr.h"
#include "platform/decode_budget.h"
#include "remoting.grpc.pb.h"

// The bounds of what one caller can make the host hold.
struct HostBounds {
    std::chrono::seconds lease{360};  // objects of a client no longer heard from
    std::size_t maxCallBytes = std::size_t{512} << 20;  // one call's arguments, decoded
    std::size_t unreadAnswerBytes = std::size_t{256} << 20;  // one client's answers not yet read
    std::size_t decodingBytes = std::size_t{1024} << 20;  // all calls' arguments, decoded, at once
    std::size_t answerBytes = std::size_t{1024} << 20;  // clients' query answers held at once
};

// Before a client has signed in (no call of it has shown a live session or made one), a call's
// arguments may decode to at most this multiple of its message, plus a little for the smallest
// calls: what a stranger sends cannot make the host hold much more than the message itself.
inline constexpr std::size_t kStrangerDecodeFactor = 2;
inline constexpr std::size_t kStrangerDecodeAllowance = std::size_t{1} << 20;
// How long a client query waits for room among the answers the host holds.
inline constexpr std::chrono::seconds kAnswerWait{10};

// The service of orvex-host: activates objects of registered server libraries for remote clients
// and carries their calls. One object per activation, owned by the client that made it. Calls to
// one object are serialised (the objects are apartment-threaded); different objects run in
// parallel on the service's call pool; gRPC's own threads hand the calls over and run at most one
// themselves, so a call may wait for the database as long as it likes without holding up the
// transport.
// An object goes when its client releases it, when the client's attach stream ends (the client
// is gone), or when nothing was heard from the client for a lease. An attach stream holds no
// thread while it waits for heartbeats. Every failure answers that caller only, as a status code
// and text. A client id belongs to the connection that first used it while the client is known;
// calls naming it from another connection are refused. The host's status answers callers on this
// computer only.
class ComHostService final : public orvex::remoting::ComHost::CallbackService {
public:
    explicit ComHostService(HostBounds bounds);
    ~ComHostService() override;

    grpc::ServerUnaryReactor* Activate(grpc::CallbackServerContext* context,
                                       const orvex::remoting::ActivateRequest* request,
                                       orvex::remoting::ActivateReply* reply) override;
    grpc::ServerUnaryReactor* QueryInterface(grpc::CallbackServerContext* context,
                                             const orvex::remoting::QueryInterfaceRequest* request,
                                             orvex::remoting::Status* reply) override;
    grpc::ServerUnaryReactor* Invoke(grpc::CallbackServerContext* context,
                                     const orvex::remoting::InvokeRequest* request,
                                     orvex::remoting::InvokeReply* reply) override;
    grpc::ServerUnaryReactor* Release(grpc::CallbackServerContext* context,
                                      const orvex::remoting::ReleaseRequest* request,
                                      orvex::remoting::Status* reply) override;
    grpc::ServerReadReactor<orvex::remoting::Heartbeat>* Attach(grpc::CallbackServerContext* context,
                                                                orvex::remoting::Status* reply) override;
    grpc::ServerUnaryReactor* HostStatus(grpc::CallbackServerContext* context,
                                         const orvex::remoting::HostStatusRequest* request,
                                         orvex::remoting::HostStatusReply* reply) override;

    // Lets the calls under way finish and ends the call pool's threads; calls after it run on the
    // thread that hands them over. For after the server has shut down.
    void stopCalls();
    // Releases every object (at shutdown).
    void releaseAll();

    // The hook the server needs so the service learns when an answer has left the host (the
    // call ends only once its answer is written out to the client's connection).
    std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface> callEndHook();

private:
    struct HostedObject;
    struct Client {
        std::string peer;  // the connection the client id belongs to
        std::chrono::steady_clock::time_point lastSeen;
        int attachStreams = 0;
        std::unordered_set<std::uint64_t> objects;
        std::size_t unreadBytes = 0;  // answers handed to the transport but not yet delivered
        bool signedIn = false;  // a call of the client showed a live session or made one
    };
    struct UnreadAnswer {
        std::string clientId;
        std::size_t bytes = 0;
        orvex::ado::AnswerBudget::Held counted;  // the answer's bytes in the host's answer budget
    };
    class CallEndHook;
    class AttachStream;

    // Runs the call on the call pool and answers with the status it returns.
    template <class Call>
    grpc::ServerUnaryReactor* onPool(grpc::CallbackServerContext* context, Call call);

    grpc::Status activate(grpc::CallbackServerContext* context, const orvex::remoting::ActivateRequest* request,
                          orvex::remoting::ActivateReply* reply);
    grpc::Status queryInterface(grpc::CallbackServerContext* context,
                                const orvex::remoting::QueryInterfaceRequest* request, orvex::remoting::Status* reply);
    grpc::Status invoke(grpc::CallbackServerContext* context, const orvex::remoting::InvokeRequest* request,
                        orvex::remoting::InvokeReply* reply);
    grpc::Status release(grpc::CallbackServerContext* context, const orvex::remoting::ReleaseRequest* request,
                         orvex::remoting::Status* reply);
    grpc::Status hostStatus(grpc::CallbackServerContext* context, orvex::remoting::HostStatusReply* reply);

    // The object, when it exists and belongs to the client on this connection; touches the client.
    std::shared_ptr<HostedObject> find(const std::string& clientId, const std::string& peer, std::uint64_t objectId);
    // The client of the id, made for this connection when it is new; null when the id belongs to
    // another connection. Called with mutex_ held.
    Client* clientOn(const std::string& clientId, const std::string& peer);
    void answerQueued(grpc::CallbackServerContext* context, const std::string& clientId, std::size_t bytes,
                      orvex::ado::AnswerBudget::Held counted);
    void callEnded(grpc::ServerContextBase* context);
    void releaseClient(const std::string& clientId, const char* why);
    void reapIdleClients();

    const HostBounds bounds_;
    orvex::SharedDecodeBound decoding_;  // what the arguments of the calls under way decode to
    // Guards the tables of objects and clients and the stop flag; never held during a call into
    // an object (each object serialises its own calls, see HostedObject::calls).
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<HostedObject>> objects_;  // Guarded by mutex_
    std::unordered_map<std::string, Client> clients_;                           // Guarded by mutex_
    std::unordered_map<const void*, UnreadAnswer> unreadAnswers_;  // by call; Guarded by mutex_
    bool stopping_ = false;                                                      // Guarded by mutex_
    std::condition_variable wake_;  // wakes the reaper early, with mutex_
    std::thread reaper_;            // set in the constructor, joined in the destructor
    CallPool calls_;
    std::atomic<int> callsOnGrpcThreads_{0};  // calls running on the gRPC thread that took them
};
