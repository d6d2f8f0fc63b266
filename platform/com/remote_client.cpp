// The client half of remote activation: one gRPC channel per host, kept attached while objects
// on it are held, and the proxy manager of each remote object.
#include <grpcpp/grpcpp.h>
#include <strings.h>
#include <sys/random.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/com/activation.h"
#include "platform/com/inproc_servers.h"
#include "platform/com/registration.h"
#include "remoting.grpc.pb.h"
#include "platform/com/remoting_settings.h"
#include "platform/com/value_codec.h"
#include "platform/net.h"

namespace orvex::com {

namespace {

thread_local std::string lastErrorText;

HRESULT fail(HRESULT status, const std::string& text) {
    lastErrorText = text;
    return status;
}

// gRPC fails a call it could hand to no connection of the channel with this text: such a call
// never left this process.
constexpr std::string_view kNoConnection = "failed to connect to all addresses";

// RPC_S_SERVER_UNAVAILABLE for a call that never reached the host, RPC_S_CALL_FAILED for one the
// host may have received and even carried out before the transport failed.
HRESULT transportFailure(const grpc::Status& status) {
    const bool neverSent = status.error_code() == grpc::StatusCode::UNAVAILABLE &&
                           status.error_message().find(kNoConnection) != std::string::npos;
    const HRESULT code = neverSent ? RPC_S_SERVER_UNAVAILABLE : RPC_S_CALL_FAILED;
    return fail(code, hresultText(code) + " (" + status.error_message() + ")");
}

std::mutex proxyMutex;
std::unordered_map<IID, std::pair<const InterfaceInfo*, ProxyFactory>, GuidHash> proxies;

std::string randomClientId() {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) throw ComError(E_FAIL);
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += digits[b >> 4];
        id += digits[b & 15];
    }
    return id;
}

// "host", "host:port" or "[v6]:port" as a gRPC target with the default port filled in.
std::string targetOf(const std::string& host) {
    const net::HostPort parts = net::splitHostPort(host);
    const std::string name = parts.host.find(':') == std::string::npos ? parts.host : "[" + parts.host + "]";
    return name + ":" + (parts.hasPort ? parts.port : std::to_string(kDefaultHostPort));
}

// One channel to one host, with the client's identity there. While objects are held, a stream
// stays open to the host with a heartbeat every third of the host's lease, so the host can tell
// a client that is gone from one that is idle.
class HostConnection {
public:
    explicit HostConnection(const std::string& target) : clientId_(randomClientId()) {
        releaseGrpcLockChecks();
        grpc::ChannelArguments args;
        args.SetMaxReceiveMessageSize(kMaxMessageBytes);
        args.SetMaxSendMessageSize(kMaxMessageBytes);
        args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60000);
        args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
        args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
        // A host that restarts is back within a second or two; the channel must find it at the
        // next call rather than after a back-off grown towards gRPC's two minutes, or a pause
        // between two lookups of the host's name.
        args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
        args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
        args.SetInt(GRPC_ARG_DNS_MIN_TIME_BETWEEN_RESOLUTIONS_MS, 1000);
        channel_ = grpc::CreateCustomChannel(target, clientCredentials(), args);
        stub_ = remoting::ComHost::NewStub(channel_);
    }
    ~HostConnection() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (attachContext_) attachContext_->TryCancel();
        }
        wake_.notify_all();
        if (attacher_.joinable()) attacher_.join();
    }

    remoting::ComHost::Stub& stub() { return *stub_; }

    // The stub for a user's call. A channel that failed to connect answers calls at once with its
    // failure until its back-off lets it try again, also once the host listens again; so the call
    // has the channel try at once, again after each failed try, and waits a moment for it. A host
    // that is still down costs the call that moment.
    remoting::ComHost::Stub& callStub() {
        const auto deadline = std::chrono::system_clock::now() + kReconnectWait;
        for (grpc_connectivity_state state = channel_->GetState(false);
             state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_CONNECTING;
             state = channel_->GetState(false)) {
            grpc::experimental::ChannelResetConnectionBackoff(channel_.get());
            if (!channel_->WaitForStateChange(state, deadline)) break;
        }
        return *stub_;
    }
    const std::string& clientId() const { return clientId_; }

    // Starts the heartbeat stream on the first activation.
    void attach(std::uint32_t leaseSeconds) {
        std::lock_guard lock(mutex_);
        const auto interval = std::chrono::milliseconds(std::max<std::uint32_t>(leaseSeconds, 1) * 1000 / 3);
        if (interval < interval_) interval_ = interval;
        if (!attacher_.joinable()) attacher_ = std::thread([this] { heartbeats(); });
    }

private:
    void heartbeats() {
        while (true) {
            auto context = std::make_unique<grpc::ClientContext>();
            remoting::Status reply;
            std::unique_ptr<grpc::ClientWriter<remoting::Heartbeat>> writer;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                attachContext_ = context.get();
                writer = stub_->Attach(context.get(), &reply);
            }
            remoting::Heartbeat beat;
            beat.set_client_id(clientId_);
            std::unique_lock lock(mutex_);
            while (!stopping_) {
                lock.unlock();
                const bool written = writer->Write(beat);
                lock.lock();
                if (!written) break;
                wake_.wait_for(lock, interval_, [this] { return stopping_; });
            }
            attachContext_ = nullptr;
            const bool stop = stopping_;
            lock.unlock();
            context->TryCancel();
            writer->Finish();
            if (stop) return;
            // The host went away; try again after a pause, so objects made later are attached.
            lock.lock();
            wake_.wait_for(lock, interval_, [this] { return stopping_; });
        }
    }

    static constexpr std::chrono::milliseconds kReconnectWait{1500};

    const std::string clientId_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<remoting::ComHost::Stub> stub_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    grpc::ClientContext* attachContext_ = nullptr;
    std::chrono::milliseconds interval_{std::chrono::minutes(2)};
    std::thread attacher_;
};

std::mutex connectionMutex;
std::map<std::string, std::weak_ptr<HostConnection>> connections;

std::shared_ptr<HostConnection> connectionTo(const std::string& target) {
    std::lock_guard lock(connectionMutex);
    std::weak_ptr<HostConnection>& slot = connections[target];
    std::shared_ptr<HostConnection> connection = slot.lock();
    if (!connection) {
        connection = std::make_shared<HostConnection>(target);
        slot = connection;
    }
    return connection;
}

bool valueFits(const Variant& value, ParamType type) {
    switch (type) {
        case ParamType::Integer: return value.isInteger();
        case ParamType::Text: return value.isText();
        case ParamType::Variant: return true;
    }
    return false;
}

class RemoteObjectImpl final : public RemoteObject {
public:
    RemoteObjectImpl(std::shared_ptr<HostConnection> connection, std::uint64_t objectId)
        : connection_(std::move(connection)), objectId_(objectId) {}

    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == IUnknown::iid) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        ProxyFactory factory = nullptr;
        {
            std::lock_guard lock(proxyMutex);
            auto found = proxies.find(riid);
            if (found == proxies.end()) return E_NOINTERFACE;
            factory = found->second.second;
        }
        if (!knownInterface(riid)) {
            lastErrorText.clear();
            remoting::QueryInterfaceRequest request;
            request.set_client_id(connection_->clientId());
            request.set_object_id(objectId_);
            request.set_iid(toBytes(riid));
            remoting::Status reply;
            grpc::ClientContext context;
            const grpc::Status status = connection_->callStub().QueryInterface(&context, request, &reply);
            if (!status.ok()) return transportFailure(status);
            if (FAILED(reply.code())) return fail(reply.code(), reply.text());
            std::lock_guard lock(mutex_);
            known_.push_back(riid);
        }
        *object = factory(*this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) {
            releaseOnHost();
            delete this;
        }
        return left;
    }

    HRESULT invoke(const InterfaceInfo& info, DISPID dispid, std::vector<Variant>& args, Variant& result) override {
        lastErrorText.clear();
        remoting::InvokeRequest request;
        request.set_client_id(connection_->clientId());
        request.set_object_id(objectId_);
        request.set_iid(toBytes(info.iid));
        request.set_dispid(dispid);
        try {
            for (const Variant& arg : args) toWire(arg, *request.add_args());
        } catch (const std::exception& e) {  // an argument the wire cannot carry
            return fail(E_INVALIDARG, e.what());
        }
        remoting::InvokeReply reply;
        grpc::ClientContext context;
        const grpc::Status status = connection_->callStub().Invoke(&context, request, &reply);
        if (!status.ok()) return transportFailure(status);
        if (FAILED(reply.status().code())) return fail(reply.status().code(), reply.status().text());
        try {
            const MethodInfo* method = info.findByDispid(dispid);
            if (!method || args.size() != method->argumentCount()) return fail(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA));
            int output = 0;
            for (std::size_t i = 0; i < args.size(); ++i) {
                const ParamInfo& param = method->params[i];
                if (!param.isOutput()) continue;
                if (output >= reply.outputs_size()) return fail(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA));
                Variant value = fromWire(std::move(*reply.mutable_outputs(output++)));
                if (!valueFits(value, param.type)) return fail(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA));
                args[i] = std::move(value);
            }
            if (output != reply.outputs_size()) return fail(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA));
            result = fromWire(std::move(*reply.mutable_result()));
        } catch (const std::exception& e) {
            return fail(RPC_E_INVALID_DATA, hresultText(RPC_E_INVALID_DATA) + ": " + e.what());
        }
        return reply.status().code();
    }

private:
    bool knownInterface(const IID& riid) {
        std::lock_guard lock(mutex_);
        return std::find(known_.begin(), known_.end(), riid) != known_.end();
    }
    void releaseOnHost() noexcept {
        remoting::ReleaseRequest request;
        request.set_client_id(connection_->clientId());
        request.set_object_id(objectId_);
        remoting::Status reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        connection_->stub().Release(&context, request, &reply);  // a host that is gone drops the object itself
    }

    std::shared_ptr<HostConnection> connection_;
    const std::uint64_t objectId_;
    std::atomic<std::uint32_t> references_{0};
    std::mutex mutex_;
    std::vector<IID> known_;
};

ComPtr<IUnknown> createOnHost(const CLSID& clsid, const std::string& host) {
    lastErrorText.clear();
    std::shared_ptr<HostConnection> connection;
    try {
        connection = connectionTo(targetOf(host));
    } catch (const std::exception& e) {  // the trusted certificate cannot be read
        throw ComError(E_FAIL, e.what());
    }
    remoting::ActivateRequest request;
    request.set_client_id(connection->clientId());
    request.set_clsid(toBytes(clsid));
    remoting::ActivateReply reply;
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(kActivationTimeoutSeconds));
    const grpc::Status status = connection->callStub().Activate(&context, request, &reply);
    if (!status.ok()) {
        const HRESULT code = transportFailure(status);
        throw ComError(code, takeErrorText());
    }
    if (FAILED(reply.status().code())) throw ComError(reply.status().code(), reply.status().text());
    connection->attach(reply.lease_seconds());
    return ComPtr<IUnknown>(new RemoteObjectImpl(std::move(connection), reply.object_id()));
}

}  // namespace

bool isLocalComputer(const std::string& host) {
    if (host.empty()) return true;
    const std::string local = net::localHostName();
    return !local.empty() && host.size() == local.size() && strncasecmp(host.data(), local.data(), host.size()) == 0;
}

ComPtr<IUnknown> CreateRemote(const CLSID& clsid, const std::string& host) {
    if (isLocalComputer(host)) return ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(createInprocInstance(clsid, IUnknown::iid)));
    return createOnHost(clsid, host);
}

ComPtr<IUnknown> CreateRemote(const std::string& progId, const std::string& host) {
    const std::optional<CLSID> clsid = clsidFromProgId(progId);
    if (!clsid) throw ComError(CO_E_CLASSSTRING);
    return CreateRemote(*clsid, host);
}

void registerProxy(const InterfaceInfo& info, ProxyFactory factory) {
    std::lock_guard lock(proxyMutex);
    proxies[info.iid] = {&info, factory};
}

std::string takeErrorText() { return std::exchange(lastErrorText, std::string()); }

}  // namespace orvex::com
