#include "server/operators/dpo_sm_subsystem_pgm.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_subsystem_pgm_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_subsystem_pgm";
        t.caption = "子系统和程序绑定关系";
        // The references carry no default: a binding names its subsystem and program or is refused.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "subsystemid", .caption = "子系统", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_subsystem", .onDelete = DeleteRule::Cascade, .position = 2}},
            {.name = "pgmid", .caption = "程序", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_pgm", .onDelete = DeleteRule::Cascade, .position = 2}},
        };
        t.uniqueKey = {"subsystemid", "pgmid"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"subsystemid", QueryOperator::Equal},
                          {"pgmid", QueryOperator::Equal}};
        // No text column to search: a search text adds nothing to the equality conditions.
        t.displayOrder = true;
        t.defaultFilter = {"subsystemid"};
        t.orderGroup = {"subsystemid"};
        // The subsystem is located before the program.
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_subsystem_pgm_settings)

}  // namespace orvex::server
