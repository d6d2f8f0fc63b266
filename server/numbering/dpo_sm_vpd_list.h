#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The confirmed-voucher register: one row per voucher number, naming the operator who confirmed
// it (makopr), which keeps that operator from being deleted.
const TableSettings& sm_vpd_list_settings();
}  // namespace orvex::server
