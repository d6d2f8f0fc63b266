#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ado/client_query.h"
#include "server/frame/client_query_share.h"
#include "server/frame/login_throttle.h"

#include "shared/ovparameters.h"

namespace orvex::server {

// The database a call may open. A server opens only the database of its own settings: the
// global bag's "DBconnStr" must be the connection string of the product ("Product") in this
// server's settings tree, without its password; the server joins its own password back in.
// Returns that full connection string; throws ado::AdoError (a connection failure) when the
// bag names no database or another one. The settings are cached; a change of them takes effect
// within a second. Thread-safe.
std::string serverConnectionString(const TOvParameters& global);

// How long a session may go unused before it is over, unless the product's Console\ value
// "SessionIdleSeconds" (a DWORD) says otherwise.
inline constexpr std::int64_t kDefaultSessionIdleSeconds = 12 * 3600;

// Bounds of the database's sessions and of clients' own queries, unless the product's DWORD
// values under Console\ say otherwise (0 or absent: the default): "DatabaseSessions" sessions
// open at once per role (PostgreSQL allows 100 by default, some reserved), "DatabaseWaitSeconds"
// a caller waits for one, "QueryTimeoutSeconds", "QueryMaxRows", "QueryMaxMegabytes" and "QueryTempMegabytes"
// (SQLite's temporary files) for a client's query, "QueriesPerOperator" clients' queries of one operator running at once.
inline constexpr std::uint32_t kDefaultDatabaseSessions = 32;
inline constexpr std::uint32_t kDefaultDatabaseWaitSeconds = 10;
inline constexpr std::uint32_t kDefaultQueriesPerOperator = 4;

// How failed logins slow down the next attempts on their name: "LoginFreeFailures",
// "LoginDelayMilliseconds" (the first delay, doubling with each further failure),
// "LoginMaxDelaySeconds" and "LoginForgetSeconds", DWORDs under Console\ (see LoginThrottleSettings
// for the defaults).
struct ServerDatabase {
    std::string connectionString;  // with the password
    std::string readerConnectionString;  // for clients' own queries
    std::string adminConnectionString;   // for the super user's own commands
    std::int64_t sessionIdleSeconds = kDefaultSessionIdleSeconds;
    // How long one wait of a call for a session or a lock may last (DatabaseWaitSeconds).
    std::chrono::milliseconds wait{std::chrono::seconds(kDefaultDatabaseWaitSeconds)};
    ado::ClientQueryBounds clientQueryBounds;
    ClientQueryShareBounds clientQueryShare;
    LoginThrottleSettings loginThrottle;
};

// The same check, with the server's settings for the database's sessions.
ServerDatabase serverDatabase(const TOvParameters& global);
// The same, without a copy: what every call asks for first.
std::shared_ptr<const ServerDatabase> sharedServerDatabase(const TOvParameters& global);

}  // namespace orvex::server
