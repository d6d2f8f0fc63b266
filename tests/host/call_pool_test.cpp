// The host's call pool: the thread idle last takes the next call, a call never waits behind a
// busy thread while the pool may grow, past its bound calls wait their turn but all run (or are
// refused when they have not started by their deadline), one object's calls take turns, and the
// threads a burst started leave once idle for long.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/call_pool.h"

namespace {

using namespace std::chrono_literals;

// Time enough for a thread that has just run a task to go back among the idle, on a busy machine.
constexpr auto kBackAmongTheIdle = 50ms;

// Runs the task on the pool and waits until it has run; the thread it ran on.
std::thread::id runAndWait(CallPool& pool, const std::function<void()>& task = [] {}) {
    std::promise<std::thread::id> ran;
    pool.run([&] {
        task();
        ran.set_value(std::this_thread::get_id());
    });
    return ran.get_future().get();
}

// A gate tasks wait at until it opens.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(CallPool, TheThreadIdleLastTakesTheNextCall) {
    CallPool pool(1, 16, 60s);
    // Eight tasks at once make eight threads; then they become idle one after another.
    constexpr int kBusy = 8;
    Gate gate;
    std::atomic<int> started{0};
    std::vector<std::promise<std::thread::id>> ended(kBusy);
    std::vector<std::promise<void>> release(kBusy);
    for (int i = 0; i < kBusy; ++i) {
        pool.run([&, i] {
            ++started;
            gate.wait();
            release[i].get_future().wait();
            ended[i].set_value(std::this_thread::get_id());
        });
    }
    while (started < kBusy) std::this_thread::sleep_for(1ms);
    gate.open();
    std::thread::id last;
    for (int i = 0; i < kBusy; ++i) {
        release[i].set_value();
        last = ended[i].get_future().get();
        std::this_thread::sleep_for(kBackAmongTheIdle);
    }
    // Calls one after another, as from a lone client after the burst, all go to that thread.
    for (int call = 0; call < 10; ++call) {
        EXPECT_EQ(runAndWait(pool), last) << "call " << call;
        std::this_thread::sleep_for(kBackAmongTheIdle);
    }
}

TEST(CallPool, ACallDoesNotWaitBehindBusyThreadsAndPastTheBoundCallsQueueButAllRun) {
    struct Case {
        std::size_t most;
        int tasks;
    };
    // Each task waits until all have started: only a pool that gives each its own thread (up to
    // its bound) lets them; past the bound the rest run once the first ones are done.
    for (const Case c : {Case{64, 32}, Case{4, 32}}) {
        CallPool pool(1, c.most, 60s);
        const int together = std::min<int>(c.tasks, static_cast<int>(c.most));
        std::atomic<int> started{0};
        std::atomic<int> done{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::promise<void> allDone;
        for (int i = 0; i < c.tasks; ++i) {
            pool.run([&] {
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                const int order = ++started;
                // The first `together` tasks wait for each other; a pool that let one wait behind
                // another would never get here for all of them.
                if (order <= together) {
                    while (started < together) std::this_thread::sleep_for(1ms);
                }
                if (++done == c.tasks) allDone.set_value();
            });
        }
        ASSERT_EQ(allDone.get_future().wait_for(20s), std::future_status::ready) << "bound " << c.most;
        EXPECT_LE(threads.size(), c.most);
        EXPECT_GE(threads.size(), static_cast<std::size_t>(together));
    }
}

// What the calls of a test did, in the order they did it.
class Events {
public:
    void note(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Waits up to 10 s for the event; its place among those noted, or -1.
    int waitFor(const std::string& event) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
        return placeOf(event);
    }
    int placeOf(const std::string& event) {
        const auto found = std::find(events_.begin(), events_.end(), event);
        return found == events_.end() ? -1 : static_cast<int>(found - events_.begin());
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

TEST(CallPool, CallsOfOneTurnRunOneAtATimeInOrderAndACallNotStartedByItsDeadlineIsRefused) {
    CallPool pool(1, 2, 60s);
    Gate gate;
    Events events;
    const auto later = CallPool::Clock::now() + 30s;
    const auto call = [&](const std::string& name, std::uint64_t turn, CallPool::Clock::time_point deadline,
                          bool waits) {
        return CallPool::Call{[&, name, waits] {
                                  events.note(name + " ran");
                                  if (waits) gate.wait();
                              },
                              [&, name](CallPool::Refusal) { events.note(name + " refused"); }, deadline, turn};
    };
    // Two calls of one object: the second waits for the first, holding no thread.
    pool.run(call("first", 7, later, true));
    pool.run(call("second", 7, later, false));
    ASSERT_NE(events.waitFor("first ran"), -1);
    EXPECT_FALSE(pool.takeTurn(7));
    EXPECT_TRUE(pool.takeTurn(8));
    pool.giveBackTurn(8);
    // Another object's call takes the pool's other thread.
    pool.run(call("other", 9, later, true));
    ASSERT_NE(events.waitFor("other ran"), -1);
    // Both threads are held: a call that finds none by its deadline is refused, never run.
    pool.run(call("late", 0, CallPool::Clock::now() + 200ms, false));
    EXPECT_NE(events.waitFor("late refused"), -1);
    gate.open();
    EXPECT_GT(events.waitFor("second ran"), events.placeOf("first ran"));
    EXPECT_EQ(events.placeOf("late ran"), -1);
    EXPECT_EQ(events.placeOf("second refused"), -1);
}

// A thread the system will not start costs the pool nothing: the call it was for is refused, saying
// so, and the pool of two still runs two calls at once afterwards; a call of the same object
// after the refused one runs.
TEST(CallPool, ACallNoThreadCouldBeStartedForIsRefusedAndThePoolKeepsItsThreads) {
    std::atomic<int> failuresLeft{1};
    CallPool pool(0, 2, 60s, [&](std::function<void()> body) {
        if (failuresLeft.fetch_sub(1) > 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    });
    Gate gate;
    Events events;
    const auto later = CallPool::Clock::now() + 30s;
    const auto call = [&](const std::string& name, std::uint64_t turn, bool waits) {
        return CallPool::Call{[&, name, waits] {
                                  events.note(name + " ran");
                                  if (waits) gate.wait();
                              },
                              [&, name](CallPool::Refusal why) {
                                  events.note(name + (why == CallPool::Refusal::NoThread ? " refused: no thread"
                                                                                         : " refused: overdue"));
                              },
                              later, turn};
    };
    pool.run(call("unlucky", 7, false));
    EXPECT_NE(events.waitFor("unlucky refused: no thread"), -1);
    pool.run(call("first", 7, true));
    pool.run(call("second", 8, true));
    // Both run together before either may end: the pool has its two threads.
    EXPECT_NE(events.waitFor("first ran"), -1);
    EXPECT_NE(events.waitFor("second ran"), -1);
    gate.open();
    EXPECT_EQ(events.placeOf("unlucky ran"), -1);
}

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

// Runs `count` tasks that all wait until every one has started, so each has a thread of its own.
void burst(CallPool& pool, int count) {
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    for (int i = 0; i < count; ++i) {
        pool.run([&] {
            ++started;
            while (started < count) std::this_thread::sleep_for(1ms);
            ++done;
        });
    }
    while (done < count) std::this_thread::sleep_for(1ms);
}

TEST(CallPool, ThreadsBeyondTheKeptOnesLeaveAfterTheIdleLimitAndComeBackForTheNextBurst) {
    CallPool pool(2, 64, 1s);
    const std::size_t before = threadsOfThisProcess();
    for (int round = 0; round < 2; ++round) {
        burst(pool, 12);
        EXPECT_EQ(threadsOfThisProcess(), before + 12) << "round " << round;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (threadsOfThisProcess() > before + 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(threadsOfThisProcess(), before + 2) << "round " << round;
    }
}

TEST(CallPool, StopRunsWhatIsQueuedAndLaterCallsRunOnTheCaller) {
    std::atomic<int> ran{0};
    CallPool pool(1, 1, 60s);
    Gate gate;
    pool.run([&] {
        gate.wait();
        ++ran;
    });
    for (int i = 0; i < 10; ++i) pool.run([&] { ++ran; });
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.open();
    });
    pool.stop();
    opener.join();
    EXPECT_EQ(ran, 11);
    std::thread::id on;
    pool.run([&] { on = std::this_thread::get_id(); });
    EXPECT_EQ(on, std::this_thread::get_id());
}

}  // namespace
