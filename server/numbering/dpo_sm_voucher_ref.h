#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// Which voucher type (name) may refer to which (refname), with the import and reference modes,
// both recorded as dictionary values of the type "逻辑标志". Voucher types are named as text.
const TableSettings& sm_voucher_ref_settings();
}  // namespace orvex::server

// The data object of sm_voucher_ref; the entity pattern with no departure.
class Tdpo_sm_voucher_ref : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_voucher_ref(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_voucher_ref_settings(), connection) {}
};
