/*
 * Looks up the machine's host name through POSIX gethostname and splits "host:port" texts by pure
 * string work. Neither function keeps any state.
 */
#include "platform/net.h"

#include <unistd.h>

#include <cstring>

namespace orvex::net {

std::string localHostName() {
    // One byte more than gethostname is allowed to write, so the text stays terminated even when a
    // name fills all 64 bytes.
    char buffer[65] = {};
    if (gethostname(buffer, 64) != 0) return "";
    return std::string(buffer, strnlen(buffer, 64));
}

HostPort splitHostPort(std::string_view text) {
    HostPort parts;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            parts.host = std::string(text.substr(1, close - 1));
            // Anything after "]" other than ":" is dropped: "[::1]x" gives host "::1" and no port.
            if (close + 1 < text.size() && text[close + 1] == ':') {
                parts.hasPort = true;
                parts.port = std::string(text.substr(close + 2));
            }
            return parts;
        }
    }
    const std::size_t colon = text.find(':');
    // Exactly one colon means "host:port"; a text with two or more, as "fe80::1", falls through to
    // be a bare host without a port.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        parts.host = std::string(text.substr(0, colon));
        parts.hasPort = true;
        parts.port = std::string(text.substr(colon + 1));
        return parts;
    }
    parts.host = std::string(text);
    return parts;
}

}  // namespace orvex::net
