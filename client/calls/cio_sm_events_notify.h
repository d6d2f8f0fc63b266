#pragma once

#include <string>

#include "client/calls/client_object.h"

// The event notices (table sm_events_notify). The session holds one so that its server object
// is there; the client calls no operation through it.
// One CoTessaly object of its own on the host; main thread only.
class Tcio_sm_events_notify final : public orvex::client::ClientObject<Ism_events_notify> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_events_notify(const std::string& host);
};
