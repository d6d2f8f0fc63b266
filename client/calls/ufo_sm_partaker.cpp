/*
 * Creates the helper's own operator object on the host, owned and freed through its unique
 * pointer.
 */
#include "client/calls/ufo_sm_partaker.h"

#include "client/calls/cio_sm_opr.h"

Tufo_sm_partaker::Tufo_sm_partaker(const std::string& host) : cio_sm_opr_(std::make_unique<Tcio_sm_opr>(host)) {}

// Defaulted here rather than in the header because unique_ptr needs Tcio_sm_opr to be a complete
// type where it is destroyed.
Tufo_sm_partaker::~Tufo_sm_partaker() = default;
