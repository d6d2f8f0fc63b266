#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The catalogue of named events, each with its type, subject and handling program. Subscriptions
// name an event by the text of its name; nothing follows that link.
const TableSettings& sm_events_settings();
}  // namespace orvex::server
