#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"

namespace orvex::ado {

// An ADO-style connection string: "key=value" fields separated by ";". Keys compare without
// regard to case; a value may be quoted with " or ' (the quote doubled inside to stand for
// itself), which lets it hold ";", "=" or blanks at its ends. A value type.
class ORVEX_EXPORT ConnectionString {
public:
    ConnectionString() = default;
    // Throws AdoError for an unterminated quote or a field without "=".
    static ConnectionString parse(std::string_view text);

    // The value of the key, or "" when absent.
    std::string value(std::string_view key) const;
    bool contains(std::string_view key) const;
    // The user and the password, under either of their keys ("User ID" or "UID", "Password" or
    // "Pwd"); "" when absent. With integrated security and no user named, the user is the
    // current system user.
    std::string user() const;
    // True when "Integrated Security" is "SSPI", "true" or "yes" (any case): the database server
    // of this machine is reached through its local socket as the current system user, whose
    // system login is the proof (peer authentication), and no password is sent.
    bool integratedSecurity() const;
    std::string password() const;
    // Replaces the value of the key in place, or appends the field.
    void setValue(std::string_view key, std::string_view value);
    void remove(std::string_view key);

    // The fields in their order, each value quoted where it has to be.
    std::string toString() const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// How a PostgreSQL connection string reaches its server: "Data Source" (or "Server") as
// "host[:port]"; without one, this machine's server: its local socket folder for integrated
// security, "localhost" otherwise. A port left out is libpq's (PGPORT, else 5432). Database from
// "Initial Catalog" (or "Database"). "Persist Security Info" is accepted and means nothing here.
struct PostgresLogin {
    std::string host;
    std::string port;  // "" when not given
    std::string database;
    std::string user;  // "" lets libpq choose
    std::string password;  // "" for integrated security
};
ORVEX_EXPORT PostgresLogin postgresLogin(const ConnectionString& connectionString);

// The folder of this machine's PostgreSQL socket: PGHOST when it names a folder, else the
// Debian default "/var/run/postgresql".
ORVEX_EXPORT std::string localPostgresSocketFolder();
// The name of the user this process runs as; "" when the system cannot tell.
ORVEX_EXPORT std::string currentSystemUser();

// The value as a connection string must hold it: unchanged when plain, quoted when it has ";",
// quotes, or blanks at its ends, so no typed text can add a field of its own.
ORVEX_EXPORT std::string connectionValue(std::string_view value);

// A PostgreSQL session whose connection string holds this key (milliseconds, the time its caller
// allows a statement) is held to that time by the server itself, for every statement
// (statement_timeout and lock_timeout, a second later so that the caller's own cancel, which says
// why, comes first while the caller lives): a statement whose caller died ends all the same.
inline constexpr const char* kStatementTimeoutKey = "Statement Timeout";

// A PostgreSQL session whose connection string holds this key (milliseconds) waits no longer for
// a lock than that, in every statement (lock_timeout): a statement that meets data another session
// keeps locked fails with the busy message (kDatabaseLocked) instead of waiting for it.
inline constexpr const char* kLockTimeoutKey = "Lock Timeout";

// The server's own connection string with its lock waits bounded by `wait` (see kLockTimeoutKey)
// on PostgreSQL; any other database's unchanged.
ORVEX_EXPORT std::string withLockWait(std::string_view connectionString, std::chrono::milliseconds wait);

// The connection string for clients' own queries: on PostgreSQL the same database as the role
// "<user>_reader", which may read every table but sm_session and sm_opr.passwd, logged in
// through one of its seats (see ReaderSeats), each statement held by the server to
// statementTimeout (none when zero); any other database is unchanged. The seats' password is
// the user's.
ORVEX_EXPORT std::string clientReaderConnectionString(std::string_view connectionString,
                                                      std::chrono::milliseconds statementTimeout = {});
ORVEX_EXPORT std::string clientReaderName(std::string_view user);

// The connection string for the super user's own commands: on PostgreSQL the same database as
// the login role "<user>_admin", which owns nothing and holds only data rights on the system's
// tables (none on sm_session, none on sm_opr.passwd), with the user's password; any other
// database is unchanged.
ORVEX_EXPORT std::string clientAdminConnectionString(std::string_view connectionString);
ORVEX_EXPORT std::string clientAdminName(std::string_view user);

// True for the keys that hold a password ("Password", "Pwd", any case).
ORVEX_EXPORT bool isPasswordKey(std::string_view key);

// The connection string with its password fields masked as "***", for logs and traces.
// A text that does not parse is masked whole.
ORVEX_EXPORT std::string maskPassword(std::string_view connectionString);

}  // namespace orvex::ado
