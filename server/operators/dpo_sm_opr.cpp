#include "server/operators/dpo_sm_opr.h"

#include "server/numbering/dpo_sm_events_notify.h"
#include "server/numbering/dpo_sm_events_publish.h"
#include "server/numbering/dpo_sm_vpd_list.h"
#include "server/operators/dpo_sm_opr_desktop.h"
#include "server/operators/dpo_sm_opr_subsystem.h"
#include "server/operators/dpo_sm_opr_tools.h"
#include "server/reference/dpo_sm_partaker.h"

namespace orvex::server {

const TableSettings& sm_opr_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_opr";
        t.caption = "人员";
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"code", "登录名称", ColumnKind::Text},
            {"name", "姓名", ColumnKind::Text},
            {"passwd", "登录口令", ColumnKind::Text},
            {"oprtype", "人员类型", ColumnKind::Text},
            {"sex", "性别", ColumnKind::Text},
            {"duty", "职务", ColumnKind::Text},
            {"dept", "部门", ColumnKind::Text},
            {"tel", "电话", ColumnKind::Text},
            {"mobile", "手机", ColumnKind::Text},
            {"email", "电子邮件", ColumnKind::Text},
            {"addr", "家庭地址", ColumnKind::Text},
            {"birthday", "出生日期", ColumnKind::Text},
            {"remark", "备注", ColumnKind::Text},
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
        // Named by accessor: those tables name sm_opr in turn.
        t.deleteChecks = {{sm_partaker_settings, "creator"},
                          {sm_events_publish_settings, "opr"},
                          {sm_events_notify_settings, "sendoprid"},
                          {sm_vpd_list_settings, "makopr"}};
        t.deleteCascades = {{sm_opr_desktop_settings, "opr"},
                            {sm_opr_tools_settings, "opr"},
                            {sm_opr_subsystem_settings, "opr"},
                            {sm_events_notify_settings, "opr"}};
        t.superUserWrites = true;
        t.secretColumns = {"passwd"};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
