/*
 * Only creates the server object on the host; this file forwards no operation.
 */
#include "client/calls/cio_sm_glossary_desc.h"

Tcio_sm_glossary_desc::Tcio_sm_glossary_desc(const std::string& host) : ClientObject(host) {}
