#include "client/grid/reading_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The stop of the read this thread runs: set once for the thread's life by ReadOnOwnThread.
thread_local const std::atomic<bool>* stopOfThisThread = nullptr;

// How long the main thread waits for the read between two turns of its event loop.
constexpr auto kTurnEvery = std::chrono::milliseconds(10);

}  // namespace

bool ReadStopAsked() { return stopOfThisThread && stopOfThisThread->load(std::memory_order_relaxed); }

std::optional<SheetData> ReadOnOwnThread(const std::function<SheetData()>& read, const std::function<bool()>& going) {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    SheetData sheet;
    std::exception_ptr failure;
    std::thread reader([&] {
        stopOfThisThread = &stop;
        try {
            sheet = read();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_one();
    });
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!stop && going && !going()) stop = true;
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, kTurnEvery, [&] { return done; })) break;
    }
    reader.join();
    if (stop) return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    return sheet;
}
