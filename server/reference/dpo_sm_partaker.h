#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The address book: contacts, each kept by the operator who entered it (creator), which keeps
// that operator from being deleted.
const TableSettings& sm_partaker_settings();
}  // namespace orvex::server

// The data object of sm_partaker, with the creator's reference check named.
class Tdpo_sm_partaker : public orvex::server::TTableDataObject<orvex::server::sm_partaker_settings> {
public:
    using TTableDataObject::TTableDataObject;

    // What an operator's delete asks first: refuses while an entry names the creator set here.
    void CheckRefCreator() { CheckRef("creator"); }
};
