/*
 * Defines the event catalogue's table settings once, in a function-local static built by a lambda
 * on first call, and registers that accessor with the table registry. Every later call returns the
 * same object.
 */
#include "server/numbering/dpo_sm_events.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_events_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_events";
        t.caption = "事件";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "事件名称"},
            {.name = "types", .caption = "事件类型"},
            {.name = "subject", .caption = "事件主题"},
            {.name = "execpro", .caption = "处理程序"},
            {.name = "parameter", .caption = "程序参数"},
        };
        t.uniqueKey = {"name"};
        // rid, name, execpro and parameter need the whole value, while types and subject match by
        // prefix.
        t.queryColumns = {{"rid", QueryOperator::Equal},      {"name", QueryOperator::Equal},
                          {"types", QueryOperator::Prefix},   {"subject", QueryOperator::Prefix},
                          {"execpro", QueryOperator::Equal},  {"parameter", QueryOperator::Equal}};
        // Each column marked false here has the Equal operator in queryColumns, and each marked
        // true has Prefix.
        t.searchColumns = {{"name", false}, {"types", true}, {"subject", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_events_settings)

}  // namespace orvex::server
