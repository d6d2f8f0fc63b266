#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The dossiers of the archive: title, number (the unique key), classification, years covered,
// retention period, storage place and remark. A dossier that still holds files cannot be deleted.
const TableSettings& do_dossier_catalog_settings();
}  // namespace orvex::server
