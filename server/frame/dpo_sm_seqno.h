#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The numbering rules: one row per rule with its prefix and the last number issued.
const TableSettings& sm_seqno_settings();
}  // namespace orvex::server

using Tdpo_sm_seqno = orvex::server::TTableDataObject<orvex::server::sm_seqno_settings>;
