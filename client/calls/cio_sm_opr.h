#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"

// The operators (table sm_opr): the operator window's maintenance, and the session's login and
// password change.
// One CoTessaly object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_sm_opr final : public orvex::client::ClientObject<Ism_opr> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_sm_opr(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;
    using ClientObject::ExchgOrdno;

    // Checks the login name and scrambled password of LoginParamstr. Result 1 whenever the check
    // ran: rstno 0 accepts the login and rstrs holds the operator's row; any other rstno refuses
    // it with the reason in rststr, which is not shown here (the caller decides).
    int Login(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoginParamstr, std::int32_t& rstno,
              std::string& rststr, orvex::Variant& rstrs);

    // Changes the password of the signed-in operator from QueryParameters' "oldpasswd" to its
    // "newpasswd" (both scrambled).
    int ChgPasswd(const orvex::Variant& GlobalParamstr, const orvex::Variant& QueryParameters, std::int32_t& rstno,
                  std::string& rststr, orvex::Variant& rstrs);

    // Ends the session GlobalParamstr names. Shows nothing: a refusal is left in rststr (a
    // session already over is raised as orvex::client::SessionEnded, as for every call).
    int Logout(const orvex::Variant& GlobalParamstr, std::int32_t& rstno, std::string& rststr, orvex::Variant& rstrs);
};
