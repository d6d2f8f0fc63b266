/*
 * Describes the sm_datadic_desc table to the entity engine. The settings are built once in a
 * function-local static and registered for lookup.
 */
#include "server/frame/dpo_sm_datadic_desc.h"

#include "server/frame/bfo_sm_datadic_desc.h"
#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_datadic_desc_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_datadic_desc";
        t.caption = "数据字典说明";
        // rid must stay first, because copyColumns treats column 0 as the rid and sets it with
        // SetRid.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "使用次序", .kind = ColumnKind::Integer},
            {.name = "datadictype", .caption = "字典名称"},
            {.name = "name", .caption = "字典内容"},
        };
        // datadictype and name together are unique, so LocateByAK and LoadExcel find a row by
        // both.
        t.uniqueKey = {"datadictype", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"datadictype", QueryOperator::Equal},
                          {"name", QueryOperator::Contains}};
        t.searchColumns = {{"datadictype", false}, {"name", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = false;
        // GetDefault matches on datadictype alone, so it returns every row of the given
        // dictionary.
        t.defaultFilter = {"datadictype"};
        t.businessObject = businessObjectOf<Tbfo_sm_datadic_desc>;  // its ExchgOrdno exchanges nothing
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_datadic_desc_settings)

}  // namespace orvex::server
