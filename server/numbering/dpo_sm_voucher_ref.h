#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// Which voucher type (name) may refer to which (refname), with the import and reference modes,
// both recorded as dictionary values of the type "逻辑标志". Voucher types are named as text.
const TableSettings& sm_voucher_ref_settings();
}  // namespace orvex::server
