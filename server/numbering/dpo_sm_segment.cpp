/*
 * Defines and registers the segment-name table: three columns, names unique, matched by substring
 * both in queries and in search.
 */
#include "server/numbering/dpo_sm_segment.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_segment_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_segment";
        t.caption = "分段";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "分段名称"},
        };
        // Unique names matter because each range row refers to its segment only by this text.
        t.uniqueKey = {"name"};
        t.queryColumns = {{"rid", QueryOperator::Equal}, {"name", QueryOperator::Contains}};
        t.searchColumns = {{"name", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_segment_settings)

}  // namespace orvex::server
