#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The programs of each subsystem: one row per (subsystemid, pgmid) pair. Deleting a program or a
// subsystem deletes its rows here by reference (DeleteByRef on either column).
const TableSettings& sm_subsystem_pgm_settings();
}  // namespace orvex::server

using Tdpo_sm_subsystem_pgm = orvex::server::TTableDataObject<orvex::server::sm_subsystem_pgm_settings>;
