#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The values of the data dictionaries (table sm_datadic_desc), kept by the dictionary windows
// and the dossier window.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_datadic_desc final : public orvex::client::ClientObject<Ism_datadic_desc> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_datadic_desc(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;
    using ClientObject::QueryMatchBy;
    using ClientObject::ExchgOrdno;

    // As Insert, except that a refusal of the server is left in rststr for the caller, who may
    // find the value stored by another desk since (a refusal that ends the user's action is
    // raised all the same).
    int InsertUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& InsertParamstr, std::int32_t& rstno,
                     std::string& rststr, orvex::Variant& rstrs);

    // The highest display order among the values GetmaxordnoParamstr selects, in rstrs.
    int GetMaxOrdno(const orvex::Variant& GlobalParamstr, const orvex::Variant& GetmaxordnoParamstr,
                    std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
};
