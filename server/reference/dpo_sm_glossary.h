#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The glossary's categories; their entries are rows of sm_glossary_desc, tied by the name.
const TableSettings& sm_glossary_settings();
}  // namespace orvex::server

// The data object of sm_glossary; the entity pattern with no departure.
class Tdpo_sm_glossary : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_glossary(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_glossary_settings(), connection) {}
};
