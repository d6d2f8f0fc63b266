#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The labelled ranges of the code segments: per segment name, a label with its lower and upper
// bound and a radix, all kept as text and checked against nothing.
const TableSettings& sm_segment_desc_settings();
}  // namespace orvex::server
