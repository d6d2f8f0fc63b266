#include "server/frame/sessions.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ado/client_query.h"
#include "platform/clock.h"
#include "server/frame/server_error.h"

namespace orvex::server {

namespace {

// How old a session's last use may grow before it is written again (a minute, or half a shorter
// idle limit): the idle limit is counted to within that.
constexpr std::int64_t kTouchSeconds = 60;

thread_local const CallSession* current = nullptr;
// The connection whose pending check confirms the current session, if it is not confirmed yet.
thread_local ado::Connection* currentConfirmedOn = nullptr;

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

// Taken at every call: OpenSSL's SHA-256 uses the processor's SHA instructions where it has them,
// with the algorithm looked up once and a digest context kept by each thread.
std::string tokenHash(const std::string& token) {
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (sha256 == nullptr || context == nullptr || EVP_DigestInit_ex2(context.get(), sha256, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), token.data(), token.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        throw BusinessError("The cryptography library cannot be initialised.");
    return hex(digest, size);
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

namespace {

// The token's hash, for a bag that names a session at all.
std::string namedTokenHash(const TOvParameters& global) {
    const Variant named = global.GetParam("Session");
    const std::string token = named.isText() ? named.text() : "";
    if (token.size() != 64) throw BusinessError(kSessionRefused);
    initialiseSodium();
    return tokenHash(token);
}

// The session of a check's row (opr, last_used, oprtype), when it is live by the clock read
// before the check was sent.
CallSession liveSession(const Recordset* rows, std::string hash, std::int64_t now, std::int64_t idleLimitSeconds,
                        bool& touchDue) {
    if (rows == nullptr || rows->recordCount() != 1 || rows->value(0).isNull()) throw BusinessError(kSessionRefused);
    CallSession session;
    session.opr = rows->value(0).toInt32();
    const Variant& oprtype = rows->value(2);
    session.oprtype = oprtype.isNull() ? "" : oprtype.toText();
    session.tokenHash = std::move(hash);
    const std::int64_t lastUsed = rows->value(1).toInt64();
    if (now - lastUsed > idleLimitSeconds) throw BusinessError(kSessionRefused);
    touchDue = now - lastUsed >= std::min(kTouchSeconds, idleLimitSeconds / 2);
    return session;
}

// The check sent ahead of a read call's first statement: it answers as the check above does, and
// fails inside the database (a division by the count of live sessions, which no plan can fold)
// when the token names no session used within the idle limit, so the statement after it is
// never run.
constexpr const char* kLeadingCheck =
    "select min(sm_session.opr),min(sm_session.last_used),min(sm_opr.oprtype),1/count(*) from sm_session inner join "
    "sm_opr on sm_opr.rid=sm_session.opr where sm_session.token_hash=:H_token_hash and "
    "sm_session.last_used>=:H_oldest";
constexpr const char* kDivisionByZero = "22012";

// The same check as the reader may run it: the schema's function, named with its schema.
constexpr const char* kReaderCheck =
    "select opr,last_used,oprtype,live from public.sm_session_check(:H_token_hash,:H_oldest)";
// The function is missing, or not the reader's to run: a database made before it was.
const std::vector<std::string> kReaderCheckUnavailable{"42883", "42501"};
// How long a database found without it is not asked again (an upgrade may make it meanwhile).
constexpr std::chrono::minutes kUnavailableFor{5};
constexpr std::size_t kKnownSessions = 4096;

// The operators of confirmed sessions, by their tokens' hashes, and the databases whose reader
// cannot run the check. Thread-safe.
class ReaderChecks {
public:
    std::optional<std::int32_t> operatorOf(const std::string& hash) {
        std::lock_guard lock(mutex_);
        auto found = operators_.find(hash);
        if (found == operators_.end()) return std::nullopt;
        return found->second;
    }
    void keep(const std::string& hash, std::int32_t opr) {
        std::lock_guard lock(mutex_);
        if (!operators_.emplace(hash, opr).second) return;
        kept_.push_back(hash);
        if (kept_.size() <= kKnownSessions) return;
        operators_.erase(kept_.front());
        kept_.pop_front();
    }
    void forget(const std::string& hash) {
        std::lock_guard lock(mutex_);
        operators_.erase(hash);
    }
    bool unavailableOn(const std::string& database) {
        std::lock_guard lock(mutex_);
        auto found = unavailable_.find(database);
        if (found == unavailable_.end()) return false;
        if (std::chrono::steady_clock::now() - found->second < kUnavailableFor) return true;
        unavailable_.erase(found);
        return false;
    }
    void markUnavailable(const std::string& database) {
        std::lock_guard lock(mutex_);
        unavailable_[database] = std::chrono::steady_clock::now();
    }

    static ReaderChecks& instance() {
        static ReaderChecks checks;
        return checks;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::int32_t> operators_;
    std::deque<std::string> kept_;  // in the order kept (one forgotten and kept again stands twice)
    std::map<std::string, std::chrono::steady_clock::time_point> unavailable_;
};

// The token hash a pending check asks about.
std::string checkedHash(const ado::LeadingCheck& check) {
    for (const auto& [name, value] : check.parameters)
        if (name == "H_token_hash" && value.isText()) return value.text();
    return "";
}

}  // namespace

CallSession checkSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds,
                         bool& touchDue) {
    // Asked of the database at every call: a session ended through another server process on the
    // same database (a password change) is refused at once here. In a read call's snapshot on
    // SQLite the answer of an earlier call on the same session is given again only while the
    // database provably has not changed since; the idle limit is counted anew from it all the same.
    std::string hash = namedTokenHash(global);
    auto rows = connection.queryRemembered(
        "select sm_session.opr,sm_session.last_used,sm_opr.oprtype from sm_session inner join sm_opr on "
        "sm_opr.rid=sm_session.opr where sm_session.token_hash=:H_token_hash",
        {{"H_token_hash", Variant(hash)}});
    return liveSession(rows.get(), std::move(hash), clockSeconds(), idleLimitSeconds, touchDue);
}

void leadWithSessionCheck(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds,
                          CallSession& session, bool& touchDue) {
    std::string hash = namedTokenHash(global);
    const std::int64_t now = clockSeconds();
    ado::LeadingCheck check;
    check.sql = kLeadingCheck;
    check.parameters = {{"H_token_hash", Variant(hash)}, {"H_oldest", Variant(now - idleLimitSeconds)}};
    check.refusalState = kDivisionByZero;
    check.confirm = [&session, &touchDue, hash = std::move(hash), now, idleLimitSeconds](const Recordset* rows) {
        session = liveSession(rows, hash, now, idleLimitSeconds, touchDue);
        ado::markCallerSignedIn();
    };
    connection.leadWith(std::move(check));
}

std::optional<std::int32_t> knownSessionOperator(const ado::Connection& own, const std::string& readerConnectionString) {
    const ado::LeadingCheck* check = own.pendingLead();
    if (check == nullptr || check->refused || check->sql != kLeadingCheck) return std::nullopt;
    ReaderChecks& checks = ReaderChecks::instance();
    if (checks.unavailableOn(readerConnectionString)) return std::nullopt;
    return checks.operatorOf(checkedHash(*check));
}

void rememberSessionOperator(const CallSession& session) {
    if (!session.tokenHash.empty()) ReaderChecks::instance().keep(session.tokenHash, session.opr);
}

void leadReaderWithSessionCheck(ado::Connection& own, ado::Connection& reader) {
    std::unique_ptr<ado::LeadingCheck> check = own.takeLead();
    if (check == nullptr) return;
    check->sql = kReaderCheck;
    check->unavailableStates = kReaderCheckUnavailable;
    reader.leadWith(std::move(*check));
    // The current session is confirmed where its check now waits.
    if (currentConfirmedOn == &own) currentConfirmedOn = &reader;
}

ReaderCheck takeBackReaderCheck(ado::Connection& reader, ado::Connection& own, const std::string& readerConnectionString) {
    if (currentConfirmedOn == &reader) currentConfirmedOn = &own;
    const ado::LeadingCheck* check = reader.pendingLead();
    if (check == nullptr) return ReaderCheck::Held;
    if (check->refused) {
        ReaderChecks::instance().forget(checkedHash(*check));
        reader.confirmLead();  // gives the refusal again
        throw BusinessError(kSessionRefused);
    }
    const bool unavailable = check->unavailable;
    if (unavailable) ReaderChecks::instance().markUnavailable(readerConnectionString);
    std::unique_ptr<ado::LeadingCheck> back = reader.takeLead();
    back->sql = kLeadingCheck;
    back->unavailableStates.clear();
    back->unavailable = false;
    own.leadWith(std::move(*back));
    return unavailable ? ReaderCheck::Unavailable : ReaderCheck::NotJudged;
}

void touchSession(ado::Connection& connection, const CallSession& session) {
    connection.execute("update sm_session set last_used=:H_last_used where token_hash=:H_token_hash",
                       {{"H_last_used", Variant(clockSeconds())}, {"H_token_hash", Variant(session.tokenHash)}});
}

const CallSession& currentSession() {
    if (current == nullptr) throw BusinessError(kSessionRefused);
    if (currentConfirmedOn != nullptr) currentConfirmedOn->confirmLead();
    return *current;
}

void endOtherSessions(ado::Connection& connection, std::int32_t opr) {
    const CallSession* session = current != nullptr ? &currentSession() : nullptr;
    const std::string keep = session != nullptr && session->opr == opr ? session->tokenHash : "";
    connection.execute("delete from sm_session where opr=:H_opr and token_hash<>:H_token_hash",
                       {{"H_opr", Variant(opr)}, {"H_token_hash", Variant(keep)}});
}

SessionScope::SessionScope(const CallSession& session, ado::Connection* confirmedOn)
    : previous_(current), previousConfirmedOn_(currentConfirmedOn) {
    current = &session;
    currentConfirmedOn = confirmedOn;
}

SessionScope::~SessionScope() {
    current = previous_;
    currentConfirmedOn = previousConfirmedOn_;
}

void requireSuperUser() {
    if (!currentSession().superUser()) throw BusinessError(kSuperUserOnly);
}

}  // namespace orvex::server
