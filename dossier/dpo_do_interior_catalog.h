#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The files kept in dossiers: title, number (the unique key), dossier, author, source, date,
// retention period, secrecy level, pages, remark, and the lending state: finter (the open
// lending, 0 on the shelf), fstate ("已借" or "未借") and ftimes (how often it was lent out).
const TableSettings& do_interior_catalog_settings();

inline constexpr const char* kFileLent = "已借";
inline constexpr const char* kFileOnShelf = "未借";
}  // namespace orvex::server

// The data object of do_interior_catalog. CheckRefDossier and CheckRefFinter are the checks the
// dossier delete and the lending delete run on it.
class Tdpo_do_interior_catalog : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_do_interior_catalog(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::do_interior_catalog_settings(), connection) {}

    // Refuses while a file names the dossier set with Set("dossier", ...).
    void CheckRefDossier() { CheckRef("dossier"); }
    // Refuses while a file's open lending is the one set with Set("finter", ...).
    void CheckRefFinter() { CheckRef("finter"); }
};
