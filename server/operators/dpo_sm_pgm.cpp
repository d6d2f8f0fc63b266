#include "server/operators/dpo_sm_pgm.h"

#include "server/operators/dpo_sm_opr_desktop.h"
#include "server/operators/dpo_sm_subsystem_pgm.h"

namespace orvex::server {

const TableSettings& sm_pgm_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_pgm";
        t.caption = "功能程序";
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"gbname", "中文名称", ColumnKind::Text},
            {"jobname", "功能名称", ColumnKind::Text},
            {"code", "查询码", ColumnKind::Text},
            {"dllname", "程序文件", ColumnKind::Text},
            {"relpath", "相对路径", ColumnKind::Text},
            {"version", "版本", ColumnKind::Text},
            {"descr", "程序描述", ColumnKind::Text},
        };
        t.uniqueKey = {"jobname"};
        t.queryColumns = {{"rid", QueryOperator::Equal},        {"gbname", QueryOperator::Contains},
                          {"jobname", QueryOperator::Contains}, {"code", QueryOperator::Prefix},
                          {"dllname", QueryOperator::Contains}, {"relpath", QueryOperator::Contains},
                          {"version", QueryOperator::Contains}};
        t.searchColumns = {{"gbname", true},  {"jobname", true}, {"code", true},
                           {"dllname", true}, {"relpath", true}, {"version", true}};
        t.displayOrder = true;
        // Nothing refuses the delete of a program: its desktop icons and its bindings go with it.
        t.deleteCascades = {{sm_opr_desktop_settings, "pgmid"}, {sm_subsystem_pgm_settings, "pgmid"}};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
