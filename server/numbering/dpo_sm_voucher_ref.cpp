/*
 * Defines and registers the settings of the voucher-reference table, which records pairs of
 * voucher-type names, each carrying two dictionary-valued modes. GetDefault and record ordering
 * are both scoped to the referring type.
 */
#include "server/numbering/dpo_sm_voucher_ref.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_voucher_ref_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_voucher_ref";
        t.caption = "证类参考定义表";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "单据"},
            {.name = "refname", .caption = "关联单据"},
            {.name = "loadmode", .caption = "导入模式"},
            {.name = "refmode", .caption = "关联模式"},
        };
        // A type may refer to many others but to each only once, and (A, B) and (B, A) are
        // separate rows.
        t.uniqueKey = {"name", "refname"};
        // Voucher type names are matched whole, in the fuzzy query too.
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Equal},
                          {"refname", QueryOperator::Equal},
                          {"loadmode", QueryOperator::Equal},
                          {"refmode", QueryOperator::Equal}};
        t.searchColumns = {{"name", false}, {"refname", false}, {"loadmode", false}, {"refmode", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // GetDefault answers the references of one referring type.
        t.defaultFilter = {"name"};
        // Ordering is grouped by the same column that defaultFilter narrows by, so one type's
        // references form one ordered group.
        t.orderGroup = {"name"};
        t.dictionaryColumns = {{"loadmode", "逻辑标志"}, {"refmode", "逻辑标志"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_voucher_ref_settings)

}  // namespace orvex::server
