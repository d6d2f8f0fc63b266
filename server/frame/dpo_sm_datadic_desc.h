#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The dictionary values in use: one row per dictionary type and value, orderno counting uses.
const TableSettings& sm_datadic_desc_settings();
}  // namespace orvex::server

// The data object of sm_datadic_desc. Its one departure: no display order, so orderno is not
// set after an insert and the ordered queries add no "orderno" sort key.
class Tdpo_sm_datadic_desc : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_datadic_desc(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_datadic_desc_settings(), connection) {}
};
