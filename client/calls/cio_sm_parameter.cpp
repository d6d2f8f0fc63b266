/*
 * Only creates the server object on the host; the inherited operations do the rest.
 */
#include "client/calls/cio_sm_parameter.h"

Tcio_sm_parameter::Tcio_sm_parameter(const std::string& host) : ClientObject(host) {}
