#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/export.h"

namespace orvex::ado {

// What a database server may send on a session's socket while one statement of a client runs: a
// number of bytes and a time. libpq takes a row into its buffer whole before it hands any of it
// over, and one of its reads goes on for as long as data keeps coming, so neither bound could be
// kept between its reads. The bytes are held where they are read: libpq's own import of recv()
// (its slot, not the process's symbol: no other library's reads come here) is this library's
// receive(), which, while a read runs under the limit, hands over no more than are left, and
// shuts the socket at the read that would pass them. Where the bytes must also fit the process's
// memory for answers, each read is reserved there before it is made (see ReceiveReservation),
// and one that finds no room shuts the socket instead. The time is held by a watcher thread that
// shuts the socket once it passes, inside a read too (it looks each millisecond). Either way the
// session is then lost to this side; the statement ends on the server as it meets the shut socket
// (its caller also cancels it).
// What a statement is told when the process could not watch its session (no descriptor or no
// thread to spare): it was not sent. The system's reason follows.
inline constexpr const char* kStatementUnwatched =
    "服务器暂时无法监视这条语句的时间和大小（系统资源不足），语句没有执行，请稍后再试。详细信息: ";
// What a statement is told when the process cannot hold libpq's reads at all (its recv() could
// not be taken over): no statement of a client runs in it. The reason follows.
inline constexpr const char* kStatementUnbounded =
    "服务器无法限制数据库发来的数据量，客户端的语句一律不执行。详细信息: ";

// Where the bytes a watched read is about to take are held to more than the statement's own bound.
// reserve() is told before each read and throws (an AdoError saying why) to refuse it; unused()
// gives back what a read reserved and did not take.
class ReceiveReservation {
public:
    virtual void reserve(std::size_t bytes) = 0;
    virtual void unused(std::size_t bytes) = 0;

protected:
    ~ReceiveReservation() = default;
};

class ORVEX_EXPORT ReceiveLimit {
public:
    using Clock = std::chrono::steady_clock;
    // Watches the socket from now on: at most `bytes` more read, until `cutAt`, each read reserved
    // first in `reservation` where one is given (it must outlive this). Throws
    // AdoError(kStatementUnwatched ...) when it cannot watch it, AdoError(kStatementUnbounded ...)
    // when libpq's reads do not come to receive().
    ReceiveLimit(int socket, std::uint64_t bytes, Clock::time_point cutAt, ReceiveReservation* reservation = nullptr);
    ~ReceiveLimit();
    ReceiveLimit(const ReceiveLimit&) = delete;
    ReceiveLimit& operator=(const ReceiveLimit&) = delete;

    // Brings the time forward, never back.
    void cutBy(Clock::time_point at);

    enum class Cut { None, Bytes, Time, Refused };
    // Whether, and for which bound, the socket was shut.
    Cut cut() const { return cut_.load(); }
    // Why the reservation refused a read (Cut::Refused); to be read after the read.
    const std::string& refusal() const { return refusal_; }

    // The recv() that libpq calls for each read of its sockets: outside a watched read, the C
    // library's.
    static ssize_t receive(int socket, void* buffer, std::size_t length, int flags);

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
    ReceiveReservation* reservation_;  // the reading thread's alone
    std::string refusal_;              // the reading thread's alone
    std::atomic<Clock::rep> cutAt_;
    std::atomic<Cut> cut_{Cut::None};
};

}  // namespace orvex::ado
