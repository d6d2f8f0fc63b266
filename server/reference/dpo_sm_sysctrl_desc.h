#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The choices of the system options: sysctrltype holds the option's name (matched by text),
// deftag "缺省" marks the option's default choice.
const TableSettings& sm_sysctrl_desc_settings();
}  // namespace orvex::server
