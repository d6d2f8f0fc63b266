/*
 * Doubles each backslash for a PostgreSQL LIKE, so a\b becomes a\\b; on another dialect, or for a
 * text without a backslash, the text comes back unchanged.
 */
#include "server/frame/like_pattern.h"

namespace orvex::server {

std::string likeText(const ado::Connection& connection, std::string_view text) {
    if (connection.dialect() != ado::Dialect::PostgreSQL || text.find('\\') == std::string_view::npos)
        return std::string(text);
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace orvex::server
