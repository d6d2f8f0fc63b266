/*
 * Defines the subscription table's settings in a lazily built static and registers the accessor.
 * The settings hold the columns, the link from opr to sm_opr, the two-column unique key, and the
 * operators used by query and search.
 */
#include "server/numbering/dpo_sm_events_publish.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_events_publish_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_events_publish";
        t.caption = "事件订阅";
        // The event is named by its text only: deleting an event leaves its subscriptions.
        // A subscribed operator cannot be deleted.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "事件名称"},
            {.name = "opr", .caption = "订阅人员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Refuse, .position = 2}},
            {.name = "auto", .caption = "执行状态"},
        };
        // The pair is unique, so an operator subscribes to a given event at most once, while one
        // event may have many subscribers.
        t.uniqueKey = {"name", "opr"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Equal},
                          {"opr", QueryOperator::Equal},
                          {"auto", QueryOperator::Prefix}};
        // opr has no search entry, so only its query entry, an exact match, selects by subscriber.
        t.searchColumns = {{"name", false}, {"auto", true}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_events_publish_settings)

}  // namespace orvex::server
