#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The voucher types: one row per type, named and coded by a number of the rule "S" on insert.
const TableSettings& sm_voucher_def_settings();
}  // namespace orvex::server
