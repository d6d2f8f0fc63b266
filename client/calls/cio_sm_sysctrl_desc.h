#pragma once

#include <string>

#include "client/calls/client_object.h"

// The choices of the system options (table sm_sysctrl_desc), reordered by the option window.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_sysctrl_desc final : public orvex::client::ClientObject<Ism_sysctrl_desc> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_sysctrl_desc(const std::string& host);

    using ClientObject::ExchgOrdno;
};
