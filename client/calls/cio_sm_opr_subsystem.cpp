/*
 * Only creates the server object on the host; the inherited operations do the rest.
 */
#include "client/calls/cio_sm_opr_subsystem.h"

Tcio_sm_opr_subsystem::Tcio_sm_opr_subsystem(const std::string& host) : ClientObject(host) {}
