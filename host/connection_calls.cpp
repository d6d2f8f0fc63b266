/*
 * Counts, for each client connection keyed by its "address:port", the calls under way and when the
 * last one was answered, in one process-wide table behind a mutex. A Busy raises a connection's
 * count when built, and lowers it and stamps the time when destroyed.
 */
#include "host/connection_calls.h"

ConnectionCalls& ConnectionCalls::instance() {
    static ConnectionCalls calls;
    return calls;
}

std::string ConnectionCalls::listenerForm(const std::string& grpcPeer) {
    for (const char* scheme : {"ipv4:", "ipv6:"})
        if (grpcPeer.rfind(scheme, 0) == 0) return grpcPeer.substr(5);
    return grpcPeer;
}

ConnectionCalls::Busy::Busy(const std::string& grpcPeer) : peer_(listenerForm(grpcPeer)) {
    ConnectionCalls& calls = instance();
    std::lock_guard lock(calls.mutex_);
    // The first call on a peer creates its record with zero calls and an epoch time.
    ++calls.uses_[peer_].underWay;
}

ConnectionCalls::Busy::~Busy() {
    ConnectionCalls& calls = instance();
    std::lock_guard lock(calls.mutex_);
    // A connection forgotten meanwhile (closed while the call ran) stays forgotten.
    auto found = calls.uses_.find(peer_);
    if (found == calls.uses_.end()) return;
    --found->second.underWay;
    found->second.lastEnded = Clock::now();
}

std::optional<ConnectionCalls::Use> ConnectionCalls::use(const std::string& peer) const {
    std::lock_guard lock(mutex_);
    auto found = uses_.find(peer);
    if (found == uses_.end()) return std::nullopt;
    return found->second;
}

void ConnectionCalls::forget(const std::string& peer) {
    std::lock_guard lock(mutex_);
    uses_.erase(peer);
}
