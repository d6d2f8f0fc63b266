#include "server/numbering/dpo_sm_events_publish.h"

namespace orvex::server {

const TableSettings& sm_events_publish_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_events_publish";
        t.caption = "事件订阅";
        // The event is named by its text only: deleting an event leaves its subscriptions.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"name", "事件名称", ColumnKind::Text},
            {"opr", "订阅人员", ColumnKind::Integer, true, false},
            {"auto", "执行状态", ColumnKind::Text},
        };
        t.uniqueKey = {"name", "opr"};
        t.queryColumns = {{"rid", QueryOperator::Equal},
                          {"name", QueryOperator::Equal},
                          {"opr", QueryOperator::Equal},
                          {"auto", QueryOperator::Prefix}};
        t.searchColumns = {{"name", false}, {"auto", true}};
        t.displayOrder = true;
        // A subscribed operator cannot be deleted.
        t.referenceChecks = {"opr"};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
