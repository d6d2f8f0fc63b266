#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The dictionary values in use: one row per dictionary type and value, orderno counting uses.
const TableSettings& sm_datadic_desc_settings();
}  // namespace orvex::server

using Tdpo_sm_datadic_desc = orvex::server::TTableDataObject<orvex::server::sm_datadic_desc_settings>;
