#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The test server's price list: a code, a name and a price (a money column).
const TableSettings& tst_price_settings();
}  // namespace orvex::server
