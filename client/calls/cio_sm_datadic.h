#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The data dictionaries (table sm_datadic), read by the dictionary routines and windows.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_datadic final : public orvex::client::ClientObject<Ism_datadic> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_datadic(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::QueryMatchBy;

    // The values of the dictionary DataDicName, in rstrs.
    int GetAllItems(const orvex::Variant& GlobalParamstr, const std::string& DataDicName, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
};
