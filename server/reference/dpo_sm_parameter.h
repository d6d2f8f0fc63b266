#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The named system parameters of the installation; "公司名称" is the organisation's name.
const TableSettings& sm_parameter_settings();
}  // namespace orvex::server

// The data object of sm_parameter; the entity pattern with no departure.
class Tdpo_sm_parameter : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_parameter(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_parameter_settings(), connection) {}
};
