#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ado/physical_connection.h"
#include "platform/export.h"

namespace orvex::ado {

// The idle physical sessions of the process, kept per connection string so that a program that
// opens and closes a connection for every call does not pay for a new session each time.
// A session is handed to one caller at a time; a session that failed is never taken back; an
// idle session that has waited long is checked with a round trip before it is handed out.
// A connection string may be bounded: at most so many sessions of it open at once, and a caller
// that finds them all busy waits its turn for a while, then fails. A thread that already holds a
// session of the string is never made to wait for a second one (it could wait for itself).
// Thread-safe.
class ORVEX_EXPORT ConnectionPool {
public:
    static ConnectionPool& instance();

    // An idle session of the connection string, or a new one. Throws AdoError when a new one
    // cannot be opened, or when the bound is reached and none comes free within the wait.
    std::unique_ptr<PhysicalConnection> acquire(const std::string& connectionString);
    // Takes a session back (or the place of one the caller had to drop: nullptr). Keeps it only
    // when it is usable, outside a transaction (the caller ends it) and the connection string has
    // fewer than the maximum idle sessions.
    void release(const std::string& connectionString, std::unique_ptr<PhysicalConnection> session);

    // At most maxOpen sessions of the connection string at once (0: no bound); a caller beyond
    // it waits up to `wait` for one to come free.
    void setBound(const std::string& connectionString, std::size_t maxOpen, std::chrono::milliseconds wait);
    // Closes the idle sessions of the connection string: its server was found gone, so they are
    // gone as well.
    void discardIdle(const std::string& connectionString);

    // Off: every acquire opens a session and every release closes it (for measurements).
    void setEnabled(bool enabled);
    void setMaxIdlePerConnectionString(std::size_t count);
    // Closes every idle session.
    void clear();

    std::size_t inUse() const;  // sessions handed out and not yet released
    std::size_t idle() const;
    std::size_t opened() const;  // sessions opened since the process began

private:
    struct Idle {
        std::unique_ptr<PhysicalConnection> session;
        std::chrono::steady_clock::time_point since;
    };
    struct Database {
        std::vector<Idle> idle;
        std::size_t open = 0;     // idle and handed out
        std::size_t maxOpen = 0;  // 0: no bound
        std::chrono::milliseconds wait{0};
    };
    std::vector<Idle> takeIdle(Database& database);
    // Guards every member below; never held while a session opens or closes (that can take a
    // moment on a network database).
    mutable std::mutex mutex_;
    std::condition_variable freed_;                 // a session went idle or closed
    std::map<std::string, Database> databases_;     // Guarded by mutex_
    bool enabled_ = true;                           // Guarded by mutex_
    // As many as a host's concurrent calls on one database usually reach, so that a busy host
    // does not open and close sessions around the pool's limit.
    std::size_t maxIdle_ = 64;  // Guarded by mutex_
    std::size_t inUse_ = 0;     // Guarded by mutex_
    std::size_t opened_ = 0;    // Guarded by mutex_
};

}  // namespace orvex::ado
