#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The operators' rights: one row per subsystem that an operator may use. Deleting an operator
// or a subsystem deletes its rights through the reference columns.
const TableSettings& sm_opr_subsystem_settings();
}  // namespace orvex::server
