#pragma once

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
    // "Pwd"); "" when absent.
    std::string user() const;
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

// The connection string for clients' own queries: on PostgreSQL the same database as the role
// "<user>_reader", which may read every table but sm_session and sm_opr.passwd; any other
// database is unchanged. The reader's password is the user's.
ORVEX_EXPORT std::string clientReaderConnectionString(std::string_view connectionString);
ORVEX_EXPORT std::string clientReaderName(std::string_view user);

// True for the keys that hold a password ("Password", "Pwd", any case).
ORVEX_EXPORT bool isPasswordKey(std::string_view key);

// The connection string with its password fields masked as "***", for logs and traces.
// A text that does not parse is masked whole.
ORVEX_EXPORT std::string maskPassword(std::string_view connectionString);

}  // namespace orvex::ado
