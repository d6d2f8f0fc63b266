#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The program catalogue: one row per function program, keyed by its function name (jobname).
const TableSettings& sm_pgm_settings();
}  // namespace orvex::server
