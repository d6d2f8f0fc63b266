/*
 * Builds the client object; the base activates its server object on the host.
 */
#include "client/calls/cio_sm_subsystem.h"

Tcio_sm_subsystem::Tcio_sm_subsystem(const std::string& host) : ClientObject(host) {}
