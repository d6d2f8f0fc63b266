#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The data dictionary's lists: one row per named value list, saying whether operators may add
// values to it (canNew "是"). The values themselves are rows of sm_datadic_desc.
const TableSettings& sm_datadic_settings();
}  // namespace orvex::server

// The data object of sm_datadic; the entity pattern with no departure.
class Tdpo_sm_datadic : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_datadic(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_datadic_settings(), connection) {}
};
