#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/com_ptr.h"
#include "remoting.grpc.pb.h"

// The service of orvex-host: activates objects of registered server libraries for remote clients
// and carries their calls. One object per activation, owned by the client that made it. Calls to
// one object are serialised (the objects are apartment-threaded); different objects run in
// parallel on the server's threads. An object goes when its client releases it, when the
// client's attach stream ends (the client is gone), or when nothing was heard from the client for
// a lease. Every failure answers that caller only, as a status code and text.
class ComHostService final : public orvex::remoting::ComHost::Service {
public:
    explicit ComHostService(std::chrono::seconds lease);
    ~ComHostService() override;

    grpc::Status Activate(grpc::ServerContext* context, const orvex::remoting::ActivateRequest* request,
                          orvex::remoting::ActivateReply* reply) override;
    grpc::Status QueryInterface(grpc::ServerContext* context, const orvex::remoting::QueryInterfaceRequest* request,
                                orvex::remoting::Status* reply) override;
    grpc::Status Invoke(grpc::ServerContext* context, const orvex::remoting::InvokeRequest* request,
                        orvex::remoting::InvokeReply* reply) override;
    grpc::Status Release(grpc::ServerContext* context, const orvex::remoting::ReleaseRequest* request,
                         orvex::remoting::Status* reply) override;
    grpc::Status Attach(grpc::ServerContext* context, grpc::ServerReader<orvex::remoting::Heartbeat>* reader,
                        orvex::remoting::Status* reply) override;
    grpc::Status HostStatus(grpc::ServerContext* context, const orvex::remoting::HostStatusRequest* request,
                            orvex::remoting::HostStatusReply* reply) override;

    // Releases every object (at shutdown).
    void releaseAll();

private:
    struct HostedObject;
    struct Client {
        std::chrono::steady_clock::time_point lastSeen;
        int attachStreams = 0;
        std::unordered_set<std::uint64_t> objects;
    };

    // The object, when it exists and belongs to the client; touches the client.
    std::shared_ptr<HostedObject> find(const std::string& clientId, std::uint64_t objectId);
    void releaseClient(const std::string& clientId, const char* why);
    void reapIdleClients();

    const std::chrono::seconds lease_;
    // Guards the tables of objects and clients and the stop flag; never held during a call into
    // an object (each object serialises its own calls, see HostedObject::calls).
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<HostedObject>> objects_;  // Guarded by mutex_
    std::unordered_map<std::string, Client> clients_;                           // Guarded by mutex_
    bool stopping_ = false;                                                      // Guarded by mutex_
    std::condition_variable wake_;  // wakes the reaper early, with mutex_
    std::thread reaper_;            // set in the constructor, joined in the destructor
};
