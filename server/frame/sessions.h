#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ado/connection.h"
#include "shared/ovparameters.h"
#include "shared/session_refused.h"

// Sessions of signed-in operators. A login makes a session with a random 256-bit token that only
// the client keeps (under "Session" in its global bag); the database keeps the token's hash, the
// operator and the times. Every other call names its session, and the operator of a call is the
// session's, never what else the bag says. A session that was not used for the idle limit is
// over. Thread-safe.
namespace orvex::server {

inline constexpr const char* kSessionRefused = orvex::kSessionRefusedText;
inline constexpr const char* kSuperUserOnly = "只有系统超级用户才能执行此操作";
inline constexpr const char* kSuperUserType = "超户";

// The operator a call runs for.
struct CallSession {
    std::int32_t opr = 0;
    std::string oprtype;
    std::string tokenHash;  // of the session's token; empty outside a session
    bool superUser() const { return oprtype == kSuperUserType; }
};

// Makes a session for the operator on the connection and returns its token (64 hexadecimal
// characters). The operator's sessions that are over are removed at the same time.
std::string createSession(ado::Connection& connection, std::int32_t opr, std::int64_t idleLimitSeconds);

// The live session the global bag names, looked up on the call's connection. Throws BusinessError(kSessionRefused) when the bag names no
// session, an unknown or finished one, or one whose operator is gone.
CallSession requireSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds);

// The same check without the write: tells in touchDue whether the session's last use is old
// enough to be written again, which the caller then does with touchSession() once it reads no
// more in the snapshot the check read in (a write cannot commit over a snapshot made old).
CallSession checkSession(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds,
                         bool& touchDue);
// The same check, sent ahead of the connection's next statement (ado::Connection::leadWith): on
// PostgreSQL in that statement's round trip, failing inside the database when the bag names no
// live session, so the statement is not run then. session and touchDue are filled in when the
// check is confirmed; until then the caller must not read them (the connection's confirmLead()
// runs the check alone). A bag without a session token is refused at once.
//
// Where the database counts the committed changes that could end a session (PostgreSQL made or
// upgraded by this version: public.sm_session_epoch and its triggers), the process keeps each
// session a check on the reader's connection confirmed, with the count read in the confirming
// snapshot, and the check it sends there ahead of a client's query is gated by that count: while
// the query's own snapshot reads the same count and the session's last use is too recent to be
// written again, the session is given from what was kept and the database runs no lookup of it;
// otherwise the lookup runs in the same statement, as before. So a session ended through any
// server process is refused by every server process from the commit on, with no time to wait
// out: the count moves in the same commit as the change.
void leadWithSessionCheck(const TOvParameters& global, ado::Connection& connection, std::int64_t idleLimitSeconds,
                          CallSession& session, bool& touchDue);
// A client's query runs as the database's reader, on a connection of its own. Where the database
// lets the reader run the session check (a function its schema makes), the check pending on a
// read call's own connection goes ahead of the query on the reader's connection instead, in the
// query's one round trip. The query's share needs the session's operator before it runs: it is
// the one an earlier confirmed check of the same session found, as a session's operator never
// changes.
//
// The operator of the session whose check is pending on the call's own connection, when a
// confirmed check of that session gave it and the reader's database is not known to lack its
// check; otherwise nullopt, and the check stays where it is.
std::optional<std::int32_t> knownSessionOperator(const ado::Connection& own, const std::string& readerConnectionString);
// Keeps the confirmed session's operator for knownSessionOperator, by the token's hash (never the
// token), for a few thousand sessions, the longest kept dropped first.
void rememberSessionOperator(const CallSession& session);
// Moves the check pending on the call's own connection ahead of the reader's next client query;
// the current session is confirmed there until takeBackReaderCheck(), which must follow the query.
void leadReaderWithSessionCheck(ado::Connection& own, ado::Connection& reader);
// How the check moved to the reader fared in the query.
enum class ReaderCheck {
    Held,         // the query's answer stands
    Unavailable,  // the database could not run it: neither it nor the query ran
    NotJudged,    // it was not answered (the query failed before it was sent, or the connection)
};
// After that query: throws the refusal when the check was refused; unless it held, the check goes
// back to the call's own connection, to be confirmed there before the query's failure is given.
// A database that could not run it is not asked to again for a while.
ReaderCheck takeBackReaderCheck(ado::Connection& reader, ado::Connection& own, const std::string& readerConnectionString);

// Writes now as the session's last use (and keeps it with the session's confirmation).
void touchSession(ado::Connection& connection, const CallSession& session);

// Ends every session of the operator on the connection but the current call's own (when it is
// the operator's), as a password change must: inside the caller's transaction. Every server
// process on the database refuses them from the commit on: no check answers from memory once
// the database has changed.
void endOtherSessions(ado::Connection& connection, std::int32_t opr);

// Ends the call's own session on the connection: its token is refused from the commit on, by
// every server process on the database.
void endSession(ado::Connection& connection, const CallSession& session);

// The session of the call this thread runs; throws BusinessError(kSessionRefused) outside a call.
const CallSession& currentSession();

// Makes a session the current one of this thread for its lifetime. With confirmedOn, the session
// is the one a check pending on that connection fills in: currentSession() confirms it first.
class SessionScope {
public:
    explicit SessionScope(const CallSession& session, ado::Connection* confirmedOn = nullptr);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

private:
    const CallSession* previous_;
    ado::Connection* previousConfirmedOn_;
};

// Throws BusinessError(kSuperUserOnly) unless the current call's operator is a super user.
void requireSuperUser();

// Seconds since 1970 by the server's clock.
std::int64_t clockSeconds();

}  // namespace orvex::server
