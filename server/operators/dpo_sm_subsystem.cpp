#include "server/operators/dpo_sm_subsystem.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_subsystem_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_subsystem";
        t.caption = "子系统";
        // pid has no default: a subsystem is always placed under a parent, even one that does not exist.
        // The operators' rights on the subsystem and its program bindings go with it (their columns'
        // references say so); its children stay where they are, under a parent that no longer exists.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "pid", .caption = "父节点", .kind = ColumnKind::Integer, .defaulted = false},
            {.name = "name", .caption = "名称"},
            {.name = "code", .caption = "查询码"},
            {.name = "helpfile", .caption = "帮助文件"},
            {.name = "descr", .caption = "说明"},
        };
        t.uniqueKey = {"pid", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"pid", QueryOperator::Equal},
                          {"name", QueryOperator::Contains},
                          {"code", QueryOperator::Prefix}};
        t.searchColumns = {{"name", true}, {"code", true}};
        t.displayOrder = true;
        t.defaultFilter = {"pid"};
        t.orderGroup = {"pid"};
        t.superUserWrites = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_subsystem_settings)

}  // namespace orvex::server
