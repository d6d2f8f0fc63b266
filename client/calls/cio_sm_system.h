#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The client's access to the server's installation: the session asks it, before anyone logs in,
// for the settings the client works with.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_system final : public orvex::client::ClientObject<Ism_system> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_system(const std::string& host);

    // The server's settings for the product and version, as a bag in SysParamstr (its connection
    // string without the password, installation folder, caption, server date, company and so on).
    // The only operation that takes no global bag. rstno tells why a refusal came.
    int GetInfo(const std::string& Product, const std::string& Version, orvex::Variant& SysParamstr,
                std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
};
