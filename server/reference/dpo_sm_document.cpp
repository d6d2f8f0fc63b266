#include "server/reference/dpo_sm_document.h"

#include "server/frame/table_registry.h"
#include "server/reference/bfo_sm_document.h"

namespace orvex::server {

const TableSettings& sm_document_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "sm_document";
        t.caption = "文档";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "fno", .caption = "文档编号"},
            {.name = "name", .caption = "文件名"},
            {.name = "content", .caption = "文件内容"},
            {.name = "flag", .caption = "归档标志"},
            {.name = "usedcnt", .caption = "使用记数", .kind = ColumnKind::Integer},
        };
        t.uniqueKey = {"fno"};
        // Only the number and the archive flag are looked at by the queries and the search.
        t.queryColumns = {{"rid", QueryOperator::Equal}, {"fno", QueryOperator::Equal}, {"flag", QueryOperator::Equal}};
        t.searchColumns = {{"fno", false}, {"flag", false}};
        t.searchEqualsWrapped = true;
        t.displayOrder = true;
        // Its insert draws the number, its delete keeps a document in use.
        t.businessObject = businessObjectOf<Tbfo_sm_document>;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(sm_document_settings)

}  // namespace orvex::server
