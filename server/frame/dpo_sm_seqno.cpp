/*
 * Describes the sm_seqno numbering-rule table to the entity engine. The settings are built once in
 * a function-local static and registered for lookup. Tbfo_sm_seqno is made as the business object
 * for its calls.
 */
#include "server/frame/dpo_sm_seqno.h"

#include "server/frame/bfo_sm_seqno.h"
#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& sm_seqno_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_seqno";
        t.caption = "流水号控制表";
        // rid must stay first, because copyColumns treats column 0 as the rid.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "单据名称"},
            {.name = "codetype", .caption = "编码方式"},
            {.name = "prefixlen", .caption = "前缀长度", .kind = ColumnKind::Integer},
            {.name = "prefixstr", .caption = "编号前缀"},
            {.name = "seqnolen", .caption = "流水长度", .kind = ColumnKind::Integer},
            {.name = "seqno", .caption = "当前号码", .kind = ColumnKind::Integer},
            {.name = "seqtype", .caption = "流水类型"},
            {.name = "subsystem", .caption = "对应系统"},
            {.name = "remark", .caption = "备注"},
        };
        // The name alone is unique, so LocateByAK and LoadExcel's QueryByAK look a rule up by its
        // name.
        t.uniqueKey = {"name"};
        t.queryColumns = {{"rid", QueryOperator::Equal},      {"name", QueryOperator::Contains},
                          {"codetype", QueryOperator::Equal}, {"prefixstr", QueryOperator::Equal},
                          {"seqtype", QueryOperator::Equal},  {"subsystem", QueryOperator::Equal}};
        t.searchColumns = {{"name", true}, {"codetype", false}, {"prefixstr", false}, {"seqtype", false},
                           {"subsystem", false}};
        t.displayOrder = true;
        // In ExchgOrdno, hiddenRowsOfGroup returns rows only when both moved rows share a non-null
        // seqtype. Otherwise the move is judged among the shown rows alone.
        t.orderGroup = {"seqtype"};  // each kind of rule is a window of its own
        t.superUserWrites = true;  // a rule changes every number drawn after it
        t.businessObject = businessObjectOf<Tbfo_sm_seqno>;  // its Update judges a changed prefix
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_seqno_settings)

}  // namespace orvex::server
