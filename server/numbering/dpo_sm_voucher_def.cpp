/*
 * Defines and registers the voucher-type table's settings in a function-local static. Besides the
 * columns and the match rules, the settings name Tbfo_sm_voucher_def as the business object. The
 * StandardFormA family in blo_sm_voucher_def.h is built over these same settings.
 */
#include "server/numbering/dpo_sm_voucher_def.h"

#include "server/frame/table_registry.h"
#include "server/numbering/bfo_sm_voucher_def.h"

namespace orvex::server {

const TableSettings& sm_voucher_def_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_voucher_def";
        t.caption = "证类定义表";
        // seqname holds the name of a numbering rule as plain text, and nothing in these settings
        // links it to any rule.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "单据名称"},
            {.name = "code", .caption = "查询码"},
            {.name = "trxtype", .caption = "异动类型"},
            {.name = "hlpdll", .caption = "查看DLL"},
            {.name = "seqname", .caption = "流水号名称"},
            {.name = "cancreate", .caption = "是否可生成"},
            {.name = "canimport", .caption = "是否可导入"},
            {.name = "canref", .caption = "是否可关联"},
            {.name = "canreverse", .caption = "是否可红冲"},
            {.name = "remark", .caption = "备注"},
        };
        // The unique name is queried by substring, so a query for a fragment can return several
        // types even though each name occurs once.
        t.uniqueKey = {"name"};
        // remark is never a condition.
        t.queryColumns = {
            {"rid", QueryOperator::Equal},        {"name", QueryOperator::Contains},
            {"code", QueryOperator::Prefix},      {"trxtype", QueryOperator::Equal},
            {"hlpdll", QueryOperator::Equal},     {"seqname", QueryOperator::Contains},
            {"cancreate", QueryOperator::Equal},  {"canimport", QueryOperator::Equal},
            {"canref", QueryOperator::Equal},     {"canreverse", QueryOperator::Equal},
        };
        // Only name, code and seqname, the columns with Contains or Prefix operators, are marked
        // true. trxtype, hlpdll and the four yes/no columns, all Equal, are marked false.
        t.searchColumns = {{"name", true},      {"code", true},      {"trxtype", false},
                           {"hlpdll", false},   {"seqname", true},   {"cancreate", false},
                           {"canimport", false}, {"canref", false},  {"canreverse", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // Its insert names the new type from the rule "S".
        t.businessObject = businessObjectOf<Tbfo_sm_voucher_def>;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_voucher_def_settings)

}  // namespace orvex::server
