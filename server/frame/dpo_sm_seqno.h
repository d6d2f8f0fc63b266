#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The numbering rules: one row per rule with its prefix and the last number issued.
const TableSettings& sm_seqno_settings();
}  // namespace orvex::server
