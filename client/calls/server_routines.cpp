/*
 * Reads the host from the global bag's "Server" parameter; an empty or null value gives "".
 */
#include "client/calls/server_routines.h"

namespace orvex::client {

std::string serverHostOf(const Variant& GlobalParamstr) {
    TOvParameters bag;
    bag.SetData(GlobalParamstr);
    const Variant host = bag.GetParam("Server");
    return host.isEmpty() || host.isNull() ? "" : host.toText();
}

}  // namespace orvex::client
