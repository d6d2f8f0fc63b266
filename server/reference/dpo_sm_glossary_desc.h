#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The glossary's entries: ready-made phrases by category (glossarytype, the name of an
// sm_glossary row, matched by text), each with a selection mark ("选中").
const TableSettings& sm_glossary_desc_settings();
}  // namespace orvex::server

// The data object of sm_glossary_desc; the entity pattern with no departure.
class Tdpo_sm_glossary_desc : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_glossary_desc(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_glossary_desc_settings(), connection) {}
};
