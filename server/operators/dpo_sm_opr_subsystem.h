#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The operators' rights: one row per subsystem that an operator may use. Deleting an operator
// or a subsystem deletes its rights through the reference columns.
const TableSettings& sm_opr_subsystem_settings();
}  // namespace orvex::server

// The data object of sm_opr_subsystem: the entity pattern with a two-column key of references,
// no select by key without a count, and DeleteByRef by "opr" and "subsystemid".
class Tdpo_sm_opr_subsystem : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_opr_subsystem(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_opr_subsystem_settings(), connection) {}
};
