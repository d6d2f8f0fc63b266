#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The choices of the system options: sysctrltype holds the option's name (matched by text),
// deftag "缺省" marks the option's default choice.
const TableSettings& sm_sysctrl_desc_settings();
}  // namespace orvex::server

using Tdpo_sm_sysctrl_desc = orvex::server::TTableDataObject<orvex::server::sm_sysctrl_desc_settings>;
