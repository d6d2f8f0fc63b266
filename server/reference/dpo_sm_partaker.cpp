#include "server/reference/dpo_sm_partaker.h"

namespace orvex::server {

const TableSettings& sm_partaker_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_partaker";
        t.caption = "通讯录";
        // creator is the one column without a default: an entry always names who keeps it.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"name", "名称", ColumnKind::Text},
            {"code", "查询码", ColumnKind::Text},
            {"symbol", "称谓", ColumnKind::Text},
            {"relatype", "关系类型", ColumnKind::Text},
            {"relagrade", "关系程度", ColumnKind::Text},
            {"tel", "电话", ColumnKind::Text},
            {"mobile", "手机", ColumnKind::Text},
            {"email", "电子邮件", ColumnKind::Text},
            {"company", "工作单位", ColumnKind::Text},
            {"duty", "职务", ColumnKind::Text},
            {"precinct", "管辖范围", ColumnKind::Text},
            {"kidney", "性格", ColumnKind::Text},
            {"fancy", "爱好", ColumnKind::Text},
            {"birthday", "生日", ColumnKind::Text},
            {"homeaddr", "家庭地址", ColumnKind::Text},
            {"business", "商业机会", ColumnKind::Text},
            {"creator", "创建人", ColumnKind::Integer, true, false},
        };
        // Two operators may each keep their own entry for the same person.
        t.uniqueKey = {"name", "birthday", "creator"};
        t.queryColumns = {
            {"rid", QueryOperator::Equal},         {"name", QueryOperator::Contains},
            {"code", QueryOperator::Contains},     {"symbol", QueryOperator::Equal},
            {"relatype", QueryOperator::Equal},    {"relagrade", QueryOperator::Equal},
            {"tel", QueryOperator::Contains},      {"mobile", QueryOperator::Contains},
            {"email", QueryOperator::Contains},    {"company", QueryOperator::Contains},
            {"duty", QueryOperator::Equal},        {"precinct", QueryOperator::Contains},
            {"kidney", QueryOperator::Contains},   {"fancy", QueryOperator::Contains},
            {"birthday", QueryOperator::Contains}, {"homeaddr", QueryOperator::Contains},
            {"business", QueryOperator::Contains}, {"creator", QueryOperator::Equal},
        };
        t.searchColumns = {
            {"name", true},       {"code", true},     {"symbol", false},   {"relatype", false},
            {"relagrade", false}, {"tel", true},      {"mobile", true},    {"email", true},
            {"company", true},    {"duty", false},    {"precinct", true},  {"kidney", true},
            {"fancy", true},      {"birthday", true}, {"homeaddr", true},  {"business", true},
        };
        t.displayOrder = true;
        // The operator delete refuses while an entry names the operator as its keeper.
        t.referenceChecks = {"creator"};
        t.dictionaryColumns = {
            {"symbol", "称谓"}, {"relatype", "关系类型"}, {"relagrade", "关系程度"}, {"duty", "职务"}};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
