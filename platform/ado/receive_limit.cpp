// The kernel's count of received bytes is in linux/tcp.h's tcp_info: the C library's copy lacks it.
#include "platform/ado/receive_limit.h"

#include "platform/ado/ado_error.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace orvex::ado {

namespace {

// The bytes the socket has received since it was made; nullopt where it does not count them.
std::optional<std::uint64_t> receivedBytes(int socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    return info.tcpi_bytes_received;
}

}  // namespace

// One thread for the process, looking at every watched socket each millisecond while there is
// any (a millisecond of data is what a socket may receive beyond its bound). It stays a while
// after the last went, so that a steady run of statements does not start one each, then leaves:
// an idle process keeps no thread for it.
class ReceiveWatcher {
public:
    static ReceiveWatcher& instance() {
        // Never destroyed: sessions may be closed while the process's statics are.
        static ReceiveWatcher* watcher = new ReceiveWatcher;
        return *watcher;
    }

    // Watches the limit; throws std::system_error, watching nothing, when no thread could be
    // started to watch it.
    void add(ReceiveLimit& limit) {
        std::lock_guard lock(mutex_);
        if (!running_) {
            std::thread([this] { run(); }).detach();  // it waits for the lock held here
            running_ = true;
        }
        watched_.insert(&limit);
    }
    void remove(ReceiveLimit& limit) {
        std::lock_guard lock(mutex_);
        watched_.erase(&limit);
    }

private:
    static constexpr std::chrono::milliseconds kTick{1};
    static constexpr std::chrono::milliseconds kLinger{100};

    void run() {
        std::unique_lock lock(mutex_);
        auto lastWatched = ReceiveLimit::Clock::now();
        for (;;) {
            const auto now = ReceiveLimit::Clock::now();
            if (!watched_.empty()) {
                lastWatched = now;
            } else if (now - lastWatched >= kLinger) {
                running_ = false;
                return;
            }
            for (ReceiveLimit* limit : watched_) limit->check(now);
            lock.unlock();
            std::this_thread::sleep_for(kTick);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::unordered_set<ReceiveLimit*> watched_;  // Guarded by mutex_
    bool running_ = false;                       // a thread watches; Guarded by mutex_
};

ReceiveLimit::ReceiveLimit(int socket, std::uint64_t bytes, Clock::time_point cutAt)
    : socket_(::dup(socket)), cutAt_(cutAt.time_since_epoch().count()) {
    // Unwatched, the statement would run without its bounds: it does not run at all.
    if (socket_ < 0) throw AdoError(std::string(kStatementUnwatched) + std::strerror(errno));
    if (const std::optional<std::uint64_t> received = receivedBytes(socket_)) {
        counts_ = true;
        until_ = *received + bytes;
    }
    try {
        ReceiveWatcher::instance().add(*this);
    } catch (const std::system_error& e) {
        ::close(socket_);
        throw AdoError(std::string(kStatementUnwatched) + e.what());
    }
}

ReceiveLimit::~ReceiveLimit() {
    ReceiveWatcher::instance().remove(*this);
    ::close(socket_);
}

void ReceiveLimit::cutBy(Clock::time_point at) {
    Clock::rep current = cutAt_.load();
    const Clock::rep wanted = at.time_since_epoch().count();
    while (wanted < current && !cutAt_.compare_exchange_weak(current, wanted)) {
    }
}

void ReceiveLimit::check(Clock::time_point now) {
    if (cut_.load() != Cut::None) return;
    if (now.time_since_epoch().count() >= cutAt_.load()) {
        shut(Cut::Time);
    } else if (counts_ && reading_.load()) {
        const std::optional<std::uint64_t> received = receivedBytes(socket_);
        if (received && *received >= until_) shut(Cut::Bytes);
    }
}

// Shut both ways, and reset when closed: a server that waits to send into a window this side no
// longer opens would otherwise wait for its next probe, seconds or minutes on.
void ReceiveLimit::shut(Cut why) {
    Cut none = Cut::None;
    if (!cut_.compare_exchange_strong(none, why) || socket_ < 0) return;
    const linger reset{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(socket_, SHUT_RDWR);
}

}  // namespace orvex::ado
