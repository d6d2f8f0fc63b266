#pragma once

#include <cstdint>
#include <string>

#include "client/calls/client_object.h"
#include "client/calls/quillan_factory.h"

// The dossiers (table do_dossier_catalog) as the dossier window keeps them: the family's writes,
// the merge of two dossiers, the row check that finds or creates a dossier, and the
// classification rename.
// One CoQuillan object of its own on the host; main thread only. Every operation takes the
// server method's arguments and answers as orvex::client::ClientObject says: 1 done, 0 failed
// with rststr shown once; a failed call raises orvex::com::ComError.
class Tcio_do_dossier_catalog final : public orvex::client::ClientObject<Ido_dossier_catalog, CoCoQuillan> {
public:
    // Creates the server object on the host ("" or this computer's name: in this process).
    // Throws orvex::com::ComError when the host cannot be reached or has no such class.
    explicit Tcio_do_dossier_catalog(const std::string& host);

    using ClientObject::Insert;
    using ClientObject::Update;
    using ClientObject::UpdateUntold;
    using ClientObject::Delete;
    using ClientObject::ExchgOrdno;

    // As Delete, except that a refusal of the server is left in rststr for the window to tell
    // in its own words (a refusal that ends the user's action is raised all the same).
    int DeleteUntold(const orvex::Variant& GlobalParamstr, std::int32_t rid, std::int32_t& rstno, std::string& rststr,
                     orvex::Variant& rstrs);
    // Moves the files of dossier "rid" into dossier "dossierid"; a bag carrying the row as read of
    // dossier "rid" is refused when that dossier changed or left since.
    int coali(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
              std::string& rststr, orvex::Variant& rstrs);
    // The dossier of the bag's "fnumber", created from the bag when there is none; in rstrs. A bag
    // that carries the row as read (shared/row_as_read.h) of the dossier whose number it asks for
    // gets that dossier as stored, or a refusal when it changed or left since.
    // As coali, except that a refusal of the server is left in rststr for the window to tell
    // after it showed the dossier as stored.
    int coaliUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                    std::string& rststr, orvex::Variant& rstrs);
    int checkrow(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                 std::string& rststr, orvex::Variant& rstrs);
    // As checkrow, except that a refusal of the server is left in rststr for the window to tell
    // over the row as stored.
    int checkrowUntold(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
                       std::string& rststr, orvex::Variant& rstrs);
    // Renames the classification "oldname" (dictionary value "rid") to "newname".
    int upkind(const orvex::Variant& GlobalParamstr, const orvex::Variant& Paramstr, std::int32_t& rstno,
               std::string& rststr, orvex::Variant& rstrs);
    // One spreadsheet row, inserted or written over the dossier of its number.
    int LoadExcel(const orvex::Variant& GlobalParamstr, const orvex::Variant& LoadParamstr, std::int32_t& rstno,
                  std::string& rststr, orvex::Variant& rstrs);
};
