#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The subsystem tree: each row names its parent in pid (0 at the top, by the clients' custom);
// a name is unique under one parent. The tree itself is not enforced.
const TableSettings& sm_subsystem_settings();
}  // namespace orvex::server
