#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The operators: login name, password hash, operator type and personal details.
const TableSettings& sm_opr_settings();
}  // namespace orvex::server

// The data object of sm_opr: the pattern's, with the select by unique key that login uses.
class Tdpo_sm_opr : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_opr(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_opr_settings(), connection) {}
};
