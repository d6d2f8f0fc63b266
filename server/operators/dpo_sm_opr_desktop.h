#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// Each operator's desktop icons: one row per icon, naming the operator and the program it opens.
// Deleting an operator or a program deletes its icons through the reference columns.
const TableSettings& sm_opr_desktop_settings();
}  // namespace orvex::server
