#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The data dictionary's lists: one row per named value list, saying whether operators may add
// values to it (canNew "是"). The values themselves are rows of sm_datadic_desc.
const TableSettings& sm_datadic_settings();
}  // namespace orvex::server
