#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The notices: a message from one operator (sendoprid) to another (opr), numbered by the rule
// "事件提醒序号". A sender cannot be deleted; a recipient's notices are deleted with him (DeleteByRef).
const TableSettings& sm_events_notify_settings();
}  // namespace orvex::server

// The data object of sm_events_notify; the entity pattern with no departure.
class Tdpo_sm_events_notify : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_events_notify(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_events_notify_settings(), connection) {}
};
