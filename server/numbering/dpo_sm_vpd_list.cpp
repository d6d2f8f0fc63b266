/*
 * Defines and registers the confirmed-voucher register's settings in a static built on first call.
 * The settings fix the columns, the unique voucher number, the link from makopr to sm_opr, the
 * query and search rules, and the dictionary that supplies org. The template queries of this
 * module read the same table by its column names.
 */
#include "server/numbering/dpo_sm_vpd_list.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_vpd_list_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_vpd_list";
        t.caption = "确认单据明细表";
        // Dates and times are stored as the caller gives them; makopr has no default, as every
        // confirmation has a confirming operator.
        // The register refuses the deletion of an operator it still names.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "vocno", .caption = "单据编号"},
            {.name = "code", .caption = "查询码"},
            {.name = "vocname", .caption = "单据名称"},
            {.name = "trxdate", .caption = "单据日期"},
            {.name = "brief", .caption = "单据摘要"},
            {.name = "org", .caption = "对方单位"},
            {.name = "dept", .caption = "业务部门"},
            {.name = "person", .caption = "经办人员"},
            {.name = "vocflag", .caption = "单据字"},
            {.name = "makdate", .caption = "确认日期"},
            {.name = "maktime", .caption = "确认时间"},
            {.name = "makopr", .caption = "确认人员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Refuse, .position = 4}},
            {.name = "status", .caption = "单据状态"},
            {.name = "tfrflag", .caption = "转储标志"},
        };
        // vocno alone is unique, so a number cannot be registered twice even under two voucher
        // names, while code may repeat.
        t.uniqueKey = {"vocno"};
        // brief is never a condition.
        t.queryColumns = {
            {"rid", QueryOperator::Equal},       {"vocno", QueryOperator::Suffix},
            {"code", QueryOperator::Suffix},     {"vocname", QueryOperator::Contains},
            {"trxdate", QueryOperator::Equal},   {"org", QueryOperator::Equal},
            {"dept", QueryOperator::Contains},   {"person", QueryOperator::Contains},
            {"vocflag", QueryOperator::Equal},   {"makdate", QueryOperator::Equal},
            {"maktime", QueryOperator::Equal},   {"makopr", QueryOperator::Equal},
            {"status", QueryOperator::Equal},    {"tfrflag", QueryOperator::Equal},
        };
        // org, vocflag and tfrflag, all Equal in queryColumns, are marked false. trxdate, brief,
        // the confirmation columns and status have no search entry at all.
        t.searchColumns = {{"vocno", true}, {"code", true},    {"vocname", true}, {"org", false},
                           {"dept", true},  {"person", true},  {"vocflag", false}, {"tfrflag", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // org takes its values from a dictionary type whose name is the same text as its caption.
        t.dictionaryColumns = {{"org", "对方单位"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_vpd_list_settings)

}  // namespace orvex::server
