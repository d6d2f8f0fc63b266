#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace orvex::ado {

// What a database server may send on a session's socket while one statement of a client runs: a
// number of bytes, as the kernel counts them arriving, and a time. libpq takes a row into its
// buffer whole before it hands any of it over, and one of its reads goes on for as long as data
// keeps coming, so neither bound could be kept between its reads: a watcher thread shuts the
// socket as soon as either is passed, inside a read too (it looks each millisecond). The session
// is then lost to this side; the statement ends on the server as it meets the shut socket (its
// caller also cancels it). On a socket that does not count what it receives (a local one) only
// the time holds.
// What a statement is told when the process could not watch its session (no descriptor or no
// thread to spare): it was not sent. The system's reason follows.
inline constexpr const char* kStatementUnwatched =
    "服务器暂时无法监视这条语句的时间和大小（系统资源不足），语句没有执行，请稍后再试。详细信息: ";

class ReceiveLimit {
public:
    using Clock = std::chrono::steady_clock;
    // Watches the socket from now on: at most `bytes` more received, until `cutAt`. Throws
    // AdoError(kStatementUnwatched ...) when it cannot watch it.
    ReceiveLimit(int socket, std::uint64_t bytes, Clock::time_point cutAt);
    ~ReceiveLimit();
    ReceiveLimit(const ReceiveLimit&) = delete;
    ReceiveLimit& operator=(const ReceiveLimit&) = delete;

    // Brings the time forward, never back.
    void cutBy(Clock::time_point at);

    enum class Cut { None, Bytes, Time };
    // Whether, and for which bound, the socket was shut.
    Cut cut() const { return cut_.load(); }

    // Runs one read of the socket under the watch (consume() gives false when it found the
    // session gone); false, without reading, once the socket is shut. Only while a read runs is
    // what the socket received looked at: between reads nothing is taken from it.
    template <typename Consume>
    bool read(Consume&& consume) {
        reading_ = true;
        check(Clock::now());  // what came while nothing read
        const bool done = cut() == Cut::None && consume();
        reading_ = false;
        return done;
    }

private:
    friend class ReceiveWatcher;
    // Shuts the socket when a bound is passed. Called by the watcher under its lock, and by the
    // reading thread.
    void check(Clock::time_point now);
    void shut(Cut why);

    int socket_;  // a duplicate of the session's, so that it stays this socket while watched
    std::uint64_t until_ = 0;  // the kernel's count of received bytes at which it is cut
    bool counts_ = false;      // the socket counts what it receives
    std::atomic<Clock::rep> cutAt_;
    std::atomic<Cut> cut_{Cut::None};
    std::atomic<bool> reading_{false};
};

}  // namespace orvex::ado
