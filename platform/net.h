#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace orvex::net {

// The computer's network host name, at most 64 bytes; the empty text when the system cannot tell.
ORVEX_EXPORT std::string localHostName();

// A "host[:port]" text taken apart: "host", "host:port", "[v6]", "[v6]:port", or a bare IPv6
// address (two colons or more), which has no port. The host comes without brackets.
struct HostPort {
    std::string host;
    bool hasPort = false;
    std::string port;  // as written (the caller decides what a port must be); empty without one
};
ORVEX_EXPORT HostPort splitHostPort(std::string_view text);

}  // namespace orvex::net
