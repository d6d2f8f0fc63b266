/*
 * Builds the settings of the sm_datadic table once and registers them, so the table's standard
 * operations are driven from this data.
 */
#include "server/reference/dpo_sm_datadic.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_datadic_settings() {
    // The immediately called lambda initialises a function-local static once, on first call and
    // thread-safely, and every call returns the same object.
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_datadic";
        t.caption = "数据字典分类";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "字典名称"},
            {.name = "canNew", .caption = "能否新建"},
            {.name = "descr", .caption = "分类说明"},
        };
        t.uniqueKey = {"name"};
        // Only rid and canNew are queried with Equal; name and descr use Contains.
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Contains},
                          {"canNew", QueryOperator::Equal},
                          {"descr", QueryOperator::Contains}};
        // The flag is true for the columns queried by Contains and false for canNew, queried by
        // Equal.
        t.searchColumns = {{"name", true}, {"canNew", false}, {"descr", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // canNew takes its values from the dictionary list named in the second field.
        t.dictionaryColumns = {{"canNew", "逻辑标志"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_datadic_settings)

}  // namespace orvex::server
