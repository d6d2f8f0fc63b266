/*
 * Counts the client queries running on each database, in total and per operator, all under one
 * mutex. Both enter and tryEnter go through take, which checks the operator's bound and then the
 * database total before counting a query. A caller that gets a place holds a Place, and its
 * destructor calls leave to give the count back. leave then wakes every waiter, and each one
 * retries take. enter waits on left_ for up to the bounds' wait, then throws naming whichever
 * bound was still full.
 */
#include "server/frame/client_query_share.h"

#include <utility>

#include "platform/ado/call_waits.h"
#include "server/frame/server_error.h"

namespace orvex::server {

ClientQueryShare::Place ClientQueryShare::enter(const std::string& database, std::int32_t opr,
                                                const ClientQueryShareBounds& bounds) {
    std::unique_lock lock(mutex_);
    if (take(database, opr, bounds)) return Place(this, database, opr);
    const ado::CallWait wait(bounds.wait);
    for (;;) {
        // Any wake, spurious or not, retries take. Even after a timeout, one last take runs before
        // the throw, so a place freed at the deadline is still taken.
        const bool timedOut = left_.wait_until(lock, wait.until()) == std::cv_status::timeout;
        if (take(database, opr, bounds)) return Place(this, database, opr);
        if (!timedOut) continue;
        const Database& now = databases_[database];
        const auto mine = now.byOperator.find(opr);
        const std::size_t running = mine == now.byOperator.end() ? 0 : mine->second;
        // The operator's bound is tested first. With perOperator 4 and four of his own queries
        // running, the message blames his queries even when the total is full as well.
        if (running >= bounds.perOperator)
            throw BusinessError("查询过多：您已有 " + std::to_string(running) + " 个查询正在运行，本次调用等待了 " +
                                wait.waitedSeconds() + " 秒后仍未轮到，请等它们结束后再试");
        throw BusinessError("查询过多：服务器上同时运行的查询已达 " + std::to_string(bounds.total) +
                            " 个，本次调用等待了 " + wait.waitedSeconds() + " 秒后仍未轮到，请稍后再试");
    }
}

std::optional<ClientQueryShare::Place> ClientQueryShare::tryEnter(const std::string& database, std::int32_t opr,
                                                                  const ClientQueryShareBounds& bounds) {
    std::lock_guard lock(mutex_);
    if (!take(database, opr, bounds)) return std::nullopt;
    return Place(this, database, opr);
}

bool ClientQueryShare::take(const std::string& database, std::int32_t opr, const ClientQueryShareBounds& bounds) {
    Database& counts = databases_[database];
    std::size_t& own = counts.byOperator[opr];
    if (own >= bounds.perOperator || counts.running >= bounds.total) {
        // byOperator[opr] inserted a zero entry for an operator with nothing running. Erasing it
        // keeps the map to operators that hold places.
        if (own == 0) counts.byOperator.erase(opr);
        return false;
    }
    ++own;
    ++counts.running;
    return true;
}

void ClientQueryShare::leave(const std::string& database, std::int32_t opr) {
    {
        std::lock_guard lock(mutex_);
        Database& counts = databases_[database];
        --counts.running;
        auto own = counts.byOperator.find(opr);
        if (own != counts.byOperator.end() && --own->second == 0) counts.byOperator.erase(own);
    }
    // Notified after the lock is released. All waiters wake, because the freed place may be the
    // one any of their bounds was waiting for.
    left_.notify_all();
}

// The moved-from Place is left with a null share_, so only the destination gives the place back.
ClientQueryShare::Place::Place(Place&& other) noexcept
    : share_(std::exchange(other.share_, nullptr)), database_(std::move(other.database_)), opr_(other.opr_) {}

ClientQueryShare::Place::~Place() {
    if (share_) share_->leave(database_, opr_);
}

ClientQueryShare& ClientQueryShare::instance() {
    // A function-local static, so the whole process shares one set of counts.
    static ClientQueryShare share;
    return share;
}

}  // namespace orvex::server
