#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The program catalogue: one row per function program, keyed by its function name (jobname).
const TableSettings& sm_pgm_settings();
}  // namespace orvex::server

// The data object of sm_pgm; the entity pattern with no departure.
class Tdpo_sm_pgm : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_pgm(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_pgm_settings(), connection) {}
};
