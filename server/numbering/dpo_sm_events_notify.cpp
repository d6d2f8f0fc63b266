#include "server/numbering/dpo_sm_events_notify.h"

namespace orvex::server {

const TableSettings& sm_events_notify_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_events_notify";
        t.caption = "事件提醒";
        // Recipient and sender have no default: a notice is always from someone to someone.
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"seqno", "事件提醒号", ColumnKind::Text},
            {"opr", "人员", ColumnKind::Integer, true, false},
            {"sorttype", "事件分类", ColumnKind::Text},
            {"sendoprname", "发送人员", ColumnKind::Text},
            {"sendoprid", "发送人员", ColumnKind::Integer, true, false},
            {"hdate", "日期", ColumnKind::Text},
            {"htime", "时间", ColumnKind::Text},
            {"subject", "主题", ColumnKind::Text},
            {"content", "内容", ColumnKind::Text},
            {"execpro", "处理程序", ColumnKind::Text},
            {"parameter", "程序参数", ColumnKind::Text},
            {"excutetype", "执行类型", ColumnKind::Text},
            {"status", "处理标志", ColumnKind::Text},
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
        t.displayOrder = true;
        // An operator who sent notices cannot be deleted; the notices addressed to him go with him.
        t.referenceChecks = {"sendoprid"};
        t.referenceColumns = {"opr"};
        t.dictionaryColumns = {{"sorttype", "事件分类类型"}, {"status", "事件处理标志"}};
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
