#include "platform/ado/sql_parameters.h"

#include "platform/codepage.h"

namespace orvex::ado {

using codepage::equalsIgnoreCase;
using codepage::asciiLower;
using codepage::gbkLength;
namespace {

bool isNameChar(char c) {
    // Any byte of 0x80 or above counts, so non-ASCII bytes stay part of a name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

PositionalSql toPositional(std::string_view sql, MarkerStyle style) {
    PositionalSql out;
    out.text.reserve(sql.size());
    std::size_t i = 0;
    auto copyUntil = [&](std::string_view terminator) {
        std::size_t end = sql.find(terminator, i);
        // The terminator is copied too; an unclosed comment runs to the end of the text.
        end = end == std::string_view::npos ? sql.size() : end + terminator.size();
        out.text.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted text or identifier; a doubled quote stays inside it.
            std::size_t j = i + 1;
            // An unclosed quote runs to the end of the text and is copied whole.
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.text.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            copyUntil("\n");
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            copyUntil("*/");
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // This is checked before the marker branch, so "x::int" is copied as text rather than
            // read as a marker "int".
            out.text.append("::");
            i += 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1]) &&
                   !(sql[i + 1] >= '0' && sql[i + 1] <= '9')) {
            // Only a colon followed by a name character that is not a digit starts a marker, so
            // ":1" and ": x" stay as text.
            std::size_t j = i + 1;
            while (j < sql.size() && isNameChar(sql[j])) ++j;
            std::string name(sql.substr(i + 1, j - i - 1));
            std::size_t position = 0;
            // For example ":id" then ":ID" both give position 1.
            for (std::size_t k = 0; k < out.names.size(); ++k)
                if (equalsIgnoreCase(out.names[k], name)) position = k + 1;
            if (position == 0) {
                out.names.push_back(std::move(name));
                position = out.names.size();
            }
            // For example ":a, :b, :a" with DollarNumber gives "$1, $2, $1" and names {"a","b"}.
            out.text += style == MarkerStyle::QuestionNumber ? '?' : '$';
            out.text += std::to_string(position);
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

}  // namespace orvex::ado
