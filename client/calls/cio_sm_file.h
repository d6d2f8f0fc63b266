#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// Files kept in the server's installation folder (grid layouts, report templates, option
// files), named relative to that folder.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_file final : public orvex::client::ClientObject<Ism_file> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_file(const std::string& host);

    // The file's bytes, as a byte array in rstrs.
    int Open(const orvex::Variant& GlobalParamstr, const std::string& FileName, std::int32_t& rstno,
             std::string& rststr, orvex::Variant& rstrs);

    // Stores the bytes of FileStream as the file; FileStream comes back as the server leaves it.
    int Save(const orvex::Variant& GlobalParamstr, const std::string& FileName, orvex::Variant& FileStream,
             std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
};
