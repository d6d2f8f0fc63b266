#pragma once

#include <string>

#include "client/calls/client_object.h"

// The subsystems each operator may use (table sm_opr_subsystem), granted and revoked by the
// operator-rights window.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_opr_subsystem final : public orvex::client::ClientObject<Ism_opr_subsystem> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_opr_subsystem(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Delete;
    using ClientObject::QueryBlurBy;
    using ClientObject::QueryMatchBy;
};
