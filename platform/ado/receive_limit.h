#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/export.h"

namespace orvex::ado {

// What a database server may send on a session's socket while one statement of a client runs: a
// number of bytes and a time. libpq takes a row into its buffer whole before it hands any of it
// over, and one of its reads goes on for as long as data keeps coming, so neither bound could be
// kept between its reads. The bytes are held where they are read: while a read runs under the
// limit, the process's recv() on that socket hands over no more than are left, and the read that
// would pass them shuts the socket instead. The time is held by a watcher thread that shuts the
// socket once it passes, inside a read too (it looks each millisecond). Either way the session is
// then lost to this side; the statement ends on the server as it meets the shut socket (its
// caller also cancels it).
// What a statement is told when the process could not watch its session (no descriptor or no
// thread to spare): it was not sent. The system's reason follows.
inline constexpr const char* kStatementUnwatched =
    "服务器暂时无法监视这条语句的时间和大小（系统资源不足），语句没有执行，请稍后再试。详细信息: ";

class ORVEX_EXPORT ReceiveLimit {
public:
    using Clock = std::chrono::steady_clock;
    // Watches the socket from now on: at most `bytes` more read, until `cutAt`. Throws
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
    // session gone); false, without reading, once the socket is shut. Only the reads of this
    // thread made inside consume() count against the bytes (and are held to them).
    template <typename Consume>
    bool read(Consume&& consume) {
        beginRead();
        check(Clock::now());  // the time that passed while nothing read
        const bool done = cut() == Cut::None && consume();
        endRead();
        return done;
    }

private:
    friend class ReceiveWatcher;
    friend struct ReceiveBudget;
    // Shuts the socket when the time is past. Called by the watcher under its lock, and by the
    // reading thread.
    void check(Clock::time_point now);
    void shut(Cut why);
    void beginRead();
    void endRead();

    int session_;  // the session's own socket, as libpq reads it
    int socket_;   // a duplicate of it, so that it stays this socket while watched
    std::uint64_t left_ = 0;  // bytes a read may still take; the reading thread's alone
    std::atomic<Clock::rep> cutAt_;
    std::atomic<Cut> cut_{Cut::None};
};

}  // namespace orvex::ado
