/*
 * Only creates the server object on the host, passing it to the ClientObject base.
 */
#include "client/calls/cio_sm_pgm.h"

Tcio_sm_pgm::Tcio_sm_pgm(const std::string& host) : ClientObject(host) {}
