#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The system options: named settings whose choices are rows of sm_sysctrl_desc.
const TableSettings& sm_sysctrl_settings();
}  // namespace orvex::server

// The data object of sm_sysctrl; the entity pattern with no departure.
class Tdpo_sm_sysctrl : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_sysctrl(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_sysctrl_settings(), connection) {}
};
