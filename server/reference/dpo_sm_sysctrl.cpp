/*
 * Describes the sm_sysctrl table and registers it with the table registry. The description is a
 * TableSettings built once, on the first call, holding the columns, the unique key, the query and
 * search columns, and the dictionary named for ctype. Every call returns that same object by
 * reference.
 */
#include "server/reference/dpo_sm_sysctrl.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_sysctrl_settings() {
    // The lambda runs only on the first call. C++ makes this initialisation happen once even when
    // first calls race, so the registry and any caller share one object.
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_sysctrl";
        t.caption = "系统控制分类";
        // rid alone is declared neither notNull nor defaulted. Every other column keeps
        // TableSettings' own defaults for the fields its designated initializer leaves out.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "控制名称"},
            {.name = "ctype", .caption = "控制类型"},
            {.name = "descr", .caption = "控制说明"},
        };
        t.uniqueKey = {"name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Prefix},
                          {"ctype", QueryOperator::Prefix},
                          {"descr", QueryOperator::Contains}};
        // The same three text columns are searched that are queried by Prefix or Contains. rid is
        // left out of search.
        t.searchColumns = {{"name", true}, {"ctype", true}, {"descr", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        t.dictionaryColumns = {{"ctype", "控制类型"}};
        t.superUserWrites = true;  // an option changes how the whole system behaves
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_sysctrl_settings)

}  // namespace orvex::server
