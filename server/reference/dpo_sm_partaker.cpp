#include "server/reference/dpo_sm_partaker.h"

#include "server/frame/table_registry.h"
#include "server/reference/bfo_sm_partaker.h"

namespace orvex::server {

const TableSettings& sm_partaker_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_partaker";
        t.caption = "通讯录";
        // creator is the one column without a default: an entry always names who keeps it.
        // The operator delete refuses while an entry names the operator as its keeper.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "名称"},
            {.name = "code", .caption = "查询码"},
            {.name = "symbol", .caption = "称谓"},
            {.name = "relatype", .caption = "关系类型"},
            {.name = "relagrade", .caption = "关系程度"},
            {.name = "tel", .caption = "电话"},
            {.name = "mobile", .caption = "手机"},
            {.name = "email", .caption = "电子邮件"},
            {.name = "company", .caption = "工作单位"},
            {.name = "duty", .caption = "职务"},
            {.name = "precinct", .caption = "管辖范围"},
            {.name = "kidney", .caption = "性格"},
            {.name = "fancy", .caption = "爱好"},
            {.name = "birthday", .caption = "生日"},
            {.name = "homeaddr", .caption = "家庭地址"},
            {.name = "business", .caption = "商业机会"},
            {.name = "creator", .caption = "创建人", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Refuse, .position = 1}},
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
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // Each operator keeps his own address book: the keeper of a new entry is the caller, and
        // the business object shows an operator only his own entries (the super user all).
        t.prepareBag = withCreatorOfSession;
        t.ownerColumns = {"creator"};
        t.orderGroup = {"creator"};  // each operator's address book is ordered on its own
        t.businessObject = businessObjectOf<Tbfo_sm_partaker>;
        t.dictionaryColumns = {
            {"symbol", "称谓"}, {"relatype", "关系类型"}, {"relagrade", "关系程度"}, {"duty", "职务"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_partaker_settings)

}  // namespace orvex::server
