#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The named code segments; their ranges (sm_segment_desc) name a segment by its text.
const TableSettings& sm_segment_settings();
}  // namespace orvex::server

// The data object of sm_segment; the entity pattern with no departure.
class Tdpo_sm_segment : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_segment(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_segment_settings(), connection) {}
};
