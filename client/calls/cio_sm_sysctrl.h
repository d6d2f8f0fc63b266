#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The system options (table sm_sysctrl): their list, one option by rid, and the choice of an
// option's default. One CoTessaly object of its own on the host; main thread only. Every
// operation takes the server method's arguments and answers as orvex::client::ClientObject says:
// 1 done, 0 failed with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_sysctrl final : public orvex::client::ClientObject<Ism_sysctrl> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_sysctrl(const std::string& host);

    using ClientObject::QueryMatchBy;
    // The option with that rid in rstrs; fails unless exactly one row has it.
    int Locate(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
               orvex::Variant& rstrs);
    // Bag "sysctrltype", "name", "rid": the choice rid becomes the only default of its option;
    // the chosen row in rstrs.
    int SetDefaultItem(const orvex::Variant& GlobalParamstr, const orvex::Variant& BloParamstr, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs);
};
