/*
 * Builds and registers the settings of sm_parameter, name and value pairs keyed by name, which
 * drive the form C operations of blo_sm_parameter.h.
 */
#include "server/reference/dpo_sm_parameter.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_parameter_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_parameter";
        t.caption = "参数设置";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "名称"},
            {.name = "hvalue", .caption = "值"},
        };
        // A unique name lets a single parameter be found by its name alone.
        t.uniqueKey = {"name"};
        // hvalue is matched by Contains like name, so a parameter can be found by part of its
        // value.
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Contains},
                          {"hvalue", QueryOperator::Contains}};
        // Both columns carry true, the flag that goes with the Contains columns.
        t.searchColumns = {{"name", true}, {"hvalue", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        t.superUserWrites = true;  // the parameters are the installation's
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_parameter_settings)

}  // namespace orvex::server
