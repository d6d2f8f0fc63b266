#pragma once

#include <string>

#include "server/frame/table_settings.h"

namespace orvex::server {
// Each operator's tools: one row per tool, naming the operator and the command line it runs.
// Deleting an operator deletes its tools through the reference column.
const TableSettings& sm_opr_tools_settings();

// The settings a search with this search text runs with. The coordinates are whole numbers, so a
// search text that is no whole number is compared with the title alone: comparing it with them
// would be refused by one database and match nothing in the other.
const TableSettings& sm_opr_tools_search_settings(const std::string& SearchValue);
}  // namespace orvex::server
