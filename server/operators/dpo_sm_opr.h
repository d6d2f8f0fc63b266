#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The operators: login name, password hash, operator type and personal details.
const TableSettings& sm_opr_settings();
}  // namespace orvex::server

using Tdpo_sm_opr = orvex::server::TTableDataObject<orvex::server::sm_opr_settings>;
