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
// fails inside the database when the token names no session used within the idle limit, so the
// statement after it is never run: through the schema's refusal, whose error says so (in the
// database's log too), called only for a count of 0.
constexpr const char* kLeadingCheck =
    "select min(sm_session.opr),min(sm_session.last_used),min(sm_opr.oprtype),case when count(*)=0 then "
    "public.sm_session_refused() else 1 end from sm_session inner join sm_opr on sm_opr.rid=sm_session.opr where "
    "sm_session.token_hash=:H_token_hash and sm_session.last_used>=:H_oldest";
// The same on a database made before the refusal was: a division by the count of live sessions
// (which no plan can fold) fails instead.
constexpr const char* kDividingLeadingCheck =
    "select min(sm_session.opr),min(sm_session.last_used),min(sm_opr.oprtype),1/count(*) from sm_session inner join "
    "sm_opr on sm_opr.rid=sm_session.opr where sm_session.token_hash=:H_token_hash and "
    "sm_session.last_used>=:H_oldest";
// How the database refuses a check: either way above (the reader's check, the schema's function,
// may be of either age as well). The first is the code the schema's public.sm_session_refused()
// raises (schema::kSessionRefusedState, named again here: the schema builds on the frame).
const std::vector<std::string> kRefusalStates{"OV401", "22012"};

// The check sent ahead on the call's own connection.
const char* leadingCheckText(bool refusalMade) { return refusalMade ? kLeadingCheck : kDividingLeadingCheck; }
bool isLeadingCheck(const std::string& sql) { return sql == kLeadingCheck || sql == kDividingLeadingCheck; }

// A count of session endings no database holds: nothing confirmed is kept.
constexpr std::int64_t kNoCount = -1;

// The same check as the reader may run it: the schema's function, named with its schema.
constexpr const char* kReaderCheck =
    "select opr,last_used,oprtype,live from public.sm_session_check(:H_token_hash,:H_oldest)";
// The reader's check gated by the database's count of session endings (public.sm_session_epoch,
// which its triggers move at the commit of every change that could end a session): it always
// answers one row with the count it read in the statement's snapshot, and runs the function above
// only when that count is not :H_epoch, the count read with a confirmation this process keeps
// (kNoCount: none). So a session this process confirmed is confirmed again by the query's own
// snapshot at the cost of reading one row, and the function runs, and can fail, only once a change
// has committed. The function is STABLE: it reads in the statement's snapshot, the one the count
// was read in. (The call's own connection keeps the plain lookup above: two index look-ups cost
// less than the gate, while the function's call costs several times more.)
constexpr const char* kCountedReaderCheck =
    "select c.opr,c.last_used,c.oprtype,c.live,e.epoch from (select coalesce(max(epoch),-2) as epoch from "
    "sm_session_epoch) e left join lateral (select opr,last_used,oprtype,live from "
    "public.sm_session_check(:H_token_hash,:H_oldest) where e.epoch<>:H_epoch offset 0) c on true";
// The function or the count is missing, or not the reader's to run: a database made before it was.
const std::vector<std::string> kReaderCheckUnavailable{"42883", "42501", "42P01"};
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

// Sessions a check confirmed on a PostgreSQL database that counts its session endings, each with
// the count read in the snapshot that confirmed it, by database and token hash, for a few
// thousand sessions (the longest kept dropped first); and whether each database counts them
// (asked again every few minutes, as an upgrade may make the count or a restore take it away).
// Thread-safe.
class ConfirmedSessions {
public:
    struct Confirmed {
        CallSession session;
        std::int64_t lastUsed = 0;
        std::int64_t count = kNoCount;
    };

    std::optional<Confirmed> find(const std::string& database, const std::string& hash) {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(database + '\n' + hash);
        if (found == sessions_.end()) return std::nullopt;
        return found->second;
    }
    void keep(const std::string& database, Confirmed confirmed) {
        std::string key = database + '\n' + confirmed.session.tokenHash;
        std::lock_guard lock(mutex_);
        if (!sessions_.insert_or_assign(key, std::move(confirmed)).second) return;
        kept_.push_back(std::move(key));
        if (kept_.size() <= kKnownSessions) return;
        sessions_.erase(kept_.front());
        kept_.pop_front();
    }
    void forget(const std::string& database, const std::string& hash) {
        std::lock_guard lock(mutex_);
        sessions_.erase(database + '\n' + hash);
    }
    // A use of the session written since it was confirmed: the count it was confirmed under
    // still holds, as a later use ends nothing.
    void touched(const std::string& database, const std::string& hash, std::int64_t lastUsed) {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(database + '\n' + hash);
        if (found != sessions_.end() && found->second.lastUsed < lastUsed) found->second.lastUsed = lastUsed;
    }

    // What the database holds of the session checks' helpers: asked on the connection when not
    // known lately.
    struct Helpers {
        bool counts = false;        // it counts its session endings
        bool refusalMade = false;   // it has the checks' refusal, public.sm_session_refused()
    };
    Helpers helpers(ado::Connection& connection) {
        const std::string& database = connection.connectionString();
        {
            std::lock_guard lock(mutex_);
            auto found = counted_.find(database);
            if (found != counted_.end() && std::chrono::steady_clock::now() - found->second.asked < kUnavailableFor)
                return found->second.helpers;
        }
        // The count and every trigger that moves it, enabled: without one of them a change could
        // commit uncounted.
        auto rows = connection.queryRaw(
            "select to_regclass('public.sm_session_epoch') is not null and (select count(*) from pg_catalog.pg_trigger "
            "where tgenabled <> 'D' and tgname in ('sm_session_ended','sm_session_aged','sm_session_emptied',"
            "'sm_opr_ended','sm_opr_changed','sm_opr_emptied') and tgrelid in (to_regclass('public.sm_session'), "
            "to_regclass('public.sm_opr'))) = 6 as counts, to_regprocedure('public.sm_session_refused()') is not null "
            "as refusal");
        Helpers found;
        if (rows->recordCount() == 1) {
            found.counts = rows->value(std::size_t{0}).toBool();
            found.refusalMade = rows->value(std::size_t{1}).toBool();
        }
        std::lock_guard lock(mutex_);
        counted_[database] = {found, std::chrono::steady_clock::now()};
        return found;
    }
    // The helpers as last asked, without asking: none when never asked.
    Helpers knownHelpers(const std::string& database) {
        std::lock_guard lock(mutex_);
        auto found = counted_.find(database);
        return found == counted_.end() ? Helpers{} : found->second.helpers;
    }
    void markCounts(const std::string& database, bool counts) {
        std::lock_guard lock(mutex_);
        Counted& counted = counted_[database];
        counted.helpers.counts = counts;
        counted.asked = std::chrono::steady_clock::now();
    }

    static ConfirmedSessions& instance() {
        static ConfirmedSessions* sessions = new ConfirmedSessions;  // used by calls until the process ends
        return *sessions;
    }

private:
    struct Counted {
        Helpers helpers;
        std::chrono::steady_clock::time_point asked;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Confirmed> sessions_;
    std::deque<std::string> kept_;  // in the order kept
    std::map<std::string, Counted> counted_;
};

// The count a check carries for the reader's gate; nullopt where the database keeps none.
std::optional<std::int64_t> carriedCount(const ado::LeadingCheck& check) {
    for (const auto& [name, value] : check.parameters)
        if (name == "H_epoch") return value.toInt64();
    return std::nullopt;
}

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
    check.parameters = {{"H_token_hash", Variant(hash)}, {"H_oldest", Variant(now - idleLimitSeconds)}};
    check.refusalStates = kRefusalStates;
    // On a database that counts its session endings, a confirmation is given again only while its
    // last use is too recent to be written again (so the idle limit is counted as the lookup would
    // count it) and the count it was read with is still the database's in the query's snapshot.
    // The count goes with the check (unused by the own connection's lookup) for the reader's gate.
    ConfirmedSessions& confirmed = ConfirmedSessions::instance();
    std::optional<ConfirmedSessions::Confirmed> known;
    const ConfirmedSessions::Helpers helpers = confirmed.helpers(connection);
    const bool counted = helpers.counts;
    if (counted) {
        known = confirmed.find(connection.connectionString(), hash);
        if (known && now - known->lastUsed >= std::min(kTouchSeconds, idleLimitSeconds / 2)) known.reset();
        check.parameters.emplace_back("H_epoch", Variant(known ? known->count : kNoCount));
    }
    check.sql = leadingCheckText(helpers.refusalMade);
    check.confirm = [&session, &touchDue, database = connection.connectionString(), hash = std::move(hash), known,
                     counted, now, idleLimitSeconds](const Recordset* rows) {
        ConfirmedSessions& confirmed = ConfirmedSessions::instance();
        // The reader's gate stayed shut: the count is the one the kept confirmation was read with.
        if (known && rows != nullptr && rows->recordCount() == 1 && rows->fieldCount() == 5 &&
            rows->value(0).isNull() && rows->value(4).toInt64() == known->count) {
            session = known->session;
            touchDue = false;
            ado::markCallerSignedIn();
            return;
        }
        try {
            session = liveSession(rows, hash, now, idleLimitSeconds, touchDue);
        } catch (...) {
            confirmed.forget(database, hash);
            throw;
        }
        ado::markCallerSignedIn();
        // Only the gated check reads the count with the session.
        if (counted && rows->fieldCount() == 5)
            confirmed.keep(database, {session, rows->value(1).toInt64(), rows->value(4).toInt64()});
    };
    connection.leadWith(std::move(check));
}

std::optional<std::int32_t> knownSessionOperator(const ado::Connection& own, const std::string& readerConnectionString) {
    const ado::LeadingCheck* check = own.pendingLead();
    if (check == nullptr || check->refused || !isLeadingCheck(check->sql)) return std::nullopt;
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
    check->sql = carriedCount(*check) ? kCountedReaderCheck : kReaderCheck;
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
    back->sql = leadingCheckText(ConfirmedSessions::instance().knownHelpers(own.connectionString()).refusalMade);
    back->unavailableStates.clear();
    back->unavailable = false;
    // The gate's count may be what the reader could not read: asked about anew later.
    if (unavailable && carriedCount(*back)) ConfirmedSessions::instance().markCounts(own.connectionString(), false);
    own.leadWith(std::move(*back));
    return unavailable ? ReaderCheck::Unavailable : ReaderCheck::NotJudged;
}

void touchSession(ado::Connection& connection, const CallSession& session) {
    const std::int64_t now = clockSeconds();
    connection.execute("update sm_session set last_used=:H_last_used where token_hash=:H_token_hash",
                       {{"H_last_used", Variant(now)}, {"H_token_hash", Variant(session.tokenHash)}});
    // Written outside a transaction of the caller's: committed now.
    if (!connection.inTransaction())
        ConfirmedSessions::instance().touched(connection.connectionString(), session.tokenHash, now);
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

void endSession(ado::Connection& connection, const CallSession& session) {
    connection.execute("delete from sm_session where token_hash=:H_token_hash",
                       {{"H_token_hash", Variant(session.tokenHash)}});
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
