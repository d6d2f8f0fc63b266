#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The dictionary values in use: one row per dictionary type and value, orderno counting uses.
const TableSettings& sm_datadic_desc_settings();
}  // namespace orvex::server
