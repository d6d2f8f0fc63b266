#include "platform/ado/connection_pool.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/ado/ado_error.h"
#include "platform/ado/call_waits.h"
#include "platform/ado/database_notices.h"

namespace orvex::ado {
namespace {

// An idle session older than this is pinged before reuse: the server may have dropped it.
constexpr auto kTrustedIdle = std::chrono::seconds(15);

// Sessions this thread holds from the pool, per connection string: a thread that holds one is
// not made to wait for another of the same string.
thread_local std::map<const void*, int> heldByThread;

std::string boundReached(std::size_t maxOpen, const CallWait& wait) {
    return "数据库连接已满：" + std::to_string(maxOpen) + " 个连接都在使用中，本次调用等待了 " + wait.waitedSeconds() +
           " 秒后仍无空闲连接，请稍后再试";
}

}  // namespace

ConnectionPool& ConnectionPool::instance() {
    static ConnectionPool pool;
    return pool;
}

namespace {

// The driver's reason for a failed connection without the place it tried: libpq's "connection
// to server at "<host>", port <port> failed: <reason>" (then a hint on the next line), SQLite's
// "<reason>: <file>".
std::string reasonWithoutPlace(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    if (const std::size_t failed = text.find(" failed: "); failed != std::string_view::npos)
        return std::string(text.substr(failed + 9));
    return std::string(text.substr(0, text.find(": ")));
}

}  // namespace

std::unique_ptr<PhysicalConnection> ConnectionPool::acquire(const std::string& connectionString) {
    std::unique_lock lock(mutex_);
    Database& database = databases_[connectionString];
    std::optional<CallWait> wait;  // from the first time no session is free
    for (;;) {
        if (!database.idle.empty()) {
            Idle candidate = std::move(database.idle.back());
            database.idle.pop_back();
            ++inUse_;
            lock.unlock();
            bool fresh = std::chrono::steady_clock::now() - candidate.since < kTrustedIdle;
            if (candidate.session->usable() && (fresh || candidate.session->ping())) {
                ++heldByThread[&database];
                return std::move(candidate.session);
            }
            candidate.session.reset();
            lock.lock();
            --inUse_;
            --database.open;
            continue;
        }
        if (database.maxOpen == 0 || database.open < database.maxOpen || heldByThread[&database] > 0) break;
        if (!wait) wait.emplace(database.wait);
        if (freed_.wait_until(lock, wait->until()) == std::cv_status::timeout && database.idle.empty() &&
            database.open >= database.maxOpen)
            throw AdoError::told(boundReached(database.maxOpen, *wait));
    }
    ++database.open;
    ++inUse_;
    lock.unlock();
    std::unique_ptr<PhysicalConnection> session;
    try {
        try {
            session = openPhysicalConnection(ConnectionString::parse(connectionString));
        } catch (const AdoError& e) {
            // Whoever reads it learns first, in words of this system, that the database was not
            // reached; the driver's reason (in the driver's language) follows. Where a log takes
            // the reason (a server host), the callers, who are the operators of many clients,
            // read only the first part: the reason names the database server's address.
            const std::string reason =
                passFailure("database unreachable", e.what()) ? reasonWithoutPlace(e.what()) : std::string(e.what());
            throw AdoError(std::string(kDatabaseUnreachable) + "\n详细信息: " + reason, e.kind(), e.state(),
                           AdoError::Origin::System);
        }
    } catch (...) {
        lock.lock();
        --database.open;
        --inUse_;
        freed_.notify_all();
        throw;
    }
    lock.lock();
    ++opened_;
    ++heldByThread[&database];
    return session;
}

void ConnectionPool::release(const std::string& connectionString, std::unique_ptr<PhysicalConnection> session) {
    std::unique_ptr<PhysicalConnection> discarded;
    {
        std::lock_guard lock(mutex_);
        --inUse_;
        Database& database = databases_[connectionString];
        auto held = heldByThread.find(&database);
        if (held != heldByThread.end() && --held->second <= 0) heldByThread.erase(held);
        if (enabled_ && session && session->usable() && database.idle.size() < maxIdle_) {
            database.idle.push_back({std::move(session), std::chrono::steady_clock::now()});
        } else {
            discarded = std::move(session);
            --database.open;
        }
    }
    freed_.notify_all();  // the waiters may wait for different strings
    // closed outside the lock: closing a network session can take a moment
}

void ConnectionPool::setBound(const std::string& connectionString, std::size_t maxOpen,
                              std::chrono::milliseconds wait) {
    {
        std::lock_guard lock(mutex_);
        Database& database = databases_[connectionString];
        database.maxOpen = maxOpen;
        database.wait = wait;
    }
    freed_.notify_all();
}

std::vector<ConnectionPool::Idle> ConnectionPool::takeIdle(Database& database) {
    std::vector<Idle> taken;
    taken.swap(database.idle);
    database.open -= taken.size();
    return taken;
}

void ConnectionPool::discardIdle(const std::string& connectionString) {
    std::vector<Idle> closing;
    {
        std::lock_guard lock(mutex_);
        auto found = databases_.find(connectionString);
        if (found != databases_.end()) closing = takeIdle(found->second);
    }
    freed_.notify_all();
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
    std::vector<std::vector<Idle>> closing;
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, database] : databases_) closing.push_back(takeIdle(database));
    }
    freed_.notify_all();
}

std::size_t ConnectionPool::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t ConnectionPool::idle() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, database] : databases_) count += database.idle.size();
    return count;
}

std::size_t ConnectionPool::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace orvex::ado
