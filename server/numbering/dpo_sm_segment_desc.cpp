/*
 * Defines and registers the settings of the segment ranges in a static built on first call. Rows
 * are keyed by segment name plus label, and GetDefault is narrowed to a single segment.
 */
#include "server/numbering/dpo_sm_segment_desc.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_segment_desc_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_segment_desc";
        t.caption = "分段内容";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "分段名称"},
            {.name = "lab", .caption = "标签"},
            {.name = "hlow", .caption = "下限"},
            {.name = "hhigh", .caption = "上限"},
            {.name = "radix", .caption = "基数"},
        };
        // A label is unique only within its segment, so two segments may each have a label of the
        // same text.
        t.uniqueKey = {"name", "lab"};
        // The bounds and the radix match by substring, so a query for 10 also returns a row whose
        // bound is 100.
        t.queryColumns = {{"rid", QueryOperator::Equal},        {"name", QueryOperator::Equal},
                          {"lab", QueryOperator::Contains},     {"hlow", QueryOperator::Contains},
                          {"hhigh", QueryOperator::Contains},   {"radix", QueryOperator::Contains}};
        // As elsewhere, name is the only search column marked false and the only one with Equal.
        t.searchColumns = {{"name", false}, {"lab", true}, {"hlow", true}, {"hhigh", true}, {"radix", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // GetDefault answers the ranges of one segment.
        t.defaultFilter = {"name"};
        t.orderGroup = {"name"};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_segment_desc_settings)

}  // namespace orvex::server
