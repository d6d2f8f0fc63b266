#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The event subscriptions: one row per event name and subscribing operator (opr), which keeps
// that operator from being deleted.
const TableSettings& sm_events_publish_settings();
}  // namespace orvex::server

// The data object of sm_events_publish; the entity pattern with no departure.
class Tdpo_sm_events_publish : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_events_publish(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_events_publish_settings(), connection) {}
};
