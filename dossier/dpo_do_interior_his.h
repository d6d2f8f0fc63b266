#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The lendings of files: one row per lending, numbered per file number (fntimes), with the
// borrower, the dates and periods, and how and when the file came back. The unique key is
// (fntimes, fnumber); the lending a file's finter names cannot be deleted.
const TableSettings& do_interior_his_settings();

// The two values of a lending's yes/no columns: bkstatus (归还状态, the file came back) and
// ovstatus (逾期归还, it came back late).
inline constexpr const char* kYes = "是";
inline constexpr const char* kNo = "否";
}  // namespace orvex::server

using Tdpo_do_interior_his = orvex::server::TTableDataObject<orvex::server::do_interior_his_settings>;
