#include "server/operators/dpo_sm_opr_desktop.h"

#include "server/operators/dpo_sm_opr.h"
#include "server/operators/dpo_sm_pgm.h"

namespace orvex::server {

const TableSettings& sm_opr_desktop_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr_desktop";
        t.caption = "操作员常用桌面";
        // The references have no default: an icon names its operator and its program or is refused.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"opr", "操作员", ColumnKind::Integer, true, false},
            {"caption", "桌面标题", ColumnKind::Text},
            {"pgmid", "功能", ColumnKind::Integer, true, false},
            {"coordx", "坐标X", ColumnKind::Integer},
            {"coordy", "坐标Y", ColumnKind::Integer},
            {"remark", "备注", ColumnKind::Text},
        };
        t.uniqueKey = {"opr", "caption"};
        t.queryColumns = {{"rid", QueryOperator::Equal},       {"opr", QueryOperator::Equal},
                          {"caption", QueryOperator::Contains}, {"pgmid", QueryOperator::Equal},
                          {"coordx", QueryOperator::Equal},    {"coordy", QueryOperator::Equal}};
        t.searchColumns = {{"caption", true}};
        t.displayOrder = true;
        t.referenceColumns = {"opr", "pgmid"};
        // Named by accessor: the operators' and the programs' deletes name this table in turn.
        t.referencedRows = {{"opr", sm_opr_settings}, {"pgmid", sm_pgm_settings}};
        // Which programs an operator finds on the desktop is part of the operator's rights.
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
