#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// The calls each client connection carries, as the host's service sees them, so that the
// listener can tell a connection that holds a place without using it from one that is at work.
// Connections are known by their peer's "address:port" ("127.0.0.1:40000", "[::1]:40000"), the
// form the listener names them by. Thread-safe.
class ConnectionCalls {
public:
    using Clock = std::chrono::steady_clock;
    struct Use {
        int underWay = 0;  // calls received and not yet answered
        Clock::time_point lastEnded;  // when the latest call was answered (none: the epoch)
    };

    static ConnectionCalls& instance();

    // A call on the connection of gRPC's peer text ("ipv4:127.0.0.1:40000"), from its arrival
    // until its answer has left. Not copyable.
    class Busy {
    public:
        explicit Busy(const std::string& grpcPeer);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        std::string peer_;
    };

    // What the connection has carried; nothing when it never carried a call.
    std::optional<Use> use(const std::string& peer) const;
    // Forgets a connection that has closed.
    void forget(const std::string& peer);

    // gRPC's peer text in the listener's form: "ipv4:" or "ipv6:" taken off.
    static std::string listenerForm(const std::string& grpcPeer);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Use> uses_;
};
