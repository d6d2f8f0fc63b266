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

using Tdpo_do_interior_catalog = orvex::server::TTableDataObject<orvex::server::do_interior_catalog_settings>;
