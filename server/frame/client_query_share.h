#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// How many of clients' own queries run at once on a database: a few per operator, and where the
// queries share the database's sessions with every other call (SQLite), never so many that no
// session is left for the other calls and the logins. An operator's query beyond his share waits
// in his own queue, behind his own queries only, and is refused with a clear message when its
// turn has not come within the wait. Held by the server process. Thread-safe.
namespace orvex::server {

struct ClientQueryShareBounds {
    std::size_t perOperator = 4;
    std::size_t total = 32;
    std::chrono::milliseconds wait{10'000};
};

class ClientQueryShare {
public:
    // A query's place; given back when it goes. Movable, not copyable.
    class Place {
    public:
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        Place(const Place&) = delete;
        ~Place();

    private:
        friend class ClientQueryShare;
        Place(ClientQueryShare* share, std::string database, std::int32_t opr)
            : share_(share), database_(std::move(database)), opr_(opr) {}
        ClientQueryShare* share_;
        std::string database_;
        std::int32_t opr_;
    };

    // A place for a query of the operator on the database (named by its connection string),
    // waiting for one up to the bounds' wait. Throws BusinessError naming the bound that was full.
    Place enter(const std::string& database, std::int32_t opr, const ClientQueryShareBounds& bounds);
    // A place when one is free now, without waiting.
    std::optional<Place> tryEnter(const std::string& database, std::int32_t opr, const ClientQueryShareBounds& bounds);

    static ClientQueryShare& instance();

private:
    struct Database {
        std::size_t running = 0;
        std::map<std::int32_t, std::size_t> byOperator;
    };
    void leave(const std::string& database, std::int32_t opr);
    // Takes a place when the bounds leave one; with mutex_ held.
    bool take(const std::string& database, std::int32_t opr, const ClientQueryShareBounds& bounds);

    std::mutex mutex_;
    std::condition_variable left_;                // a query gave its place back; with mutex_
    std::map<std::string, Database> databases_;   // Guarded by mutex_
};

}  // namespace orvex::server
