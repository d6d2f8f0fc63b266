/*
 * Builds the client object; the base activates its server object on the host.
 */
#include "client/calls/cio_sm_sysctrl_desc.h"

Tcio_sm_sysctrl_desc::Tcio_sm_sysctrl_desc(const std::string& host) : ClientObject(host) {}
