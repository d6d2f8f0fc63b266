/*
 * Declares the settings of sm_opr_desktop and registers them with the table registry. The generic
 * table code then reads this table's columns, keys and query rules from this one static value.
 */
#include "server/operators/dpo_sm_opr_desktop.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_opr_desktop_settings() {
    // The lambda builds the settings on the first call, and every later call returns the same
    // object.
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr_desktop";
        t.caption = "操作员常用桌面";
        // The references have no default: an icon names its operator and its program or is refused.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "opr", .caption = "操作员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Cascade, .position = 1}},
            {.name = "caption", .caption = "桌面标题"},
            {.name = "pgmid", .caption = "功能", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_pgm", .onDelete = DeleteRule::Cascade, .position = 1}},
            {.name = "coordx", .caption = "坐标X", .kind = ColumnKind::Integer},
            {.name = "coordy", .caption = "坐标Y", .kind = ColumnKind::Integer},
            {.name = "remark", .caption = "备注"},
        };
        // One operator cannot hold two icons with the same caption, but two different operators
        // may each use that caption.
        t.uniqueKey = {"opr", "caption"};
        // rid, opr, pgmid and the coordinates match only by equality, while caption matches any
        // row whose caption contains the given text.
        t.queryColumns = {{"rid", QueryOperator::Equal},       {"opr", QueryOperator::Equal},
                          {"caption", QueryOperator::Contains}, {"pgmid", QueryOperator::Equal},
                          {"coordx", QueryOperator::Equal},    {"coordy", QueryOperator::Equal}};
        t.searchColumns = {{"caption", true}};
        t.displayOrder = true;
        t.orderGroup = {"opr"};
        // Which programs an operator finds on the desktop is part of the operator's rights.
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_opr_desktop_settings)

}  // namespace orvex::server
