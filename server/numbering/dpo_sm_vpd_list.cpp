#include "server/numbering/dpo_sm_vpd_list.h"

namespace orvex::server {

const TableSettings& sm_vpd_list_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_vpd_list";
        t.caption = "确认单据明细表";
        // Dates and times are stored as the caller gives them; makopr has no default, as every
        // confirmation has a confirming operator.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"vocno", "单据编号", ColumnKind::Text},
            {"code", "查询码", ColumnKind::Text},
            {"vocname", "单据名称", ColumnKind::Text},
            {"trxdate", "单据日期", ColumnKind::Text},
            {"brief", "单据摘要", ColumnKind::Text},
            {"org", "对方单位", ColumnKind::Text},
            {"dept", "业务部门", ColumnKind::Text},
            {"person", "经办人员", ColumnKind::Text},
            {"vocflag", "单据字", ColumnKind::Text},
            {"makdate", "确认日期", ColumnKind::Text},
            {"maktime", "确认时间", ColumnKind::Text},
            {"makopr", "确认人员", ColumnKind::Integer, true, false},
            {"status", "单据状态", ColumnKind::Text},
            {"tfrflag", "转储标志", ColumnKind::Text},
        };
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
        t.searchColumns = {{"vocno", true}, {"code", true},    {"vocname", true}, {"org", false},
                           {"dept", true},  {"person", true},  {"vocflag", false}, {"tfrflag", false}};
        t.displayOrder = true;
        // The register refuses the deletion of an operator it still names.
        t.referenceChecks = {"makopr"};
        t.dictionaryColumns = {{"org", "对方单位"}};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
