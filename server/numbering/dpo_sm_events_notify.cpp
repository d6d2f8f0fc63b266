#include "server/numbering/dpo_sm_events_notify.h"

#include "server/frame/table_registry.h"
#include "server/numbering/bfo_sm_events_notify.h"

namespace orvex::server {

const TableSettings& sm_events_notify_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_events_notify";
        t.caption = "事件提醒";
        // Recipient and sender have no default: a notice is always from someone to someone.
        // An operator who sent notices cannot be deleted; the notices addressed to him go with him.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "seqno", .caption = "事件提醒号"},
            {.name = "opr", .caption = "人员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Cascade, .position = 4}},
            {.name = "sorttype", .caption = "事件分类"},
            {.name = "sendoprname", .caption = "发送人员"},
            {.name = "sendoprid", .caption = "发送人员", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Refuse, .position = 3}},
            {.name = "hdate", .caption = "日期"},
            {.name = "htime", .caption = "时间"},
            {.name = "subject", .caption = "主题"},
            {.name = "content", .caption = "内容"},
            {.name = "execpro", .caption = "处理程序"},
            {.name = "parameter", .caption = "程序参数"},
            {.name = "excutetype", .caption = "执行类型"},
            {.name = "status", .caption = "处理标志"},
        };
        t.uniqueKey = {"seqno"};
        t.queryColumns = {
            {"rid", QueryOperator::Equal},         {"seqno", QueryOperator::Suffix},
            {"opr", QueryOperator::Prefix},        {"sorttype", QueryOperator::Equal},
            {"sendoprname", QueryOperator::Contains}, {"sendoprid", QueryOperator::Contains},
            {"hdate", QueryOperator::Equal},       {"htime", QueryOperator::Equal},
            {"subject", QueryOperator::Contains},  {"content", QueryOperator::Prefix},
            {"execpro", QueryOperator::Equal},     {"parameter", QueryOperator::Equal},
            {"excutetype", QueryOperator::Equal},  {"status", QueryOperator::Equal},
        };
        t.searchColumns = {{"seqno", true},   {"opr", true},     {"sendoprname", true}, {"sendoprid", true},
                           {"subject", true}, {"content", true}, {"excutetype", false}, {"status", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        t.dictionaryColumns = {{"sorttype", "事件分类类型"}, {"status", "事件处理标志"}};
        // Its insert numbers the notice from the rule "事件提醒序号" and is sent by the caller; a
        // notice is seen, changed and deleted only by its sender and its recipient (and the super
        // user).
        t.prepareBag = withSenderOfSession;
        t.ownerColumns = {"sendoprid", "opr"};
        t.businessObject = businessObjectOf<Tbfo_sm_events_notify>;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_events_notify_settings)

}  // namespace orvex::server
