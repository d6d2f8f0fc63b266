#include "host/call_pool.h"

#include <algorithm>

CallPool::CallPool(std::size_t kept, std::size_t most, std::chrono::seconds idleLimit)
    : kept_(kept), most_(std::max<std::size_t>(most, 1)), idleLimit_(idleLimit) {}

CallPool::~CallPool() { stop(); }

void CallPool::run(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        task();
        return;
    }
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->task = std::move(task);
        lock.unlock();
        worker->wake.notify_one();
        return;
    }
    if (running_ >= most_) {
        queued_.push_back(std::move(task));
        return;
    }
    auto spare = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.running; });
    Worker& worker = spare != workers_.end() ? *spare : workers_.emplace_back();
    // A worker whose thread left has released the mutex for good, so this join is brief.
    if (worker.thread.joinable()) worker.thread.join();
    worker.task = std::move(task);
    worker.running = true;
    ++running_;
    worker.thread = std::thread([this, &worker] { serve(worker); });
}

void CallPool::serve(Worker& worker) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (!worker.task) {
            if (!queued_.empty()) {
                worker.task = std::move(queued_.front());
                queued_.pop_front();
            } else if (stopping_) {
                break;
            } else {
                // It stays in its place among the idle until a task comes; it leaves when none came
                // for the idle limit and enough threads remain.
                idle_.push_back(&worker);
                bool leave = false;
                while (!worker.task && !stopping_ && !leave) {
                    leave = worker.wake.wait_for(lock, idleLimit_) == std::cv_status::timeout && !worker.task &&
                            !stopping_ && running_ > kept_;
                }
                if (!worker.task) idle_.erase(std::find(idle_.begin(), idle_.end(), &worker));
                if (leave) break;
                continue;
            }
        }
        std::function<void()> task = std::move(worker.task);
        worker.task = nullptr;
        lock.unlock();
        task();
        task = nullptr;  // what the task held goes before the thread takes the next
        lock.lock();
    }
    worker.running = false;
    --running_;
}

void CallPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Worker* worker : idle_) worker->wake.notify_one();
    }
    // Once stopping, no thread is started or joined elsewhere, so the list can be walked here.
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}
