#include "server/operators/dpo_sm_subsystem.h"

#include "server/operators/dpo_sm_opr_subsystem.h"
#include "server/operators/dpo_sm_subsystem_pgm.h"

namespace orvex::server {

const TableSettings& sm_subsystem_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_subsystem";
        t.caption = "子系统";
        // pid has no default: a subsystem is always placed under a parent, even one that does not exist.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"pid", "父节点", ColumnKind::Integer, true, false},
            {"name", "名称", ColumnKind::Text},
            {"code", "查询码", ColumnKind::Text},
            {"helpfile", "帮助文件", ColumnKind::Text},
            {"descr", "说明", ColumnKind::Text},
        };
        t.uniqueKey = {"pid", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"pid", QueryOperator::Equal},
                          {"name", QueryOperator::Contains},
                          {"code", QueryOperator::Prefix}};
        t.searchColumns = {{"name", true}, {"code", true}};
        t.displayOrder = true;
        t.defaultFilter = {"pid"};
        // The operators' rights on the subsystem and its program bindings go with it; its children
        // stay where they are, under a parent that no longer exists.
        t.deleteCascades = {{sm_opr_subsystem_settings, "subsystemid"}, {sm_subsystem_pgm_settings, "subsystemid"}};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
