#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The threads that run the host's calls. gRPC's own threads take calls off the connections and
// hand them here, so a call that waits for the database does not hold up the transport.
//
// A call goes to the thread that became idle last: its stack and caches are still warm, and the
// threads a busy spell left behind only sleep, so a lone call after a burst is as quick as
// before it. A thread is started only when every thread is busy (so a call never waits behind
// one that waits, say, for a lock another client's next call would free); it then stays, and
// leaves once it has been idle for `idleLimit` while more than `kept` threads remain. There are
// never more than `most` threads: past them, calls wait their turn holding no thread, and a call
// still waiting at its deadline is refused instead of run. Calls of one turn (one object's)
// run one at a time in the order they came; one waiting for its turn holds no thread either.
// Safe to use from several threads.
class CallPool {
public:
    using Clock = std::chrono::steady_clock;
    // Why a call was refused: it had not started by its deadline, or no thread could be started
    // for it (the system had none to give).
    enum class Refusal { Overdue, NoThread };
    // A call to run. `refuse` answers it instead when it has not started by `deadline` (a call
    // without a deadline always runs), or when no thread could be started for it (a call without
    // `refuse` then waits for a thread of the pool). Calls of the same `turn` (0: none) never run
    // together. Neither may throw; `refuse` must not block.
    struct Call {
        std::function<void()> work;
        std::function<void(Refusal)> refuse;
        Clock::time_point deadline = Clock::time_point::max();
        std::uint64_t turn = 0;
    };

    // How a thread is started: std::thread's own way unless a test makes it fail. Throws
    // std::system_error when the system gives no thread.
    using ThreadStart = std::function<std::thread(std::function<void()>)>;

    CallPool(std::size_t kept, std::size_t most, std::chrono::seconds idleLimit, ThreadStart start = {});
    // Runs what is queued, then ends the threads.
    ~CallPool();
    CallPool(const CallPool&) = delete;
    CallPool& operator=(const CallPool&) = delete;

    // Runs the call on one of the pool's threads once its turn and a thread are free.
    void run(Call call);
    void run(std::function<void()> work) { run(Call{std::move(work), {}, Clock::time_point::max(), 0}); }
    // Takes the turn for a call its caller runs on its own thread now: false when a call of that
    // turn runs or waits. A turn taken is given back with giveBackTurn.
    bool takeTurn(std::uint64_t turn);
    void giveBackTurn(std::uint64_t turn);
    // Runs what is queued, then ends the threads; later calls run on the caller's thread.
    void stop();

private:
    struct Worker {
        std::condition_variable wake;
        Call call;                   // handed over by run(); Guarded by mutex_
        bool handedOver = false;     // Guarded by mutex_
        bool running = false;        // has a thread; Guarded by mutex_
        std::thread thread;
    };
    void serve(Worker& worker);
    // Refuses the calls whose deadline passed while they waited; runs on its own thread.
    void refuseOverdue();
    // Whether a waiting call of the turn could start now. Called with mutex_ held.
    bool turnFree(std::uint64_t turn) const;
    // The first waiting call that could start now, taken off the queue with its turn; false when
    // none. Called with mutex_ held.
    bool takeNext(Call& call);
    // Hands the waiting calls that could start now to idle threads or new ones. Called with
    // mutex_ held.
    void dispatch();
    void handOver(Worker& worker, Call call);
    // Starts a thread for the call; false, with nothing counted and the call left as it was, when
    // the system gave no thread. Called with mutex_ held.
    bool startWorker(Call& call);
    // A call taken for a thread that could not be started: its turn is free again, and it is
    // refused (by the overdue thread, outside the lock) or, without a refusal, queued again first.
    // Called with mutex_ held.
    void unstarted(Call call);

    const std::size_t kept_;
    const std::size_t most_;
    const std::chrono::seconds idleLimit_;
    std::mutex mutex_;
    // Every worker the pool ever had: a worker whose thread left is started again before a new
    // one is made, so a worker (and its condition) outlives every hand-over to it.
    std::deque<Worker> workers_;                          // Guarded by mutex_
    std::vector<Worker*> idle_;                           // the one idle longest first; Guarded by mutex_
    std::list<Call> queued_;                              // in the order they came; Guarded by mutex_
    std::unordered_set<std::uint64_t> busyTurns_;         // turns a call runs of; Guarded by mutex_
    std::unordered_map<std::uint64_t, std::size_t> waitingTurns_;  // calls queued per turn; Guarded by mutex_
    std::size_t running_ = 0;                             // Guarded by mutex_
    bool stopping_ = false;                               // Guarded by mutex_
    Clock::time_point nextDeadline_ = Clock::time_point::max();  // of the calls queued; Guarded by mutex_
    std::condition_variable overdueWake_;                 // with mutex_
    std::vector<std::function<void()>> refusals_;         // due from calls no thread started for; Guarded by mutex_
    ThreadStart start_;
    std::thread overdue_;                                 // runs refuseOverdue()
};
