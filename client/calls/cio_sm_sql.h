#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// Runs the SQL text of a grid on the server.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_sql final : public orvex::client::ClientObject<Ism_sql> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_sql(const std::string& host);

    // The rows of one reading statement, in rstrs.
    int Query(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno, std::string& rststr,
              orvex::Variant& rstrs);
    // The same, a failure left in rststr unshown for the caller to tell.
    int QueryUnshown(const orvex::Variant& GlobalParamstr, const std::string& Sqlstr, std::int32_t& rstno,
                     std::string& rststr, orvex::Variant& rstrs);
};
