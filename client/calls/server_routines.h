#pragma once

#include <string>

#include "platform/variant.h"
#include "shared/ovparameters.h"

// What the client's free server routines share: the host named by the global bag's "Server".
namespace orvex::client {

// The text of the global bag's "Server" ("" when absent: the servers run in this process).
std::string serverHostOf(const Variant& GlobalParamstr);

}  // namespace orvex::client
