#include "host/call_pool.h"

#include <algorithm>
#include <system_error>

CallPool::CallPool(std::size_t kept, std::size_t most, std::chrono::seconds idleLimit, ThreadStart start)
    : kept_(kept), most_(std::max<std::size_t>(most, 1)), idleLimit_(idleLimit), start_(std::move(start)) {
    if (!start_) start_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
    overdue_ = std::thread([this] { refuseOverdue(); });
}

CallPool::~CallPool() { stop(); }

void CallPool::run(Call call) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        call.work();
        return;
    }
    if (turnFree(call.turn) && (!idle_.empty() || running_ < most_)) {
        if (call.turn != 0) busyTurns_.insert(call.turn);
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            handOver(*worker, std::move(call));
        } else if (!startWorker(call)) {
            unstarted(std::move(call));
        }
        return;
    }
    if (call.turn != 0) ++waitingTurns_[call.turn];
    if (call.deadline < nextDeadline_) {
        nextDeadline_ = call.deadline;
        overdueWake_.notify_one();
    }
    queued_.push_back(std::move(call));
}

bool CallPool::takeTurn(std::uint64_t turn) {
    std::lock_guard lock(mutex_);
    if (!turnFree(turn)) return false;
    busyTurns_.insert(turn);
    return true;
}

void CallPool::giveBackTurn(std::uint64_t turn) {
    std::lock_guard lock(mutex_);
    busyTurns_.erase(turn);
    dispatch();
}

bool CallPool::turnFree(std::uint64_t turn) const {
    return turn == 0 || (!busyTurns_.contains(turn) && !waitingTurns_.contains(turn));
}

bool CallPool::takeNext(Call& call) {
    // The first call of a turn met in the queue is the turn's oldest.
    for (auto waiting = queued_.begin(); waiting != queued_.end(); ++waiting) {
        const std::uint64_t turn = waiting->turn;
        if (turn != 0 && busyTurns_.contains(turn)) continue;
        call = std::move(*waiting);
        queued_.erase(waiting);
        if (turn != 0) {
            if (--waitingTurns_[turn] == 0) waitingTurns_.erase(turn);
            busyTurns_.insert(turn);
        }
        return true;
    }
    return false;
}

void CallPool::dispatch() {
    while (!stopping_ && (!idle_.empty() || running_ < most_)) {
        Call call;
        if (!takeNext(call)) return;
        if (idle_.empty()) {
            if (startWorker(call)) continue;
            unstarted(std::move(call));
            return;  // the system gives no thread now: the next call or the next thread's end tries again
        }
        Worker* worker = idle_.back();
        idle_.pop_back();
        handOver(*worker, std::move(call));
    }
}

void CallPool::handOver(Worker& worker, Call call) {
    worker.call = std::move(call);
    worker.handedOver = true;
    worker.wake.notify_one();
}

bool CallPool::startWorker(Call& call) {
    auto spare = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.running; });
    Worker& worker = spare != workers_.end() ? *spare : workers_.emplace_back();
    // A worker whose thread left has released the mutex for good, so this join is brief.
    if (worker.thread.joinable()) worker.thread.join();
    // The thread first: it waits for the mutex held here, and only a thread that exists is counted.
    try {
        worker.thread = start_([this, &worker] { serve(worker); });
    } catch (const std::system_error&) {
        return false;
    }
    worker.call = std::move(call);
    worker.handedOver = true;
    worker.running = true;
    ++running_;
    return true;
}

void CallPool::unstarted(Call call) {
    if (call.turn != 0) busyTurns_.erase(call.turn);
    if (!call.refuse) {
        if (call.turn != 0) ++waitingTurns_[call.turn];
        queued_.push_front(std::move(call));
        return;
    }
    refusals_.push_back([refuse = std::move(call.refuse)] { refuse(Refusal::NoThread); });
    overdueWake_.notify_one();
}

void CallPool::serve(Worker& worker) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (!worker.handedOver) {
            if (takeNext(worker.call)) {
                worker.handedOver = true;
            } else if (stopping_) {
                break;
            } else {
                // It stays in its place among the idle until a call comes; it leaves when none came
                // for the idle limit and enough threads remain.
                idle_.push_back(&worker);
                bool leave = false;
                while (!worker.handedOver && !stopping_ && !leave) {
                    leave = worker.wake.wait_for(lock, idleLimit_) == std::cv_status::timeout && !worker.handedOver &&
                            !stopping_ && running_ > kept_;
                }
                if (!worker.handedOver) idle_.erase(std::find(idle_.begin(), idle_.end(), &worker));
                if (leave) break;
                continue;
            }
        }
        Call call = std::move(worker.call);
        worker.call = Call{};
        worker.handedOver = false;
        lock.unlock();
        call.work();
        const std::uint64_t turn = call.turn;
        call = Call{};  // what the call held goes before the thread takes the next
        lock.lock();
        if (turn == 0) continue;
        // The turn's next call may start now: this thread takes the first call that can, and any
        // other that can goes to another thread.
        busyTurns_.erase(turn);
        if (takeNext(worker.call)) worker.handedOver = true;
        dispatch();
    }
    worker.running = false;
    --running_;
}

void CallPool::refuseOverdue() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        std::vector<std::function<void()>> refusals = std::move(refusals_);
        refusals_.clear();
        nextDeadline_ = Clock::time_point::max();
        for (auto waiting = queued_.begin(); waiting != queued_.end();) {
            if (waiting->deadline > now) {
                nextDeadline_ = std::min(nextDeadline_, waiting->deadline);
                ++waiting;
                continue;
            }
            if (waiting->turn != 0 && --waitingTurns_[waiting->turn] == 0) waitingTurns_.erase(waiting->turn);
            if (waiting->refuse) refusals.push_back([refuse = std::move(waiting->refuse)] { refuse(Refusal::Overdue); });
            waiting = queued_.erase(waiting);
        }
        if (!refusals.empty()) {
            lock.unlock();
            for (const std::function<void()>& refuse : refusals) refuse();
            lock.lock();
            continue;
        }
        if (!refusals_.empty()) continue;
        if (nextDeadline_ == Clock::time_point::max()) overdueWake_.wait(lock);
        else overdueWake_.wait_until(lock, nextDeadline_);
    }
}

void CallPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Worker* worker : idle_) worker->wake.notify_one();
        overdueWake_.notify_all();
    }
    if (overdue_.joinable()) overdue_.join();
    // Once stopping, no thread is started or joined elsewhere, so the list can be walked here.
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}
