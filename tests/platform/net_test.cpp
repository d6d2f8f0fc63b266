/*
 * Checks how splitHostPort takes a host and an optional port apart, with bracketed and bare IPv6
 * addresses included.
 */
#include <gtest/gtest.h>

#include "platform/net.h"

namespace {

// hasPort tells a port written empty, as in "dbserver:", apart from no port at all.
struct HostPortCase {
    const char* text;
    const char* host;
    bool hasPort;
    const char* port;
};

// An unbracketed address with colons, such as fe80::1, is taken whole as the host, with no port.
TEST(HostPort, TakesEveryFormOfHostAndPortApart) {
    const HostPortCase cases[] = {
        {"dbserver", "dbserver", false, ""},
        {"dbserver:5433", "dbserver", true, "5433"},
        {"127.0.0.1:5135", "127.0.0.1", true, "5135"},
        {"[::1]:5135", "::1", true, "5135"},
        {"[fe80::1]", "fe80::1", false, ""},
        {"fe80::1", "fe80::1", false, ""},  // a bare IPv6 address has no port
        {"dbserver:", "dbserver", true, ""},  // a port left empty is still written
        {"", "", false, ""},
    };
    for (const HostPortCase& c : cases) {
        const orvex::net::HostPort parts = orvex::net::splitHostPort(c.text);
        EXPECT_EQ(parts.host, c.host) << c.text;
        EXPECT_EQ(parts.hasPort, c.hasPort) << c.text;
        EXPECT_EQ(parts.port, c.port) << c.text;
    }
}

}  // namespace
