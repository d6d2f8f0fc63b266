#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The catalogue of named events, each with its type, subject and handling program. Subscriptions
// name an event by the text of its name; nothing follows that link.
const TableSettings& sm_events_settings();
}  // namespace orvex::server

// The data object of sm_events; the entity pattern with no departure.
class Tdpo_sm_events : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_events(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_events_settings(), connection) {}
};
