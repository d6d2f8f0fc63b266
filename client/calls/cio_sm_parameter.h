#pragma once

#include <string>

#include "client/calls/client_object.h"

// The system parameters (table sm_parameter), kept by the parameter window.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_parameter final : public orvex::client::ClientObject<Ism_parameter> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_parameter(const std::string& host);

    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::QueryMatchBy;
    using ClientObject::ExchgOrdno;
};
