#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// Each operator's desktop icons: one row per icon, naming the operator and the program it opens.
// Deleting an operator or a program deletes its icons through the reference columns.
const TableSettings& sm_opr_desktop_settings();
}  // namespace orvex::server

// The data object of sm_opr_desktop: the entity pattern with a two-column key, no select by key
// without a count, and DeleteByRef by "opr" and "pgmid".
class Tdpo_sm_opr_desktop : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_opr_desktop(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_opr_desktop_settings(), connection) {}
};
