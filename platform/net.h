#pragma once

#include <string>

#include "platform/export.h"

namespace orvex::net {

// The computer's network host name, at most 64 bytes; the empty text when the system cannot tell.
ORVEX_EXPORT std::string localHostName();

}  // namespace orvex::net
