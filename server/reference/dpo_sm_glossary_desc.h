#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The glossary's entries: ready-made phrases by category (glossarytype, the name of an
// sm_glossary row, matched by text), each with a selection mark ("选中").
const TableSettings& sm_glossary_desc_settings();
}  // namespace orvex::server

using Tdpo_sm_glossary_desc = orvex::server::TTableDataObject<orvex::server::sm_glossary_desc_settings>;
