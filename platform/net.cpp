#include "platform/net.h"

#include <unistd.h>

#include <cstring>

namespace orvex::net {

std::string localHostName() {
    char buffer[65] = {};
    if (gethostname(buffer, 64) != 0) return "";
    return std::string(buffer, strnlen(buffer, 64));
}

}  // namespace orvex::net
