#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The address book: contacts, each kept by the operator who entered it (creator), which keeps
// that operator from being deleted.
const TableSettings& sm_partaker_settings();
}  // namespace orvex::server
