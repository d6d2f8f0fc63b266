#include "server/frame/dpo_sm_seqno.h"

namespace orvex::server {

const TableSettings& sm_seqno_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_seqno";
        t.caption = "流水号控制表";
        t.columns = {
            {"rid", "", ColumnKind::Integer, false, false},
            {"orderno", "记录顺序", ColumnKind::Integer},
            {"name", "单据名称", ColumnKind::Text},
            {"codetype", "编码方式", ColumnKind::Text},
            {"prefixlen", "前缀长度", ColumnKind::Integer},
            {"prefixstr", "编号前缀", ColumnKind::Text},
            {"seqnolen", "流水长度", ColumnKind::Integer},
            {"seqno", "当前号码", ColumnKind::Integer},
            {"seqtype", "流水类型", ColumnKind::Text},
            {"subsystem", "对应系统", ColumnKind::Text},
            {"remark", "备注", ColumnKind::Text},
        };
        t.uniqueKey = {"name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},      {"name", QueryOperator::Contains},
                          {"codetype", QueryOperator::Equal}, {"prefixstr", QueryOperator::Equal},
                          {"seqtype", QueryOperator::Equal},  {"subsystem", QueryOperator::Equal}};
        t.searchColumns = {{"name", true}, {"codetype", false}, {"prefixstr", false}, {"seqtype", false},
                           {"subsystem", false}};
        t.displayOrder = true;
        t.superUserWrites = true;  // a rule changes every number drawn after it
        return t;
    }();
    return settings;
}

}  // namespace orvex::server
