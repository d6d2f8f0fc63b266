/*
 * Only creates the server object on the host; no operation is forwarded through it.
 */
#include "client/calls/cio_sm_events_notify.h"

Tcio_sm_events_notify::Tcio_sm_events_notify(const std::string& host) : ClientObject(host) {}
