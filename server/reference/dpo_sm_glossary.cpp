/*
 * Builds and registers the settings of sm_glossary, the glossary categories, which drive the form
 * A operations in blo_sm_glossary.h.
 */
#include "server/reference/dpo_sm_glossary.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_glossary_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_glossary";
        t.caption = "常用词汇分类";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "词汇名称"},
            {.name = "descr", .caption = "词汇说明"},
        };
        // Unique because entries point at a category through this text, so two rows with one name
        // would share their entries.
        t.uniqueKey = {"name"};
        // Only rid and name can filter a query here; descr is neither queried nor searched.
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Contains}};
        t.searchColumns = {{"name", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_glossary_settings)

}  // namespace orvex::server
