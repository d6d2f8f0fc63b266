#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The subsystem tree: each row names its parent in pid (0 at the top, by the clients' custom);
// a name is unique under one parent. The tree itself is not enforced.
const TableSettings& sm_subsystem_settings();
}  // namespace orvex::server

// The data object of sm_subsystem; the entity pattern with no departure.
class Tdpo_sm_subsystem : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_subsystem(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_subsystem_settings(), connection) {}
};
