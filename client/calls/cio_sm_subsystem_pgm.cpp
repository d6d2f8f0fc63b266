/*
 * Builds the client object; the base activates its server object on the host.
 */
#include "client/calls/cio_sm_subsystem_pgm.h"

Tcio_sm_subsystem_pgm::Tcio_sm_subsystem_pgm(const std::string& host) : ClientObject(host) {}
