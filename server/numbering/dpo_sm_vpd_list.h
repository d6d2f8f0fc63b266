#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The confirmed-voucher register: one row per voucher number, naming the operator who confirmed
// it (makopr), which keeps that operator from being deleted.
const TableSettings& sm_vpd_list_settings();
}  // namespace orvex::server

// The data object of sm_vpd_list; the entity pattern with no departure.
class Tdpo_sm_vpd_list : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_vpd_list(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_vpd_list_settings(), connection) {}
};
