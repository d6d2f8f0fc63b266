#include "server/frame/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "server/frame/server_error.h"

namespace orvex::server {

namespace {

// How long a session looked up in the database is answered from memory, and how old its last
// use may grow before it is written again (a minute, or half a shorter idle limit): the idle
// limit is counted to within that.
constexpr auto kRecheck = std::chrono::seconds(5);
constexpr std::int64_t kTouchSeconds = 60;
constexpr std::size_t kMaxRemembered = 10000;

struct KnownSession {
    CallSession session;
    std::int64_t lastUsed = 0;
    std::chrono::steady_clock::time_point checked;
};

std::mutex cacheMutex;
std::unordered_map<std::string, KnownSession> cache;  // by connection string and token; Guarded by cacheMutex
// Grows whenever sessions are ended: a check that read the database before then does not
// remember what it read. Guarded by cacheMutex.
std::uint64_t endings = 0;

thread_local const CallSession* current = nullptr;
// Operators (by connection string) whose sessions this thread's call ended: forgotten again once
// the call is over and its transaction committed.
thread_local std::vector<std::pair<std::string, std::int32_t>> endedByThisCall;

void forgetSessionsOf(const std::string& connectionString, std::int32_t opr) {
    const std::string prefix = connectionString + '\n';
    std::lock_guard lock(cacheMutex);
    ++endings;
    std::erase_if(cache, [&](const auto& entry) {
        return entry.second.session.opr == opr && entry.first.compare(0, prefix.size(), prefix) == 0;
    });
}

void initialiseSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw BusinessError("The cryptography library cannot be initialised.");
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

std::string tokenHash(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hex(digest, sizeof digest);
}

}  // namespace

std::int64_t clockSeconds() {
    // Days since 1899-12-30, of which 25569 lie before 1970.
    return static_cast<std::int64_t>(std::llround((orvex::clock::now().days - 25569.0) * 86400.0));
}

std::string createSession(ado::Connection& connection, std::int32_t opr, std::int64_t idleLimitSeconds) {
    initialiseSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const std::string token = hex(bytes, sizeof bytes);
    const std::int64_t now = clockSeconds();
    connection.execute("delete from sm_session where opr=:H_opr and last_used < :H_expired",
                       {{"H_opr", Variant(opr)}, {"H_expired", Variant(now - idleLimitSeconds)}});
    connection.execute(
        "insert into sm_session(token_hash,opr,created,last_used) values(:H_token_hash,:H_opr,:H_created,:H_last_used)",
        {{"H_token_hash", Variant(tokenHash(token))},
         {"H_opr", Variant(opr)},
         {"H_created", Variant(now)},
         {"H_last_used", Variant(now)}});
    return token;
}

CallSession requireSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds) {
    const Variant named = global.GetParam("Session");
    const std::string token = named.isText() ? named.text() : "";
    if (token.size() != 64) throw BusinessError(kSessionRefused);
    initialiseSodium();
    // Remembered by the token itself, which stays in this process's memory as it does in the
    // client's; only the hash goes to the database.
    const std::string key = connection.connectionString() + '\n' + token;
    const auto steadyNow = std::chrono::steady_clock::now();
    const std::int64_t now = clockSeconds();

    KnownSession known;
    bool fresh = false;
    std::uint64_t endingsBefore = 0;
    {
        std::lock_guard lock(cacheMutex);
        endingsBefore = endings;
        if (auto found = cache.find(key); found != cache.end() && steadyNow - found->second.checked < kRecheck) {
            known = found->second;
            fresh = true;
        }
    }
    if (!fresh) {
        auto rows = connection.query(
            "select sm_session.opr,sm_session.last_used,sm_opr.oprtype from sm_session inner join sm_opr on "
            "sm_opr.rid=sm_session.opr where sm_session.token_hash=:H_token_hash",
            {{"H_token_hash", Variant(tokenHash(token))}});
        if (rows->recordCount() != 1) {
            std::lock_guard lock(cacheMutex);
            cache.erase(key);
            throw BusinessError(kSessionRefused);
        }
        known.session.opr = rows->value("opr").toInt32();
        known.session.oprtype = rows->value("oprtype").isNull() ? "" : rows->value("oprtype").toText();
        known.lastUsed = rows->value("last_used").toInt64();
        known.session.tokenHash = tokenHash(token);
    }
    if (now - known.lastUsed > idleLimitSeconds) {
        std::lock_guard lock(cacheMutex);
        cache.erase(key);
        throw BusinessError(kSessionRefused);
    }
    if (now - known.lastUsed >= std::min(kTouchSeconds, idleLimitSeconds / 2)) {
        connection.execute("update sm_session set last_used=:H_last_used where token_hash=:H_token_hash",
                           {{"H_last_used", Variant(now)}, {"H_token_hash", Variant(tokenHash(token))}});
        known.lastUsed = now;
    }
    if (!fresh) known.checked = steadyNow;
    {
        std::lock_guard lock(cacheMutex);
        // A long-running host sees many sessions come and go: entries too old to answer from
        // are dropped before the memory grows.
        if (cache.size() >= kMaxRemembered) {
            std::erase_if(cache, [&](const auto& entry) { return steadyNow - entry.second.checked >= kRecheck; });
        }
        // Sessions ended since this check began are not brought back by it.
        if (endings == endingsBefore) cache[key] = known;
    }
    return known.session;
}

const CallSession& currentSession() {
    if (current == nullptr) throw BusinessError(kSessionRefused);
    return *current;
}

void endOtherSessions(ado::Connection& connection, std::int32_t opr) {
    const std::string keep = current != nullptr && current->opr == opr ? current->tokenHash : "";
    connection.execute("delete from sm_session where opr=:H_opr and token_hash<>:H_token_hash",
                       {{"H_opr", Variant(opr)}, {"H_token_hash", Variant(keep)}});
    forgetSessionsOf(connection.connectionString(), opr);
    endedByThisCall.emplace_back(connection.connectionString(), opr);
}

SessionScope::SessionScope(const CallSession& session) : previous_(current), outermost_(current == nullptr) {
    current = &session;
}

SessionScope::~SessionScope() {
    current = previous_;
    if (!outermost_) return;
    // The call's transaction is over: a check that read the ended sessions before it committed
    // may have remembered them since.
    for (const auto& [connectionString, opr] : std::exchange(endedByThisCall, {})) forgetSessionsOf(connectionString, opr);
}

void requireSuperUser() {
    if (!currentSession().superUser()) throw BusinessError(kSuperUserOnly);
}

void forgetCachedSessions() {
    std::lock_guard lock(cacheMutex);
    cache.clear();
}

}  // namespace orvex::server
