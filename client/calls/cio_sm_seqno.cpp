/*
 * Only creates the server object on the host, passing it to the ClientObject base.
 */
#include "client/calls/cio_sm_seqno.h"

Tcio_sm_seqno::Tcio_sm_seqno(const std::string& host) : ClientObject(host) {}
