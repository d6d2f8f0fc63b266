#include "server/operators/dpo_sm_subsystem_pgm.h"

#include "server/operators/dpo_sm_pgm.h"
#include "server/operators/dpo_sm_subsystem.h"

namespace orvex::server {

const TableSettings& sm_subsystem_pgm_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_subsystem_pgm";
        t.caption = "子系统和程序绑定关系";
        // The references carry no default: a binding names its subsystem and program or is refused.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"subsystemid", "子系统", ColumnKind::Integer, true, false},
            {"pgmid", "程序", ColumnKind::Integer, true, false},
        };
        t.uniqueKey = {"subsystemid", "pgmid"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"subsystemid", QueryOperator::Equal},
                          {"pgmid", QueryOperator::Equal}};
        // No text column to search: a search text adds nothing to the equality conditions.
        t.displayOrder = true;
        t.defaultFilter = {"subsystemid"};
        t.referenceColumns = {"subsystemid", "pgmid"};
        // The subsystem is located before the program.
        t.referencedRows = {{"subsystemid", sm_subsystem_settings}, {"pgmid", sm_pgm_settings}};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
