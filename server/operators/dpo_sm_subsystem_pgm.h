#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The programs of each subsystem: one row per (subsystemid, pgmid) pair. Deleting a program or a
// subsystem deletes its rows here by reference (DeleteByRef on either column).
const TableSettings& sm_subsystem_pgm_settings();
}  // namespace orvex::server

// The data object of sm_subsystem_pgm; the entity pattern with no departure.
class Tdpo_sm_subsystem_pgm : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_subsystem_pgm(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_subsystem_pgm_settings(), connection) {}
};
