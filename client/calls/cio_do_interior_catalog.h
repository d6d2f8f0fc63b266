#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"
#include "client/calls/quillan_factory.h"

// The files of the dossiers (table do_interior_catalog) as the dossier window keeps and lends
// them: the family's writes, lending out, taking back and handing on.
// One CoQuillan object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_do_interior_catalog final : public orvex::client::ClientObject<Ido_interior_catalog, CoCoQuillan> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_do_interior_catalog(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;

    // Lends the file "rid" out; rstrs: its "finter", "fstate" and "fjperson" afterwards.
    int outreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs);
    // Takes the file "rid" back; rstrs: its "finter" and "fstate" afterwards.
    int inreg(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
              std::string& rststr, orvex::Variant& rstrs);
    // Hands the file "rid" on to a new borrower; rstrs as outreg's.
    int move(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
             std::string& rststr, orvex::Variant& rstrs);
    // As outreg, inreg and move, except that a refusal of the server is left in rststr for the
    // window to tell once it shows the file as stored (a refusal that ends the user's action is
    // raised all the same).
    int outregUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                     std::string& rststr, orvex::Variant& rstrs);
    int inregUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
    int moveUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                   std::string& rststr, orvex::Variant& rstrs);
};
