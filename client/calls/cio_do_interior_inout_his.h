#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"
#include "client/calls/quillan_factory.h"

// The lending journal report of the dossier window, one report section per call.
// One CoQuillan object of its own on the host; main thread only. Answers as
// orvex::client::ClientObject says: 1 done, 0 failed with rststr shown once (an unknown section
// answers 0 with an empty text); a failed call raises orvex::com::ComError.
class Tcio_do_interior_inout_his final
    : public orvex::client::ClientObject<Ido_interior_inout_his, CoCoQuillan> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_do_interior_inout_his(const std::string& host);

    // The record set of the section ReportParamstr's "sectionname" names, in rstrs.
    int do_interior_inout_his(const orvex::Variant& GlobalParamstr, const orvex::Variant& ReportParamstr,
                              std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
};
