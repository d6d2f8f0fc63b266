#pragma once

#include <chrono>
#include <string>

#include "platform/export.h"

namespace orvex::ado {

// The waits of the server call under way on this thread for its turn at what it shares with
// other calls: the database file's write lock (SQLite), a session of a bounded pool, a place
// among clients' queries, room among the answers the process holds. However many times the call
// waits (one statement after another, a statement run again, a lock after a session), all its
// waits together last no longer than its limit: the first wait starts the count, and each later
// one may last only what is left. A wait that runs out tells the caller the whole time the call
// waited, as measured. Scopes nest: a call made inside another call's scope is part of it and
// draws on the outermost. Used by one thread: the one the call runs on.
class ORVEX_EXPORT CallWaits {
public:
    using Clock = std::chrono::steady_clock;
    // What one call may wait in all, unless its server's settings let each of its waits last
    // longer (DatabaseWaitSeconds); a statement outside every call waits this long by itself.
    static constexpr std::chrono::milliseconds kLimit{10'000};

    explicit CallWaits(Clock::duration limit = kLimit);
    ~CallWaits();
    CallWaits(const CallWaits&) = delete;
    CallWaits& operator=(const CallWaits&) = delete;

    // The thread's call (the outermost scope), or nullptr outside every call.
    static CallWaits* current();

    Clock::duration waited() const { return waited_; }
    // What the call may still wait; zero or less when its waits used it up.
    Clock::duration left() const { return limit_ - waited_; }
    // Counts time the call spent waiting.
    void add(Clock::duration waited) { waited_ += waited; }

private:
    Clock::duration limit_;
    Clock::duration waited_{};
    bool outermost_;
};

// One wait of the thread's call for its turn, from its making to its end: it may last until
// until(), the sooner of its own bound and what the call has left, and it is counted among the
// call's waits when it goes. Outside every call it has its own bound alone.
class ORVEX_EXPORT CallWait {
public:
    explicit CallWait(CallWaits::Clock::duration bound);
    ~CallWait();
    CallWait(const CallWait&) = delete;
    CallWait& operator=(const CallWait&) = delete;

    CallWaits::Clock::time_point until() const { return until_; }
    // The call's waits so far, this one included ("12.3"): what a refusal for waiting states.
    std::string waitedSeconds() const;

private:
    CallWaits* call_;
    CallWaits::Clock::time_point start_;
    CallWaits::Clock::time_point until_;
};

// A duration as seconds with one decimal ("10.0").
ORVEX_EXPORT std::string secondsText(CallWaits::Clock::duration duration);

}  // namespace orvex::ado
