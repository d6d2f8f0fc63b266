#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The voucher types: one row per type, named and coded by a number of the rule "S" on insert.
const TableSettings& sm_voucher_def_settings();
}  // namespace orvex::server

// The data object of sm_voucher_def; the entity pattern with no departure.
class Tdpo_sm_voucher_def : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_voucher_def(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_voucher_def_settings(), connection) {}
};
