// The byte bound is kept by recv() itself: libpq reads its sockets through recv(), and its own
// slot for recv() is pointed at receive() (an ImportSlot), so that libpq alone reads through it
// whatever order the process loaded its libraries in, dlopen included, and no other library's
// reads (the X server's events, a mail session's) pass this way.
#include "platform/ado/receive_limit.h"

#include "platform/ado/ado_error.h"
#include "platform/ado/import_slot.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace orvex::ado {

// The watched read under way on this thread, if any.
struct ReceiveBudget {
    static inline thread_local ReceiveLimit* reading = nullptr;
    // A read reserved in the process's memory takes at most this much at a time, so that what is
    // reserved and not yet filled stays small.
    static constexpr std::size_t kReservedRead = 256 * 1024;

    // How much of `length` a recv() of `socket` may take now; 0 once the bytes are spent or the
    // reservation refused them, the socket then shut.
    static std::size_t grant(int socket, std::size_t length, int flags) {
        ReceiveLimit* limit = reading;
        if (limit == nullptr || limit->session_ != socket || (flags & MSG_PEEK) != 0) return length;
        if (limit->left_ == 0) {
            limit->shut(ReceiveLimit::Cut::Bytes);
            return 0;
        }
        auto granted = static_cast<std::size_t>(std::min<std::uint64_t>(length, limit->left_));
        if (limit->reservation_ == nullptr || granted == 0) return granted;
        granted = std::min(granted, kReservedRead);
        // Nothing may leave here into libpq's C code but a count.
        try {
            limit->reservation_->reserve(granted);
        } catch (const std::exception& e) {
            limit->refusal_ = e.what();
            limit->shut(ReceiveLimit::Cut::Refused);
            return 0;
        }
        return granted;
    }
    static void took(int socket, std::size_t granted, ssize_t taken, int flags) {
        ReceiveLimit* limit = reading;
        if (limit == nullptr || limit->session_ != socket || (flags & MSG_PEEK) != 0) return;
        const std::size_t read = taken > 0 ? static_cast<std::size_t>(taken) : 0;
        limit->left_ -= std::min<std::uint64_t>(limit->left_, read);
        if (limit->reservation_ != nullptr && granted > read) limit->reservation_->unused(granted - read);
    }
};

namespace {

using Recv = ssize_t (*)(int, void*, size_t, int);

// recv() as the dynamic linker resolves it for libpq (libpq and what it depends on: the C
// library's). Not what libpq's slot holds: a library bound lazily holds the linker's stub there
// until its first call, and that stub, called, resolves recv() and writes the slot again.
Recv linkerRecv() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&PQconsumeInput), &info) == 0 || info.dli_fname == nullptr) return nullptr;
    void* libpq = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (libpq == nullptr) return nullptr;
    void* found = dlsym(libpq, "recv");
    dlclose(libpq);
    return reinterpret_cast<Recv>(found);
}

// libpq's slot for recv(), pointed at receive() once for the process; `next` is the recv() it
// calls otherwise (the C library's).
struct LibpqReads {
    LibpqReads() : slot(reinterpret_cast<const void*>(&PQconsumeInput), "recv") {
        if (!slot.found()) return;
        next = linkerRecv();
        const bool redirected = next != nullptr && next != &ReceiveLimit::receive &&
                                slot.redirect(reinterpret_cast<void*>(&ReceiveLimit::receive));
        if (!redirected) next = nullptr;
    }
    // Whether libpq reads through receive() now; why not in `why` when not.
    bool held(std::string& why) const {
        if (next != nullptr && slot.target() == reinterpret_cast<void*>(&ReceiveLimit::receive)) return true;
        why = slot.why().empty() ? "libpq no longer reads through this library" : slot.why();
        return false;
    }

    ImportSlot slot;
    Recv next = nullptr;
};

LibpqReads& libpqReads() {
    static LibpqReads* reads = new LibpqReads;  // never destroyed: libpq may read as statics go
    return *reads;
}

}  // namespace

ssize_t ReceiveLimit::receive(int socket, void* buffer, std::size_t length, int flags) {
    const std::size_t granted = ReceiveBudget::grant(socket, length, flags);
    if (granted == 0 && length > 0) {
        errno = ECONNRESET;  // the socket was shut for its bound
        return -1;
    }
    const Recv next = libpqReads().next;
    const ssize_t taken = next ? next(socket, buffer, granted, flags) : ::recv(socket, buffer, granted, flags);
    ReceiveBudget::took(socket, granted, taken, flags);
    return taken;
}

// One thread for the process, looking at every watched socket's time each millisecond while
// there is any. It stays a while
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

ReceiveLimit::ReceiveLimit(int socket, std::uint64_t bytes, Clock::time_point cutAt, ReceiveReservation* reservation)
    : session_(socket), socket_(-1), left_(bytes), reservation_(reservation), cutAt_(cutAt.time_since_epoch().count()) {
    // Unwatched, the statement would run without its bounds: it does not run at all.
    if (std::string why; !libpqReads().held(why)) throw AdoError::told(kStatementUnbounded + why);
    socket_ = ::dup(socket);
    if (socket_ < 0) throw AdoError::told(std::string(kStatementUnwatched) + std::strerror(errno));
    try {
        ReceiveWatcher::instance().add(*this);
    } catch (const std::system_error& e) {
        ::close(socket_);
        throw AdoError::told(std::string(kStatementUnwatched) + e.what());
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

void ReceiveLimit::beginRead() { ReceiveBudget::reading = this; }

void ReceiveLimit::endRead() { ReceiveBudget::reading = nullptr; }

void ReceiveLimit::check(Clock::time_point now) {
    if (cut_.load() == Cut::None && now.time_since_epoch().count() >= cutAt_.load()) shut(Cut::Time);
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
