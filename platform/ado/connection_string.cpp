/*
 * Parses and writes ADO-style "key=value;..." connection strings, and builds from them the
 * PostgreSQL login fields and the derived strings for client roles, lock waits and masked logging.
 * parse reads fields left to right into an ordered list whose keys match case-insensitively.
 * toString writes the fields back in that order and quotes only the values that parse would
 * otherwise misread. The derived-string helpers parse the input, change fields with setValue and
 * write it again with toString; for a provider other than PostgreSQL they return the input as
 * given.
 */
#include "platform/ado/connection_string.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ado/ado_error.h"
#include "platform/ado/reader_seats.h"
#include "platform/codepage.h"
#include "platform/net.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
using codepage::gbkLength;
namespace {

// The blanks the parser drops around keys and unquoted values.
bool isTrimmed(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed, not line breaks.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// True when parse would not read the value back as it stands: blanks it would trim, a quote it
// would take for the start of a quoted value, or a ";" that would end it.
bool needsQuotes(std::string_view value) {
    // An empty value is written bare: "Key=" parses back to an empty value.
    if (value.empty()) return false;
    // A quote later in the value is harmless, since parse takes a quote as an opening only at the
    // value's start.
    if (isTrimmed(value.front()) || isTrimmed(value.back()) || value.front() == '"' || value.front() == '\'') return true;
    return value.find(';') != std::string_view::npos;
}

std::string quoted(std::string_view value) {
    // Double quotes unless the value holds one; the chosen quote is doubled inside, e.g. a"b'c
    // becomes 'a"b''c'.
    char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    std::string out(1, quote);
    for (char c : value) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

}  // namespace

ConnectionString ConnectionString::parse(std::string_view text) {
    ConnectionString result;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t eq = text.find('=', i);
        std::size_t semi = text.find(';', i);
        // A segment with no "=" before the next ";" is skipped when blank (as from ";;" or a
        // trailing ";") and rejected otherwise.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            std::string_view rest = trimmed(text.substr(i, semi == std::string_view::npos ? text.npos : semi - i));
            if (!rest.empty()) throw AdoError("The connection string is not valid: \"" +
                                              std::string(rest) + "\" has no \"=\"");
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        // An empty key is still parsed past, so its value is consumed, but it is not stored (see
        // below).
        std::string key(trimmed(text.substr(i, eq - i)));
        std::size_t j = eq + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        std::string value;
        // Inside quotes a doubled quote stands for one (e.g. 'it''s' gives it's), and ";" and "="
        // are kept as text.
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
            char quote = text[j++];
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == quote) {
                    if (j + 1 < text.size() && text[j + 1] == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text[j++];
            }
            if (!closed) throw AdoError("The connection string is not valid: "
                                        "unterminated quote in the value of \"" + key + "\"");
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            // After the closing quote only blanks may come before the ";" or the end of the text.
            if (j < text.size() && text[j] != ';')
                throw AdoError("The connection string is not valid: "
                               "text after the quoted value of \"" + key + "\"");
        } else {
            // An unquoted value runs to the next ";", so "=" and quotes inside it are kept, e.g.
            // "Pwd=a=b" gives a=b.
            std::size_t end = text.find(';', j);
            value = std::string(trimmed(text.substr(j, end == std::string_view::npos ? text.npos : end - j)));
            j = end == std::string_view::npos ? text.size() : end;
        }
        // setValue overwrites a repeated key in its first position, so the last occurrence's value
        // wins.
        if (!key.empty()) result.setValue(key, value);
        // Steps past the ";" that ended the field.
        i = j < text.size() ? j + 1 : j;
    }
    return result;
}

std::string ConnectionString::value(std::string_view key) const {
    // A missing key and an empty value both give "".
    for (const auto& [k, v] : fields_)
        if (equalsIgnoreCase(k, key)) return v;
    return {};
}

std::string ConnectionString::user() const {
    std::string user = value("User ID");
    if (user.empty()) user = value("UID");
    // With integrated security and no user given, the effective operating-system user is taken.
    if (user.empty() && integratedSecurity()) user = currentSystemUser();
    return user;
}

bool ConnectionString::integratedSecurity() const {
    const std::string setting = value("Integrated Security");
    return equalsIgnoreCase(setting, "SSPI") || equalsIgnoreCase(setting, "true") || equalsIgnoreCase(setting, "yes");
}

std::string ConnectionString::password() const {
    std::string password = value("Password");
    // An empty Password falls back to Pwd.
    return password.empty() ? value("Pwd") : password;
}

bool ConnectionString::contains(std::string_view key) const {
    for (const auto& field : fields_)
        if (equalsIgnoreCase(field.first, key)) return true;
    return false;
}

void ConnectionString::setValue(std::string_view key, std::string_view value) {
    for (auto& field : fields_) {
        if (equalsIgnoreCase(field.first, key)) {
            field.second = std::string(value);
            return;
        }
    }
    // New keys are appended, keeping the order toString writes them in.
    fields_.emplace_back(std::string(key), std::string(value));
}

void ConnectionString::remove(std::string_view key) {
    std::erase_if(fields_, [&](const auto& field) { return equalsIgnoreCase(field.first, key); });
}

std::string ConnectionString::toString() const {
    std::string out;
    for (const auto& [key, value] : fields_) {
        if (!out.empty()) out += ';';
        out += key;
        out += '=';
        out += needsQuotes(value) ? quoted(value) : value;
    }
    return out;
}

bool isPasswordKey(std::string_view key) {
    return equalsIgnoreCase(key, "Password") || equalsIgnoreCase(key, "Pwd");
}

std::string maskPassword(std::string_view connectionString) {
    try {
        ConnectionString parsed = ConnectionString::parse(connectionString);
        bool any = false;
        for (const auto& field : parsed.fields()) any = any || isPasswordKey(field.first);
        // With no password key the string is only rewritten in toString's form.
        if (!any) return parsed.toString();
        ConnectionString masked;
        // Same keys in the same order, each password value replaced by "***".
        for (const auto& [key, value] : parsed.fields()) masked.setValue(key, isPasswordKey(key) ? "***" : value);
        return masked.toString();
    } catch (const AdoError&) {
        // A string that does not parse is replaced whole rather than shown.
        return "***";
    }
}

PostgresLogin postgresLogin(const ConnectionString& cs) {
    PostgresLogin login;
    // Host comes from Data Source, else Server; with neither, the local socket folder under
    // integrated security, else localhost.
    const net::HostPort source = net::splitHostPort(cs.value("Data Source"));
    login.host = source.host;
    login.port = source.port;
    if (login.host.empty()) login.host = cs.value("Server");
    const bool integrated = cs.integratedSecurity();
    if (login.host.empty()) login.host = integrated ? localPostgresSocketFolder() : "localhost";
    login.database = cs.value("Initial Catalog");
    if (login.database.empty()) login.database = cs.value("Database");
    login.user = cs.user();
    // Under integrated security the password is left empty even when one is given.
    if (!integrated) login.password = cs.password();
    return login;
}

std::string localPostgresSocketFolder() {
    const char* host = std::getenv("PGHOST");
    // PGHOST is used only when it is an absolute path (a socket folder); a host name there is
    // ignored.
    if (host && host[0] == '/') return host;
    return "/var/run/postgresql";
}

std::string currentSystemUser() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // Any lookup failure, including a name longer than the buffer allows, gives an empty user.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return {};
    return found->pw_name;
}

// Quotes more often than toString does: also for a "\"" anywhere in the value, not just at its
// start.
std::string connectionValue(std::string_view value) { return needsQuotes(value) || value.find('"') != value.npos ? quoted(value) : std::string(value); }

namespace {

// A PostgreSQL connection string logged in as the role instead of its user, with the same
// password (through the role's seats where it has them, its statements held to the time where
// one is given); any other database's unchanged.
std::string asClientRole(std::string_view connectionString, const std::string& role, bool seats,
                         std::chrono::milliseconds statementTimeout = {}) {
    ConnectionString parsed = ConnectionString::parse(connectionString);
    if (!codepage::equalsIgnoreCase(parsed.value("Provider"), "PostgreSQL")) return std::string(connectionString);
    // UID is dropped so that only User ID, now the role, names the login.
    parsed.remove("UID");
    parsed.setValue("User ID", role);
    // The reader-seat count is written as a field the session opener reads from the string.
    if (seats) parsed.setValue(kReaderSeatsKey, std::to_string(kReaderSeats));
    // A zero or negative timeout adds no field.
    if (statementTimeout.count() > 0) parsed.setValue(kStatementTimeoutKey, std::to_string(statementTimeout.count()));
    return parsed.toString();
}

}  // namespace

std::string withLockWait(std::string_view connectionString, std::chrono::milliseconds wait) {
    ConnectionString parsed = ConnectionString::parse(connectionString);
    // A zero or negative wait leaves the string as given.
    if (!codepage::equalsIgnoreCase(parsed.value("Provider"), "PostgreSQL") || wait.count() <= 0)
        return std::string(connectionString);
    parsed.setValue(kLockTimeoutKey, std::to_string(wait.count()));
    return parsed.toString();
}

std::string clientReaderName(std::string_view user) { return std::string(user) + "_reader"; }

std::string clientAdminName(std::string_view user) { return std::string(user) + "_admin"; }

std::string clientAdminConnectionString(std::string_view connectionString) {
    // The role is named from the user the given string logs in as, e.g. User ID=shop gives
    // shop_admin.
    return asClientRole(connectionString, clientAdminName(ConnectionString::parse(connectionString).user()), false);
}

std::string clientReaderConnectionString(std::string_view connectionString, std::chrono::milliseconds statementTimeout) {
    return asClientRole(connectionString, clientReaderName(ConnectionString::parse(connectionString).user()), true,
                        statementTimeout);
}

}  // namespace orvex::ado
