#include "server/operators/dpo_sm_opr.h"

#include "server/frame/table_registry.h"
#include "server/operators/bfo_sm_opr.h"

namespace orvex::server {

const TableSettings& sm_opr_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr";
        t.caption = "人员";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "code", .caption = "登录名称"},
            {.name = "name", .caption = "姓名"},
            {.name = "passwd", .caption = "登录口令"},
            {.name = "oprtype", .caption = "人员类型"},
            {.name = "sex", .caption = "性别"},
            {.name = "duty", .caption = "职务"},
            {.name = "dept", .caption = "部门"},
            {.name = "tel", .caption = "电话"},
            {.name = "mobile", .caption = "手机"},
            {.name = "email", .caption = "电子邮件"},
            {.name = "addr", .caption = "家庭地址"},
            {.name = "birthday", .caption = "出生日期"},
            {.name = "remark", .caption = "备注"},
        };
        t.uniqueKey = {"code"};
        t.queryColumns = {{"rid", QueryOperator::Equal},       {"code", QueryOperator::Contains},
                          {"name", QueryOperator::Contains},   {"oprtype", QueryOperator::Equal},
                          {"sex", QueryOperator::Equal},       {"duty", QueryOperator::Equal},
                          {"dept", QueryOperator::Equal},      {"tel", QueryOperator::Contains},
                          {"mobile", QueryOperator::Contains}, {"email", QueryOperator::Contains},
                          {"addr", QueryOperator::Contains},   {"birthday", QueryOperator::Contains}};
        t.searchColumns = {{"code", true},  {"name", true},   {"sex", false},  {"duty", false},
                           {"dept", false}, {"tel", true},    {"mobile", true}, {"email", true},
                           {"addr", true},  {"birthday", true}};
        t.displayOrder = true;
        t.propertyColumn = "name";
        t.dictionaryColumns = {{"sex", "性别"}, {"duty", "人员职务"}, {"dept", "部门"}};
        t.superUserWrites = true;
        t.secretColumns = {"passwd"};
        // Passwords are stored hashed, hashed before the write's transaction holds the database;
        // a new password ends the operator's other sessions and the super user stays: see
        // Tbfo_sm_opr. The rows of other tables that name an operator declare, on their columns,
        // whether they refuse its delete or go with it.
        t.prepareBag = withPasswordHashed;
        t.businessObject = businessObjectOf<Tbfo_sm_opr>;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_opr_settings)

}  // namespace orvex::server
