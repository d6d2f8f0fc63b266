#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The system options: named settings whose choices are rows of sm_sysctrl_desc.
const TableSettings& sm_sysctrl_settings();
}  // namespace orvex::server
