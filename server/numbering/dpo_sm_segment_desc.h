#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The labelled ranges of the code segments: per segment name, a label with its lower and upper
// bound and a radix, all kept as text and checked against nothing.
const TableSettings& sm_segment_desc_settings();
}  // namespace orvex::server

// The data object of sm_segment_desc; the entity pattern with no departure.
class Tdpo_sm_segment_desc : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_segment_desc(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_segment_desc_settings(), connection) {}
};
