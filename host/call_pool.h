#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that run the host's calls. gRPC's own threads take calls off the connections and
// hand them here, so a call that waits for the database does not hold up the transport.
//
// A call goes to the thread that became idle last: its stack and caches are still warm, and the
// threads a busy spell left behind only sleep, so a lone call after a burst is as quick as
// before it. A thread is started only when every thread is busy (so a call never waits behind
// one that waits, say, for a lock another client's next call would free); it then stays, and
// leaves once it has been idle for `idleLimit` while more than `kept` threads remain. Past `most`
// threads, calls queue. Safe to use from several threads.
class CallPool {
public:
    CallPool(std::size_t kept, std::size_t most, std::chrono::seconds idleLimit);
    // Runs what is queued, then ends the threads.
    ~CallPool();
    CallPool(const CallPool&) = delete;
    CallPool& operator=(const CallPool&) = delete;

    // Runs the task on one of the pool's threads; the task must not throw.
    void run(std::function<void()> task);
    // Runs what is queued, then ends the threads; later tasks run on the caller's thread.
    void stop();

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> task;  // handed over by run(); Guarded by mutex_
        bool running = false;        // has a thread; Guarded by mutex_
        std::thread thread;
    };
    void serve(Worker& worker);

    const std::size_t kept_;
    const std::size_t most_;
    const std::chrono::seconds idleLimit_;
    std::mutex mutex_;
    // Every worker the pool ever had: a worker whose thread left is started again before a new
    // one is made, so a worker (and its condition) outlives every hand-over to it.
    std::deque<Worker> workers_;                   // Guarded by mutex_
    std::vector<Worker*> idle_;                    // the one idle longest first; Guarded by mutex_
    std::deque<std::function<void()>> queued_;     // Guarded by mutex_
    std::size_t running_ = 0;                      // Guarded by mutex_
    bool stopping_ = false;                        // Guarded by mutex_
};
