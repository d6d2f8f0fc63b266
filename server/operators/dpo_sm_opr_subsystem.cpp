#include "server/operators/dpo_sm_opr_subsystem.h"

#include "server/operators/dpo_sm_opr.h"
#include "server/operators/dpo_sm_subsystem.h"

namespace orvex::server {

const TableSettings& sm_opr_subsystem_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr_subsystem";
        t.caption = "角色对业务系统权限";
        // Only orderno has a default: a right names its operator and its subsystem or is refused.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"opr", "人员", ColumnKind::Integer, true, false},
            {"subsystemid", "子系统", ColumnKind::Integer, true, false},
        };
        t.uniqueKey = {"opr", "subsystemid"};
        t.queryColumns = {{"rid", QueryOperator::Equal}, {"opr", QueryOperator::Equal},
                          {"subsystemid", QueryOperator::Equal}};
        // No column to compare a search text with: a search selects by its match conditions alone.
        t.searchColumns = {};
        t.displayOrder = true;
        t.defaultFilter = {"opr"};
        t.referenceColumns = {"opr", "subsystemid"};
        // Named by accessor: the operators' and the subsystems' deletes name this table in turn.
        t.referencedRows = {{"opr", sm_opr_settings}, {"subsystemid", sm_subsystem_settings}};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
