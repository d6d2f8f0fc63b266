#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The named code segments; their ranges (sm_segment_desc) name a segment by its text.
const TableSettings& sm_segment_settings();
}  // namespace orvex::server
