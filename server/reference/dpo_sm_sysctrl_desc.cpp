/*
 * Describes the sm_sysctrl_desc table, the choices of each system option, and registers it. Its
 * settings are built once, on the first call, and returned by reference. Rows are keyed, filtered
 * and ordered by sysctrltype, so one option's choices are handled as a group.
 */
#include "server/reference/dpo_sm_sysctrl_desc.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_sysctrl_desc_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_sysctrl_desc";
        t.caption = "系统控制说明";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "sysctrltype", .caption = "控制名称"},
            {.name = "deftag", .caption = "缺省"},
            {.name = "name", .caption = "控制选项"},
            {.name = "descr", .caption = "控制说明"},
        };
        // The key pairs sysctrltype with name, so the same choice name may appear once under each
        // option.
        t.uniqueKey = {"sysctrltype", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"sysctrltype", QueryOperator::Equal},
                          {"deftag", QueryOperator::Prefix},
                          {"name", QueryOperator::Contains}};
        t.searchColumns = {{"deftag", true}, {"name", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // The default filter is the same column as the order group, so the rows shown together are
        // the ones numbered together.
        t.defaultFilter = {"sysctrltype"};
        t.orderGroup = {"sysctrltype"};  // one option's choices are ordered among themselves
        t.superUserWrites = true;  // a choice changes how the whole system behaves
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_sysctrl_desc_settings)

}  // namespace orvex::server
