#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The notices: a message from one operator (sendoprid) to another (opr), numbered by the rule
// "事件提醒序号". A sender cannot be deleted; a recipient's notices are deleted with him (DeleteByRef).
const TableSettings& sm_events_notify_settings();
}  // namespace orvex::server

using Tdpo_sm_events_notify = orvex::server::TTableDataObject<orvex::server::sm_events_notify_settings>;
