#include "platform/ado/connection_pool.h"

namespace orvex::ado {
namespace {

// An idle session older than this is pinged before reuse: the server may have dropped it.
constexpr auto kTrustedIdle = std::chrono::seconds(15);

}  // namespace

ConnectionPool& ConnectionPool::instance() {
    static ConnectionPool pool;
    return pool;
}

std::unique_ptr<PhysicalConnection> ConnectionPool::acquire(const std::string& connectionString) {
    for (;;) {
        Idle candidate;
        {
            std::lock_guard lock(mutex_);
            auto found = idle_.find(connectionString);
            if (found == idle_.end() || found->second.empty()) break;
            candidate = std::move(found->second.back());
            found->second.pop_back();
            ++inUse_;
        }
        bool fresh = std::chrono::steady_clock::now() - candidate.since < kTrustedIdle;
        if (candidate.session->usable() && (fresh || candidate.session->ping())) return std::move(candidate.session);
        std::lock_guard lock(mutex_);
        --inUse_;
    }
    auto session = openPhysicalConnection(ConnectionString::parse(connectionString));
    std::lock_guard lock(mutex_);
    ++inUse_;
    ++opened_;
    return session;
}

void ConnectionPool::release(const std::string& connectionString, std::unique_ptr<PhysicalConnection> session) {
    std::unique_ptr<PhysicalConnection> discarded;
    {
        std::lock_guard lock(mutex_);
        --inUse_;
        auto& list = idle_[connectionString];
        if (enabled_ && session && session->usable() && list.size() < maxIdle_)
            list.push_back({std::move(session), std::chrono::steady_clock::now()});
        else
            discarded = std::move(session);
    }
    // closed outside the lock: closing a network session can take a moment
}

void ConnectionPool::setEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
    }
    if (!enabled) clear();
}

void ConnectionPool::setMaxIdlePerConnectionString(std::size_t count) {
    std::lock_guard lock(mutex_);
    maxIdle_ = count;
}

void ConnectionPool::clear() {
    std::map<std::string, std::vector<Idle>> closing;
    std::lock_guard lock(mutex_);
    closing.swap(idle_);
}

std::size_t ConnectionPool::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t ConnectionPool::idle() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, list] : idle_) count += list.size();
    return count;
}

std::size_t ConnectionPool::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace orvex::ado
