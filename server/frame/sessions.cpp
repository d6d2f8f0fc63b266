#include "server/frame/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

#include "platform/ado/client_query.h"
#include "platform/clock.h"
#include "server/frame/server_error.h"

namespace orvex::server {

namespace {

// How old a session's last use may grow before it is written again (a minute, or half a shorter
// idle limit): the idle limit is counted to within that.
constexpr std::int64_t kTouchSeconds = 60;

thread_local const CallSession* current = nullptr;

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
    ado::markCallerSignedIn();
    return token;
}

CallSession requireSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds) {
    bool touchDue = false;
    CallSession session = checkSession(global, connection, idleLimitSeconds, touchDue);
    if (touchDue) touchSession(connection, session);
    return session;
}

CallSession checkSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds,
                         bool& touchDue) {
    const Variant named = global.GetParam("Session");
    const std::string token = named.isText() ? named.text() : "";
    if (token.size() != 64) throw BusinessError(kSessionRefused);
    initialiseSodium();
    // Asked of the database at every call, never answered from memory: a session ended through
    // another server process on the same database (a password change) is refused at once here.
    const std::string hash = tokenHash(token);
    auto rows = connection.query(
        "select sm_session.opr,sm_session.last_used,sm_opr.oprtype from sm_session inner join sm_opr on "
        "sm_opr.rid=sm_session.opr where sm_session.token_hash=:H_token_hash",
        {{"H_token_hash", Variant(hash)}});
    if (rows->recordCount() != 1) throw BusinessError(kSessionRefused);
    CallSession session;
    session.opr = rows->value(0).toInt32();
    const Variant& oprtype = rows->value(2);
    session.oprtype = oprtype.isNull() ? "" : oprtype.toText();
    session.tokenHash = hash;
    const std::int64_t lastUsed = rows->value(1).toInt64();
    const std::int64_t now = clockSeconds();
    if (now - lastUsed > idleLimitSeconds) throw BusinessError(kSessionRefused);
    touchDue = now - lastUsed >= std::min(kTouchSeconds, idleLimitSeconds / 2);
    return session;
}

void touchSession(ado::Connection& connection, const CallSession& session) {
    connection.execute("update sm_session set last_used=:H_last_used where token_hash=:H_token_hash",
                       {{"H_last_used", Variant(clockSeconds())}, {"H_token_hash", Variant(session.tokenHash)}});
}

const CallSession& currentSession() {
    if (current == nullptr) throw BusinessError(kSessionRefused);
    return *current;
}

void endOtherSessions(ado::Connection& connection, std::int32_t opr) {
    const std::string keep = current != nullptr && current->opr == opr ? current->tokenHash : "";
    connection.execute("delete from sm_session where opr=:H_opr and token_hash<>:H_token_hash",
                       {{"H_opr", Variant(opr)}, {"H_token_hash", Variant(keep)}});
}

SessionScope::SessionScope(const CallSession& session) : previous_(current) { current = &session; }

SessionScope::~SessionScope() { current = previous_; }

void requireSuperUser() {
    if (!currentSession().superUser()) throw BusinessError(kSuperUserOnly);
}

}  // namespace orvex::server
