#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The numbering rules: one row per rule with its prefix and the last number issued.
const TableSettings& sm_seqno_settings();
}  // namespace orvex::server

// The data object of sm_seqno; the model of the entity pattern, with no departure.
class Tdpo_sm_seqno : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_seqno(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_seqno_settings(), connection) {}
};
