#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The address book (table sm_partaker): each operator's own contacts, kept by the address-book
// window. The server keeps every entry to the operator of the call's session.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_partaker final : public orvex::client::ClientObject<Ism_partaker> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_partaker(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;
    using ClientObject::ExchgOrdno;

    // One spreadsheet row: inserted, or written over the entry with the same name, birthday and
    // keeper.
    int LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr, std::int32_t& rstno,
                  std::string& rststr, orvex::Variant& rstrs);
};
