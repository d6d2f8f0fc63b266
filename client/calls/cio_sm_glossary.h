#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The glossaries (table sm_glossary), read by the routines that offer glossary values.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_glossary final : public orvex::client::ClientObject<Ism_glossary> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_glossary(const std::string& host);

    // The entries of the glossary GlossaryName, in rstrs.
    int GetAllItems(const orvex::Variant& GlobalParamstr, const std::string& GlossaryName, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
};
