#include "host/com_host_service.h"

#include <optional>
#include <sys/random.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "host/connection_calls.h"
#include "host/host_log.h"
#include "platform/ado/client_query.h"
#include "platform/ado/statement_stop.h"
#include "platform/com/inproc_servers.h"
#include "platform/com/registration.h"
#include "platform/com/type_library.h"
#include "platform/com/value_codec.h"

using namespace orvex;
using namespace orvex::com;

namespace {

constexpr std::size_t kMaxClientIdLength = 128;
// The call pool: threads kept however long they idle; at most this many at once, whatever the
// number of calls (past it calls wait their turn, then are refused); a thread beyond the kept
// ones leaves after this long without a call. The bound leaves room for every session the
// database gives the servers' roles (32 each by default) and the calls that need none.
constexpr std::size_t kKeptCallThreads = 4;
constexpr std::size_t kMostCallThreads = 64;
constexpr std::chrono::seconds kCallThreadIdleLimit{10};
// The threads that take calls off the completion queue; all but one may run a call themselves,
// so one is always free to serve the connections (and to see a client cancel a running call).
constexpr int kServingThreads = 4;
// Calls of each method the server may hand over before a serving thread asks for the next.
constexpr int kWaitingCallsPerMethod = kServingThreads;
// How often the lookout checks on a call running on a serving thread, and after how many ticks
// without a call it sleeps.
constexpr std::chrono::milliseconds kLookoutTick{1};
constexpr int kLookoutQuietTicks = 100;
// Ticks without overlapping calls after which one serving thread waits on the queue again.
constexpr int kCalmTicks = 20;
// Calls found waiting on the queue within a tick that show calls overlap.
constexpr int kWaitingCallsToOverlap = 3;

void setStatus(remoting::Status& status, HRESULT code, const std::string& text) {
    status.set_code(code);
    status.set_text(text);
}

void setFailure(remoting::Status& status, HRESULT code) { setStatus(status, code, hresultText(code)); }

std::uint64_t newObjectId() {
    std::uint64_t id = 0;
    while (id == 0) {
        if (getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id)) throw ComError(E_FAIL);
    }
    return id;
}

bool validClientId(const std::string& id) {
    if (id.empty() || id.size() > kMaxClientIdLength) return false;
    for (unsigned char c : id) {
        if (c <= 32 || c >= 127) return false;
    }
    return true;
}

std::string shortId(const std::string& clientId) { return clientId.substr(0, 8); }

// A peer on this computer, as gRPC names it ("ipv4:127.0.0.1:40000", "ipv6:[::1]:40000",
// "unix:...").
bool loopbackPeer(const std::string& peer) {
    return peer.rfind("ipv4:127.", 0) == 0 || peer.rfind("ipv6:[::1]:", 0) == 0 ||
           peer.rfind("ipv6:[::ffff:127.", 0) == 0 || peer.rfind("unix:", 0) == 0;
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Whether the caller no longer waits for the call: it cancelled, went away or its deadline passed.
// The deadline is read here too, as the transport may tell of it a moment later.
bool callerGone(const grpc::ServerContext& context) {
    return context.IsCancelled() || context.deadline() <= std::chrono::system_clock::now();
}

// The time an answer may take from the host to its caller; a write is committed only so long
// before the caller's deadline (or a quarter of the call's whole time before it, when that is
// less), so that a committed write is answered as one, never left to the caller's deadline.
constexpr std::chrono::milliseconds kAnswerMargin{1000};

// The last moment the call's answer may leave the host and still reach its caller in time.
std::chrono::steady_clock::time_point answerBy(const grpc::ServerContext& context) {
    const auto left = context.deadline() - std::chrono::system_clock::now();
    if (left > std::chrono::hours(24)) return std::chrono::steady_clock::time_point::max();
    const auto margin = std::min<std::chrono::system_clock::duration>(kAnswerMargin, left / 4);
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(left - margin);
}

// Interfaces that may be called through IDispatch: registered as dual interfaces of a type
// library. Known ones are remembered; registrations do not go away while the host runs.
bool callableInterface(const IID& iid) {
    static std::mutex mutex;
    static std::unordered_set<IID, GuidHash> known;
    if (iid == IDispatch::iid) return true;
    {
        std::lock_guard lock(mutex);
        if (known.count(iid)) return true;
    }
    if (!isAutomationInterface(iid)) return false;
    std::lock_guard lock(mutex);
    known.insert(iid);
    return true;
}

}  // namespace

struct ComHostService::HostedObject {
    HostedObject(ComPtr<IUnknown> unknown, std::string owner, std::uint64_t id)
        : object(std::move(unknown)), clientId(std::move(owner)), objectId(id) {}
    ~HostedObject() {
        for (auto& [iid, dispatch] : interfaces) dispatch->Release();
    }

    // The object's dual interface iid; null with the failure status when it has none. Called with
    // `calls` held.
    IDispatch* dispatchFor(const IID& iid, HRESULT& status) {
        if (auto found = interfaces.find(iid); found != interfaces.end()) return found->second;
        if (!callableInterface(iid)) {
            status = E_NOINTERFACE;
            return nullptr;
        }
        void* pointer = nullptr;
        status = object->QueryInterface(iid, &pointer);
        if (FAILED(status) || !pointer) return nullptr;
        auto* dispatch = static_cast<IDispatch*>(pointer);
        interfaces.emplace(iid, dispatch);
        return dispatch;
    }

    ComPtr<IUnknown> object;
    const std::string clientId;
    const std::uint64_t objectId;
    std::mutex calls;  // one call at a time, as in the object's apartment
    std::unordered_map<IID, IDispatch*, GuidHash> interfaces;  // Guarded by calls
};

ComHostService::ComHostService(HostBounds bounds)
    : bounds_(bounds),
      decoding_(bounds.decodingBytes),
      calls_(kKeptCallThreads, kMostCallThreads, kCallThreadIdleLimit) {
    ado::AnswerBudget::setBound(bounds_.answerBytes, kAnswerWait);
    reaper_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::seconds(1));
            if (stopping_) break;
            lock.unlock();
            reapIdleClients();
            cancelStalledAnswers();
            hostLogFlushRepeats();
            lock.lock();
        }
    });
}

ComHostService::Client* ComHostService::clientOn(const std::string& clientId, const std::string& peer) {
    auto [found, added] = clients_.try_emplace(clientId);
    if (added) {
        found->second.peer = peer;
        found->second.lastSeen = std::chrono::steady_clock::now();
    }
    return found->second.peer == peer ? &found->second : nullptr;
}

void ComHostService::answerQueued(grpc::ServerContext* context, const std::string& clientId, std::size_t bytes,
                                  ado::AnswerBudget::Held counted) {
    std::lock_guard lock(mutex_);
    auto client = clients_.find(clientId);
    if (client == clients_.end()) return;
    client->second.unreadBytes += bytes;
    unreadAnswers_[context] = {clientId, bytes, std::move(counted), context, std::chrono::steady_clock::now()};
}

void ComHostService::callEnded(grpc::ServerContext* context) {
    std::lock_guard lock(mutex_);
    auto answer = unreadAnswers_.find(context);
    if (answer == unreadAnswers_.end()) return;
    if (auto client = clients_.find(answer->second.clientId); client != clients_.end()) {
        client->second.unreadBytes -= std::min(client->second.unreadBytes, answer->second.bytes);
    }
    unreadAnswers_.erase(answer);
}

ComHostService::~ComHostService() {
    stopServing();
    calls_.stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    reaper_.join();
    releaseAll();
}

std::shared_ptr<ComHostService::HostedObject> ComHostService::find(const std::string& clientId,
                                                                    const std::string& peer, std::uint64_t objectId) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(objectId);
    if (found == objects_.end() || found->second->clientId != clientId) return nullptr;
    auto client = clients_.find(clientId);
    if (client == clients_.end() || client->second.peer != peer) return nullptr;
    client->second.lastSeen = std::chrono::steady_clock::now();
    return found->second;
}

grpc::Status ComHostService::activate(grpc::ServerContext* context, const remoting::ActivateRequest* request,
                                      remoting::ActivateReply* reply) {
    const std::optional<CLSID> clsid = fromBytes(request->clsid());
    if (!validClientId(request->client_id()) || !clsid) {
        setFailure(*reply->mutable_status(), E_INVALIDARG);
        hostLogRepeated("activation refused", "activation refused from " + context->peer() + ": malformed request");
        return grpc::Status::OK;
    }
    const std::string peer = context->peer();
    {
        std::lock_guard lock(mutex_);
        if (!clientOn(request->client_id(), peer)) {
            setFailure(*reply->mutable_status(), E_ACCESSDENIED);
            hostLogRepeated("activation refused",
                            "activation refused from " + peer + ": the client id belongs to another connection");
            return grpc::Status::OK;
        }
    }
    const std::string who = "client " + shortId(request->client_id()) + " at " + peer;
    ComPtr<IUnknown> object;
    try {
        object = ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(createInprocInstance(*clsid, IUnknown::iid)));
    } catch (const ComError& e) {
        setStatus(*reply->mutable_status(), e.code(), e.what());
        hostLogRepeated("activation failed " + hresultHex(e.code()), "activation of " + toString(*clsid) + " for " +
                                                                        who + " failed: " + hresultHex(e.code()) + " " +
                                                                        e.what());
        return grpc::Status::OK;
    } catch (const std::exception& e) {
        setStatus(*reply->mutable_status(), E_FAIL, e.what());
        hostLogRepeated("activation failed", "activation of " + toString(*clsid) + " for " + who + " failed: " + e.what());
        return grpc::Status::OK;
    }
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        do {
            id = newObjectId();
        } while (objects_.count(id));
        Client* client = clientOn(request->client_id(), peer);
        if (!client) {  // the client went and its id was taken by another connection meanwhile
            setFailure(*reply->mutable_status(), E_ACCESSDENIED);
            return grpc::Status::OK;
        }
        objects_.emplace(id, std::make_shared<HostedObject>(std::move(object), request->client_id(), id));
        client->lastSeen = std::chrono::steady_clock::now();
        client->objects.insert(id);
    }
    reply->set_object_id(id);
    reply->set_lease_seconds(static_cast<std::uint32_t>(bounds_.lease.count()));
    setStatus(*reply->mutable_status(), S_OK, "");
    hostLogRepeated("activated " + toString(*clsid), "activated " + toString(*clsid) + " for " + who);
    return grpc::Status::OK;
}

grpc::Status ComHostService::queryInterface(grpc::ServerContext* context,
                                            const remoting::QueryInterfaceRequest* request, remoting::Status* reply) {
    const std::optional<IID> iid = fromBytes(request->iid());
    if (!iid) {
        setFailure(*reply, E_INVALIDARG);
        return grpc::Status::OK;
    }
    std::shared_ptr<HostedObject> object = find(request->client_id(), context->peer(), request->object_id());
    if (!object) {
        setFailure(*reply, RPC_E_DISCONNECTED);
        return grpc::Status::OK;
    }
    std::lock_guard calls(object->calls);
    HRESULT status = S_OK;
    if (!object->dispatchFor(*iid, status)) {
        setFailure(*reply, FAILED(status) ? status : E_NOINTERFACE);
        return grpc::Status::OK;
    }
    setStatus(*reply, S_OK, "");
    return grpc::Status::OK;
}

grpc::Status ComHostService::invoke(grpc::ServerContext* context, const remoting::InvokeRequest* request,
                                    remoting::InvokeReply* reply) {
    remoting::Status& status = *reply->mutable_status();
    const auto failed = [&](HRESULT code, const std::string& text) {
        setStatus(status, code, text);
        hostLogRepeated("call failed " + hresultHex(code),
                        "call failed: client " + shortId(request->client_id()) + " object " +
                            std::to_string(request->object_id()) + " dispid " + std::to_string(request->dispid()) +
                            ": " + hresultHex(code) + " " + text);
        return grpc::Status::OK;
    };
    const std::optional<IID> iid = fromBytes(request->iid());
    if (!iid) return failed(E_INVALIDARG, hresultText(E_INVALIDARG));
    const std::string peer = context->peer();
    std::shared_ptr<HostedObject> object = find(request->client_id(), peer, request->object_id());
    if (!object) return failed(RPC_E_DISCONNECTED, hresultText(RPC_E_DISCONNECTED));
    bool signedIn = false;
    {
        // A client that does not read its answers makes the host keep them: past the bound it gets
        // no more until it has read them.
        std::lock_guard lock(mutex_);
        auto client = clients_.find(request->client_id());
        if (client != clients_.end() && client->second.unreadBytes > bounds_.unreadAnswerBytes) {
            hostLogRepeated("call refused", "call refused: client " + shortId(request->client_id()) + " at " + peer +
                                                " has more than " + megabytes(bounds_.unreadAnswerBytes) +
                                                " of answers unread");
            return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                "The answers this client has not read exceed " + megabytes(bounds_.unreadAnswerBytes) +
                                    "; the host takes no more of its calls until it reads them.");
        }
        signedIn = client != clients_.end() && client->second.signedIn;
    }

    // A stranger's call decodes to a small multiple of its message; a signed-in client's to the
    // bound of a call. Either way all calls under way together stay within the host's bound, and
    // the budget holds its share of it until the arguments are gone.
    const std::size_t callBytes =
        signedIn ? bounds_.maxCallBytes
                 : std::min(bounds_.maxCallBytes, kStrangerDecodeFactor * request->ByteSizeLong() + kStrangerDecodeAllowance);
    DecodeBudget budget(callBytes, &decoding_);
    std::vector<Variant> args;
    args.reserve(std::min(request->args_size(), 64));
    try {
        for (const remoting::Value& arg : request->args()) args.push_back(fromWire(arg, budget));
    } catch (const DecodeLimitError& e) {
        return failed(E_OUTOFMEMORY, std::string("The call's arguments are too large: ") + e.what() + ".");
    } catch (const std::exception& e) {
        return failed(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA) + ": " + e.what());
    }

    std::lock_guard calls(object->calls);
    // A call whose caller gave up while it waited for its turn is never started: nobody would read
    // what it did, and a caller told it failed may well send it again.
    if (callerGone(*context)) {
        hostLogRepeated("call not started", "call not started: client " + shortId(request->client_id()) +
                                                " gave it up before its turn");
        return grpc::Status(grpc::StatusCode::CANCELLED, "调用方已不再等待：调用没有执行");
    }
    HRESULT code = S_OK;
    IDispatch* dispatch = object->dispatchFor(*iid, code);
    if (!dispatch) return failed(FAILED(code) ? code : E_NOINTERFACE, hresultText(FAILED(code) ? code : E_NOINTERFACE));
    const InterfaceInfo* info = nullptr;
    if (FAILED(dispatch->GetTypeInfo(0, info)) || !info) return failed(E_NOINTERFACE, hresultText(E_NOINTERFACE));
    Variant result;
    // A statement the call runs for its client is cancelled in the database once the client has
    // gone or its deadline has passed: nobody would read the answer.
    ado::CallWatch watch([context] { return callerGone(*context); }, answerBy(*context));
    // The answers the call's queries read are counted among those the host holds.
    ado::AnswerBudget::CallShare answers;
    ado::takeCallerSignedIn();
    try {
        code = dispatch->Invoke(request->dispid(), args, result);
    } catch (...) {
        code = RPC_E_SERVERFAULT;
    }
    if (ado::takeCallerSignedIn() && !signedIn) {
        std::lock_guard lock(mutex_);
        if (auto client = clients_.find(request->client_id()); client != clients_.end()) client->second.signedIn = true;
    }
    if (FAILED(code)) return failed(code, hresultText(code));
    const MethodInfo* method = info->findByDispid(request->dispid());
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (method->params[i].isOutput()) toWire(args[i], *reply->add_outputs());
        }
        toWire(result, *reply->mutable_result());
    } catch (const std::exception& e) {
        // An answer the wire cannot carry fails the call; half an answer is never sent.
        reply->clear_outputs();
        reply->clear_result();
        return failed(E_FAIL, e.what());
    }
    setStatus(status, code, "");
    // The answer stays counted until it has left for the client: its wire form and the
    // transport's copy of it, or what its queries read when that was more.
    const std::size_t answerBytes = reply->ByteSizeLong();
    const std::size_t held = ado::AnswerBudget::kAnswerCopies * answerBytes;
    answers.add(held > answers.bytes() ? held - answers.bytes() : 0);
    answerQueued(context, request->client_id(), answerBytes, answers.handOver());
    return grpc::Status::OK;
}

grpc::Status ComHostService::release(grpc::ServerContext* context, const remoting::ReleaseRequest* request,
                                     remoting::Status* reply) {
    std::shared_ptr<HostedObject> released;  // dropped after the lock, so the object goes outside it
    const std::string peer = context->peer();
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(request->object_id());
        auto client = clients_.find(request->client_id());
        if (found == objects_.end() || found->second->clientId != request->client_id() || client == clients_.end() ||
            client->second.peer != peer) {
            setFailure(*reply, RPC_E_DISCONNECTED);
            return grpc::Status::OK;
        }
        released = std::move(found->second);
        objects_.erase(found);
        client->second.objects.erase(request->object_id());
        client->second.lastSeen = std::chrono::steady_clock::now();
    }
    setStatus(*reply, S_OK, "");
    return grpc::Status::OK;
}

// Whether the serving thread's last event was on the queue before the thread came for it.
static thread_local bool tookWaitingEvent = false;

template <class Work, class Refuse>
void ComHostService::runCall(std::uint64_t turn, Work work, Refuse refuse) {
    std::unique_lock lock(servingMutex_);
    // Past this many calls on the serving threads, one would be left for the queue no longer; a
    // call whose object is busy waits for it in the pool, holding no thread.
    if (running_ >= kServingThreads - 1 || (turn != 0 && !calls_.takeTurn(turn))) {
        lock.unlock();
        calls_.run({std::move(work), std::move(refuse), CallPool::Clock::now() + bounds_.callWait, turn});
        return;
    }
    ++running_;
    ++callsRun_;
    // Another call is running too, or calls keep waiting on the queue for a serving thread (one
    // alone may have waited for a thread the machine was slow to run): calls overlap, so every
    // serving thread comes to the queue, until the lookout has seen none overlap for a while.
    if (tookWaitingEvent) ++waitingCallsThisTick_;
    if (running_ > 1 || waitingCallsThisTick_ >= kWaitingCallsToOverlap) {
        ++overlaps_;
        if (!overlapping_) {
            overlapping_ = true;
            resting_.notify_all();
        }
    }
    if (lookoutAsleep_) {
        lookoutAsleep_ = false;
        lookoutWake_.notify_one();
    }
    lock.unlock();
    work();
    if (turn != 0) calls_.giveBackTurn(turn);
    lock.lock();
    --running_;
}

// One call's place on the completion queue. Each operation the call starts comes back off the
// queue as a tag naming the call and the step; the call goes once its done notice and the end of
// its last operation have both come back (in either order, on any serving thread).
class ComHostService::Call {
public:
    enum class Step { Requested, Read, Finished, Done };
    struct Tag {
        Call* call;
        Step step;
    };

    explicit Call(ComHostService& service) : live_(service), service_(service) {}
    virtual ~Call() = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Takes one event of the call, on the serving thread that took it off the queue.
    virtual void on(Step step, bool ok) = 0;

protected:
    // The done notice or the end of the last operation came back; the call goes after both.
    void settle() {
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            ended();
            delete this;
        }
    }
    // What the call leaves behind once it is over (the done notice has come: whether the client
    // cancelled is known).
    virtual void ended() {}

private:
    // Counts the call among the service's live calls; the last thing of the call to go.
    struct Live {
        explicit Live(ComHostService& service) : service(service) {
            service.liveCalls_.fetch_add(1, std::memory_order_relaxed);
        }
        ~Live() {
            if (service.liveCalls_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                { std::lock_guard lock(service.callsMutex_); }
                service.callsGone_.notify_all();
            }
        }
        ComHostService& service;
    };
    Live live_;

protected:
    ComHostService& service_;
    grpc::ServerContext context_;
    Tag requested_{this, Step::Requested};
    Tag read_{this, Step::Read};
    Tag finished_{this, Step::Finished};
    Tag done_{this, Step::Done};

private:
    // The done notice and the last operation; set before the call is asked for, as the done
    // notice may come back (on another thread) before the call's own first step has been taken.
    std::atomic<int> pending_{2};
};

// A unary call: asks for the next call of the method once it has one, runs its handler and
// answers with the status the handler returns (INTERNAL for an exception that escapes it). The
// call ends, and its answer stops counting as unread, once the answer has left for the client.
template <class Request, class Reply>
class ComHostService::UnaryCall final : public Call {
public:
    using Ask = void (ComHostService::*)(grpc::ServerContext*, Request*, grpc::ServerAsyncResponseWriter<Reply>*,
                                         grpc::CompletionQueue*, grpc::ServerCompletionQueue*, void*);
    using Handler = grpc::Status (ComHostService::*)(grpc::ServerContext*, const Request*, Reply*);

    // Waits for a call of the method.
    static void await(ComHostService& service, Ask ask, Handler handler) {
        auto* call = new UnaryCall(service, ask, handler);
        call->context_.AsyncNotifyWhenDone(&call->done_);
        (service.*ask)(&call->context_, &call->request_, &call->responder_, service.queue_.get(), service.queue_.get(),
                       &call->requested_);
    }

    void on(Step step, bool ok) override {
        switch (step) {
        case Step::Requested:
            // No call came: the server is shutting down, and no done notice follows.
            if (!ok) {
                delete this;
                return;
            }
            await(service_, ask_, handler_);
            busy_.emplace(context_.peer());
            {
                std::lock_guard lock(service_.callsMutex_);
                ++service_.callsUnderWay_;
            }
            service_.runCall(turnOf(request_), [this] { answer(); }, [this](CallPool::Refusal why) { refuse(why); });
            return;
        case Step::Finished: {
            busy_.reset();
            std::lock_guard lock(service_.callsMutex_);
            --service_.callsUnderWay_;
            service_.callsGone_.notify_all();
        }
            settle();
            return;
        case Step::Done:
            settle();
            return;
        case Step::Read:
            return;
        }
    }

private:
    UnaryCall(ComHostService& service, Ask ask, Handler handler)
        : Call(service), ask_(ask), handler_(handler), responder_(&context_) {}

    void answer() {
        if (kReachesServers && service_.refusing_.load(std::memory_order_acquire)) {
            hostLogRepeated("call refused stopping", "call refused: the host is stopping");
            refuseWith(CO_E_SERVER_STOPPING, ado::kServerStopping);
            return;
        }
        grpc::Status status;
        try {
            status = (service_.*handler_)(&context_, &request_, &reply_);
        } catch (const std::exception& e) {
            status = grpc::Status(grpc::StatusCode::INTERNAL, e.what());
        } catch (...) {
            status = grpc::Status(grpc::StatusCode::INTERNAL, "The host failed on the call.");
        }
        responder_.Finish(reply_, status, &finished_);
    }

    // The calls a stopping host refuses: those that make or reach into a server's object.
    static constexpr bool kReachesServers = !std::is_same_v<Request, remoting::ReleaseRequest> &&
                                            !std::is_same_v<Request, remoting::HostStatusRequest>;

    // The calls that reach into an object take the object's turn: they run one at a time.
    static std::uint64_t turnOf(const Request& request) {
        if constexpr (std::is_same_v<Request, remoting::InvokeRequest> ||
                      std::is_same_v<Request, remoting::QueryInterfaceRequest>)
            return request.object_id();
        return 0;
    }

    // Answers a call that did not start within the call wait, or that no thread could be started
    // for, where its answer has a status.
    void refuse(CallPool::Refusal why) {
        const bool overdue = why == CallPool::Refusal::Overdue;
        const std::string text = overdue ? "服务器正忙：这次调用等候了 " +
                                               std::to_string(service_.bounds_.callWait.count()) +
                                               " 秒仍未轮到，没有执行，请稍后再试"
                                         : std::string("服务器暂时无法为这次调用启动线程：调用没有执行，请稍后再试");
        if (overdue)
            hostLogRepeated("call refused busy", "call refused: it waited " +
                                                     std::to_string(service_.bounds_.callWait.count()) +
                                                     " s for a thread or for its object's earlier call");
        else
            hostLogRepeated("call refused no thread", "call refused: the system gave no thread to run it");
        refuseWith(RPC_E_SERVERCALL_RETRYLATER, text);
    }

    // Answers the call with the code and text in its status, where its answer has one.
    void refuseWith(HRESULT code, const std::string& text) {
        if constexpr (std::is_same_v<Reply, remoting::Status>) {
            setStatus(reply_, code, text);
        } else if constexpr (requires { reply_.mutable_status(); }) {
            setStatus(*reply_.mutable_status(), code, text);
        } else {
            responder_.Finish(reply_, grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, text), &finished_);
            return;
        }
        responder_.Finish(reply_, grpc::Status::OK, &finished_);
    }

    void ended() override { service_.callEnded(&context_); }

    const Ask ask_;
    const Handler handler_;
    Request request_;
    Reply reply_;
    grpc::ServerAsyncResponseWriter<Reply> responder_;
    // The call counts on its connection from its arrival until its answer has left.
    std::optional<ConnectionCalls::Busy> busy_;
};

// An attach stream: counts the client as attached from its first heartbeat, touches it with every
// further one, and releases its objects when its last stream ends. The serving threads take the
// heartbeats; the release, which ends objects (and may wait on their databases), runs on the call
// pool.
class ComHostService::AttachStream final : public Call {
public:
    // Waits for a stream.
    static void await(ComHostService& service) {
        auto* stream = new AttachStream(service);
        stream->context_.AsyncNotifyWhenDone(&stream->done_);
        service.RequestAttach(&stream->context_, &stream->reader_, service.queue_.get(), service.queue_.get(),
                              &stream->requested_);
    }

    void on(Step step, bool ok) override {
        switch (step) {
        case Step::Requested:
            if (!ok) {
                delete this;
                return;
            }
            await(service_);
            reader_.Read(&beat_, &read_);
            return;
        case Step::Read:
            read(ok);
            return;
        case Step::Finished:
        case Step::Done:
            settle();
            return;
        }
    }

private:
    explicit AttachStream(ComHostService& service) : Call(service), reader_(&context_) {}

    void read(bool ok) {
        if (clientId_.empty()) {
            attach(ok);
            return;
        }
        if (ok) {
            {
                std::lock_guard lock(service_.mutex_);
                service_.clients_[clientId_].lastSeen = std::chrono::steady_clock::now();
            }
            reader_.Read(&beat_, &read_);
            return;
        }
        bool gone = false;
        {
            std::lock_guard lock(service_.mutex_);
            gone = --service_.clients_[clientId_].attachStreams == 0;
        }
        if (!gone) {
            finish(S_OK, "");
            return;
        }
        service_.calls_.run([this] {
            released_ = service_.releaseClient(clientId_);
            finish(S_OK, "");
        });
    }

    void attach(bool ok) {
        if (!ok || !validClientId(beat_.client_id())) {
            finish(E_INVALIDARG, hresultText(E_INVALIDARG));
            return;
        }
        const std::string peer = context_.peer();
        {
            // Only the connection that holds the client id may attach as that client: a stream
            // from elsewhere would release the client's objects when it ends.
            std::lock_guard lock(service_.mutex_);
            Client* client = service_.clientOn(beat_.client_id(), peer);
            if (client) {
                ++client->attachStreams;
                client->lastSeen = std::chrono::steady_clock::now();
            }
            if (client) clientId_ = beat_.client_id();
        }
        if (clientId_.empty()) {
            finish(E_ACCESSDENIED, hresultText(E_ACCESSDENIED));
            hostLogRepeated("attach refused", "attach refused from " + peer + ": the client id belongs to another connection");
            return;
        }
        reader_.Read(&beat_, &read_);
    }

    void finish(HRESULT code, const std::string& text) {
        setStatus(reply_, code, text);
        reader_.Finish(reply_, grpc::Status::OK, &finished_);
    }

    // Said once the stream is over, when the client's cancel (or not) is known.
    void ended() override {
        service_.logReleased(context_.IsCancelled() ? "client gone" : "client detached", clientId_, released_);
    }

    grpc::ServerAsyncReader<remoting::Status, remoting::Heartbeat> reader_;
    remoting::Heartbeat beat_;
    remoting::Status reply_;
    std::string clientId_;       // set once the first heartbeat attached the client
    std::size_t released_ = 0;   // the objects its end released
};

void ComHostService::addTo(grpc::ServerBuilder& builder) {
    builder.RegisterService(this);
    queue_ = builder.AddCompletionQueue();
}

void ComHostService::startServing() {
    using namespace remoting;
    for (int i = 0; i < kWaitingCallsPerMethod; ++i) {
        UnaryCall<ActivateRequest, ActivateReply>::await(*this, &ComHostService::RequestActivate,
                                                         &ComHostService::activate);
        UnaryCall<QueryInterfaceRequest, remoting::Status>::await(*this, &ComHostService::RequestQueryInterface,
                                                                  &ComHostService::queryInterface);
        UnaryCall<InvokeRequest, InvokeReply>::await(*this, &ComHostService::RequestInvoke, &ComHostService::invoke);
        UnaryCall<ReleaseRequest, remoting::Status>::await(*this, &ComHostService::RequestRelease,
                                                           &ComHostService::release);
        UnaryCall<HostStatusRequest, HostStatusReply>::await(*this, &ComHostService::RequestHostStatus,
                                                             &ComHostService::hostStatus);
        AttachStream::await(*this);
    }
    for (int i = 0; i < kServingThreads; ++i) servers_.emplace_back([this] { serve(); });
    lookout_ = std::thread([this] { lookOut(); });
}

void ComHostService::serve() {
    std::unique_lock lock(servingMutex_);
    while (true) {
        // Two threads waiting on the queue would pass the waiting between them on every event;
        // one is enough while the others are not needed.
        resting_.wait(lock, [this] { return waiting_ == 0 || overlapping_ || drained_; });
        if (drained_) return;
        ++waiting_;
        lock.unlock();
        void* tag = nullptr;
        bool ok = false;
        // First what is there already: a call found there had waited for this thread, so calls
        // overlap and the next one should find another thread on the queue.
        grpc::CompletionQueue::NextStatus next =
            queue_->AsyncNext(&tag, &ok, gpr_time_0(GPR_CLOCK_MONOTONIC));
        tookWaitingEvent = next == grpc::CompletionQueue::GOT_EVENT;
        if (next == grpc::CompletionQueue::TIMEOUT) {
            next = queue_->Next(&tag, &ok) ? grpc::CompletionQueue::GOT_EVENT : grpc::CompletionQueue::SHUTDOWN;
        }
        const bool taken = next == grpc::CompletionQueue::GOT_EVENT;
        lock.lock();
        --waiting_;
        if (!taken) {
            drained_ = true;
            resting_.notify_all();
            lookoutWake_.notify_one();
            return;
        }
        lock.unlock();
        auto* event = static_cast<Call::Tag*>(tag);
        event->call->on(event->step, ok);
        lock.lock();
    }
}

void ComHostService::lookOut() {
    std::unique_lock lock(servingMutex_);
    std::uint64_t seen = callsRun_;
    std::uint64_t overlapsSeen = overlaps_;
    int quietTicks = 0;
    int calmTicks = 0;
    while (!drained_) {
        if (quietTicks >= kLookoutQuietTicks) {
            // No call for a while: sleep until the next one starts.
            overlapping_ = false;
            lookoutAsleep_ = true;
            lookoutWake_.wait(lock, [this] { return !lookoutAsleep_ || drained_; });
            quietTicks = 0;
            seen = callsRun_;
            continue;
        }
        lookoutWake_.wait_for(lock, kLookoutTick);
        waitingCallsThisTick_ = 0;
        // The same call has run for a tick and nobody waits on the queue: the connections, other
        // clients' calls and a cancel of that very call would wait for it.
        if (running_ > 0 && waiting_ == 0 && callsRun_ == seen) resting_.notify_one();
        quietTicks = running_ == 0 && callsRun_ == seen ? quietTicks + 1 : 0;
        seen = callsRun_;
        // Calls no longer overlap: the serving threads rest again as they come back.
        calmTicks = overlaps_ == overlapsSeen ? calmTicks + 1 : 0;
        overlapsSeen = overlaps_;
        if (calmTicks >= kCalmTicks) overlapping_ = false;
    }
}

void ComHostService::refuseCalls() { refusing_.store(true, std::memory_order_release); }

bool ComHostService::waitForCallsUnderWay(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(callsMutex_);
    return callsGone_.wait_until(lock, until, [this] { return callsUnderWay_ == 0; });
}

void ComHostService::stopServing() {
    if (servers_.empty()) return;
    // The server fails the calls it had not handed over and ends those under way at its
    // deadline; their last steps still come off the queue.
    {
        std::unique_lock lock(callsMutex_);
        callsGone_.wait(lock, [this] { return liveCalls_.load(std::memory_order_acquire) == 0; });
    }
    calls_.stop();
    queue_->Shutdown();
    for (std::thread& server : servers_) server.join();
    servers_.clear();
    lookout_.join();
}
grpc::Status ComHostService::hostStatus(grpc::ServerContext* context, const remoting::HostStatusRequest*,
                                        remoting::HostStatusReply* reply) {
    // Library paths and counts are the administrator's business: asked on the host machine.
    if (!loopbackPeer(context->peer())) {
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "The host's status is answered on its own computer only.");
    }
    {
        std::lock_guard lock(mutex_);
        reply->set_live_objects(objects_.size());
        std::uint32_t attached = 0;
        for (const auto& [id, client] : clients_) attached += client.attachStreams > 0 ? 1 : 0;
        reply->set_attached_clients(attached);
    }
    for (const LoadedServerStatus& server : loadedServers()) {
        remoting::LibraryStatus* library = reply->add_libraries();
        library->set_path(server.path);
        library->set_can_unload(server.canUnload);
    }
    return grpc::Status::OK;
}

std::size_t ComHostService::releaseClient(const std::string& clientId) {
    std::vector<std::shared_ptr<HostedObject>> released;
    {
        std::lock_guard lock(mutex_);
        auto client = clients_.find(clientId);
        if (client == clients_.end()) return 0;
        for (std::uint64_t id : client->second.objects) {
            if (auto found = objects_.find(id); found != objects_.end()) {
                released.push_back(std::move(found->second));
                objects_.erase(found);
            }
        }
        client->second.objects.clear();
        if (client->second.attachStreams == 0) clients_.erase(client);
    }
    return released.size();
}

void ComHostService::logReleased(const char* why, const std::string& clientId, std::size_t released) {
    if (released == 0) return;
    hostLog(std::string(why) + ": client " + shortId(clientId) + ", " + std::to_string(released) + " object(s) released");
}

void ComHostService::reapIdleClients() {
    std::vector<std::string> idle;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, client] : clients_) {
            if (now - client.lastSeen > bounds_.lease) idle.push_back(id);
        }
    }
    for (const std::string& id : idle) logReleased("lease expired", id, releaseClient(id));
}

void ComHostService::cancelStalledAnswers() {
    if (!ado::AnswerBudget::someoneWaits()) return;
    const auto now = std::chrono::steady_clock::now();
    // Under the lock the call cannot end: its end takes the lock to forget its answer first.
    std::lock_guard lock(mutex_);
    for (auto& [key, answer] : unreadAnswers_) {
        const auto allowance = kStalledAnswer + std::chrono::seconds(answer.bytes / kSlowestReader);
        if (answer.cancelled || now - answer.queued < allowance) continue;
        answer.cancelled = true;
        answer.call->TryCancel();
        // Cancelled, the call's stream is dropped with what it still had to send: its room is
        // given back now, not when the transport gets round to ending the call.
        answer.counted = ado::AnswerBudget::Held();
        hostLogRepeated("answer not taken", "the answer of a call of client " + shortId(answer.clientId) + " (" +
                                                std::to_string(answer.bytes >> 20) + " MiB) was not taken within " +
                                                std::to_string(allowance.count()) +
                                                " s while other queries waited for room: the call was cancelled");
    }
}

void ComHostService::releaseAll() {
    std::unordered_map<std::uint64_t, std::shared_ptr<HostedObject>> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(objects_);
        for (auto& [id, client] : clients_) client.objects.clear();
    }
}
