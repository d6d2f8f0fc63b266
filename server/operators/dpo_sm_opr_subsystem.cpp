#include "server/operators/dpo_sm_opr_subsystem.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_opr_subsystem_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr_subsystem";
        t.caption = "角色对业务系统权限";
        // Only orderno has a default: a right names its operator and its subsystem or is refused.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "opr", .caption = "人员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Cascade, .position = 3}},
            {.name = "subsystemid", .caption = "子系统", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_subsystem", .onDelete = DeleteRule::Cascade, .position = 1}},
        };
        t.uniqueKey = {"opr", "subsystemid"};
        t.queryColumns = {{"rid", QueryOperator::Equal}, {"opr", QueryOperator::Equal},
                          {"subsystemid", QueryOperator::Equal}};
        // No column to compare a search text with: a search selects by its match conditions alone.
        t.searchColumns = {};
        t.displayOrder = true;
        t.defaultFilter = {"opr"};
        t.orderGroup = {"opr"};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_opr_subsystem_settings)

}  // namespace orvex::server
