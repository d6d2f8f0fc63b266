#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The glossary's categories; their entries are rows of sm_glossary_desc, tied by the name.
const TableSettings& sm_glossary_settings();
}  // namespace orvex::server
