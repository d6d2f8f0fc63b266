#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The dossiers of the archive: title, number (the unique key), classification, years covered,
// retention period, storage place and remark. A dossier that still holds files cannot be deleted.
const TableSettings& do_dossier_catalog_settings();
}  // namespace orvex::server

using Tdpo_do_dossier_catalog = orvex::server::TTableDataObject<orvex::server::do_dossier_catalog_settings>;
