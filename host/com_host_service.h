#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <grpcpp/completion_queue.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_context.h>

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
    std::chrono::seconds callWait{10};  // a call's wait for a thread and for its object's turn
};

// Before a client has signed in (no call of it has shown a live session or made one), a call's
// arguments may decode to at most this multiple of its message, plus a little for the smallest
// calls: what a stranger sends cannot make the host hold much more than the message itself.
inline constexpr std::size_t kStrangerDecodeFactor = 2;
inline constexpr std::size_t kStrangerDecodeAllowance = std::size_t{1} << 20;
// How long a client query waits for room among the answers the host holds.
inline constexpr std::chrono::seconds kAnswerWait{10};
// How long an answer may stay untaken by its client while other queries wait for room: a few
// seconds, and the time its bytes take at kSlowestReader bytes a second.
inline constexpr std::chrono::seconds kStalledAnswer{3};
inline constexpr std::size_t kSlowestReader = std::size_t{8} << 20;

// The service of orvex-host: activates objects of registered server libraries for remote clients
// and carries their calls. One object per activation, owned by the client that made it. Calls to
// one object are serialised (the objects are apartment-threaded); different objects run in
// parallel.
// A few serving threads take the calls off one completion queue. The thread that takes a call runs
// it itself and starts its answer while another serving thread is free to keep the connections
// served; otherwise the call goes to the call pool. While calls come one at a time, one serving
// thread waits on the queue and the others rest (threads waiting together would pass the waiting
// between them on every event), so a lone call never changes threads. When a call has run for a
// tick of a millisecond or two with nobody waiting on the queue, a resting thread takes the queue
// over; when calls overlap, every serving thread waits on the queue until they have not
// overlapped for a while. So a call may wait for the database as long as it likes and holds up the
// transport for no more than that tick.
// The call pool has at most 64 threads, so the host runs a fixed number of threads
// however many calls come: a call waits for a thread, and for its object while another call of
// the object runs, holding none, and is refused with RPC_E_SERVERCALL_RETRYLATER when it has not
// started within the bound's call wait.
// An object goes when its client releases it, when the client's attach stream ends (the client
// is gone), or when nothing was heard from the client for a lease. An attach stream holds no
// thread while it waits for heartbeats. Every failure answers that caller only, as a status code
// and text. A client id belongs to the connection that first used it while the client is known;
// calls naming it from another connection are refused. The host's status answers callers on this
// computer only.
class ComHostService final : public orvex::remoting::ComHost::AsyncService {
public:
    explicit ComHostService(HostBounds bounds);
    // Ends the serving threads if stopServing() was not called.
    ~ComHostService() override;

    // Registers the service and its completion queue with the server about to be built.
    void addTo(grpc::ServerBuilder& builder);
    // Starts the serving threads; for once the server has started.
    void startServing();
    // For the host's stop: from now on every activation, interface query and call into an object
    // that has not started is answered CO_E_SERVER_STOPPING with ado::kServerStopping and changes
    // nothing; releases and the host's status are still answered. The server keeps taking calls
    // meanwhile, so a caller hears the refusal rather than the transport's end. Thread-safe.
    void refuseCalls();
    // Waits until no call taken from the server is running or sending its answer, or until
    // `until`: true when none was left.
    bool waitForCallsUnderWay(std::chrono::steady_clock::time_point until);
    // Waits until every call has ended, ends the call pool's threads, then the serving threads.
    // For after the server has shut down (the server then takes no call and ends those under way
    // at its deadline).
    void stopServing();
    // Releases every object (at shutdown).
    void releaseAll();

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
        grpc::ServerContext* call = nullptr;
        std::chrono::steady_clock::time_point queued;
        bool cancelled = false;
    };
    class Call;
    template <class Request, class Reply>
    class UnaryCall;
    class AttachStream;

    // Takes the calls off the completion queue until it has shut down and been drained; rests
    // while another serving thread waits on the queue.
    void serve();
    // Runs a call's work on this serving thread while another can take over the queue and no
    // call of its turn runs or waits, otherwise on the call pool, which refuses it when it did not
    // start within the call wait. Neither may throw.
    template <class Work, class Refuse>
    void runCall(std::uint64_t turn, Work work, Refuse refuse);
    // Wakes a resting serving thread when a call has run on a serving thread for a tick with
    // nobody waiting on the queue; ticks only while calls come.
    void lookOut();

    grpc::Status activate(grpc::ServerContext* context, const orvex::remoting::ActivateRequest* request,
                          orvex::remoting::ActivateReply* reply);
    grpc::Status queryInterface(grpc::ServerContext* context,
                                const orvex::remoting::QueryInterfaceRequest* request, orvex::remoting::Status* reply);
    grpc::Status invoke(grpc::ServerContext* context, const orvex::remoting::InvokeRequest* request,
                        orvex::remoting::InvokeReply* reply);
    grpc::Status release(grpc::ServerContext* context, const orvex::remoting::ReleaseRequest* request,
                         orvex::remoting::Status* reply);
    grpc::Status hostStatus(grpc::ServerContext* context, const orvex::remoting::HostStatusRequest* request,
                            orvex::remoting::HostStatusReply* reply);

    // The object, when it exists and belongs to the client on this connection; touches the client.
    std::shared_ptr<HostedObject> find(const std::string& clientId, const std::string& peer, std::uint64_t objectId);
    // The client of the id, made for this connection when it is new; null when the id belongs to
    // another connection. Called with mutex_ held.
    Client* clientOn(const std::string& clientId, const std::string& peer);
    void answerQueued(grpc::ServerContext* context, const std::string& clientId, std::size_t bytes,
                      orvex::ado::AnswerBudget::Held counted);
    void callEnded(grpc::ServerContext* context);
    // Releases the client's objects (forgetting the client when no stream attaches it) and
    // returns how many went.
    std::size_t releaseClient(const std::string& clientId);
    static void logReleased(const char* why, const std::string& clientId, std::size_t released);
    void reapIdleClients();
    // Cancels the calls whose answers their clients have not taken within kStalledAnswer while
    // other queries wait for room among the answers: a client that stopped reading gives its room
    // back, rather than holding it until its connection is found dead.
    void cancelStalledAnswers();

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
    std::unique_ptr<grpc::ServerCompletionQueue> queue_;  // set by addTo()
    std::vector<std::thread> servers_;                      // the serving threads
    std::thread lookout_;                                   // runs lookOut()
    // Guards the serving threads' counts; held only for moments, never during a call.
    std::mutex servingMutex_;
    std::condition_variable resting_;     // wakes a resting serving thread, with servingMutex_
    std::condition_variable lookoutWake_;  // with servingMutex_
    int waiting_ = 0;                // serving threads waiting on the queue; Guarded by servingMutex_
    int running_ = 0;                // calls running on serving threads; Guarded by servingMutex_
    std::uint64_t callsRun_ = 0;     // calls started on serving threads; Guarded by servingMutex_
    std::uint64_t overlaps_ = 0;     // calls started while others ran or waited; Guarded by servingMutex_
    bool overlapping_ = false;       // every serving thread waits on the queue; Guarded by servingMutex_
    int waitingCallsThisTick_ = 0;   // calls that had waited on the queue; Guarded by servingMutex_
    bool lookoutAsleep_ = false;     // Guarded by servingMutex_
    bool drained_ = false;           // the queue has shut down and is empty; Guarded by servingMutex_
    // Refuse every call that reaches into a server (see refuseCalls()).
    std::atomic<bool> refusing_{false};
    // Calls taken from the server whose answer has not yet left; waitForCallsUnderWay() waits
    // for none. Changed and read under callsMutex_, so a wait on callsGone_ sees every end.
    std::size_t callsUnderWay_ = 0;
    // Calls waiting for a client or under way; stopServing() waits for none. There are always
    // some until the server shuts down, so the count is read under the mutex only at the end.
    std::atomic<std::size_t> liveCalls_{0};
    std::mutex callsMutex_;
    std::condition_variable callsGone_;  // with callsMutex_
};
