/*
 * Builds and registers the settings of sm_glossary_desc, whose rows getallitems and getselected
 * find with match conditions on glossarytype.
 */
#include "server/reference/dpo_sm_glossary_desc.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_glossary_desc_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_glossary_desc";
        t.caption = "常用词汇说明";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "glossarytype", .caption = "词汇名称"},
            {.name = "name", .caption = "词汇内容"},
            {.name = "selected", .caption = "选中标志"},
        };
        // The same phrase may stand under two categories, but only once within one.
        t.uniqueKey = {"glossarytype", "name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"glossarytype", QueryOperator::Equal},
                          {"name", QueryOperator::Contains},
                          {"selected", QueryOperator::Equal}};
        // The category and the mark are searched as whole values (false), and the phrase text as a
        // part (true).
        t.searchColumns = {{"glossarytype", false}, {"name", true}, {"selected", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // defaultFilter and orderGroup both name glossarytype, so orderno is counted within each
        // category, as sm_partaker counts it per creator.
        t.defaultFilter = {"glossarytype"};
        t.orderGroup = {"glossarytype"};
        // The window offers the flags of their closed list; every write takes them as it does.
        t.dictionaryColumns = {{"selected", "选中标志"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_glossary_desc_settings)

}  // namespace orvex::server
