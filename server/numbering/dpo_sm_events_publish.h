#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The event subscriptions: one row per event name and subscribing operator (opr), which keeps
// that operator from being deleted.
const TableSettings& sm_events_publish_settings();
}  // namespace orvex::server
