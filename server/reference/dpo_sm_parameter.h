#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The named system parameters of the installation; "公司名称" is the organisation's name.
const TableSettings& sm_parameter_settings();
}  // namespace orvex::server
