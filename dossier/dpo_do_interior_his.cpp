/*
 * Builds the lending history's table settings once, on the first call, and registers them with the
 * frame. Each row is one lending, keyed by its lending number together with its file number. Dates
 * are text columns; orderno, fntimes, fjends and ovdates are the integer columns. Deleting a
 * file's open lending is refused by the catalog's finter reference, not by anything set here.
 */
#include "dossier/dpo_do_interior_his.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& do_interior_his_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "do_interior_his";
        t.caption = "借阅历史";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "fntimes", .caption = "借阅编号", .kind = ColumnKind::Integer},
            {.name = "fnumber", .caption = "文件编号"},
            {.name = "fjdate", .caption = "借阅日期"},
            {.name = "fjperson", .caption = "借阅人员"},
            {.name = "fjdescr", .caption = "借阅说明"},
            {.name = "fjends", .caption = "借阅期限", .kind = ColumnKind::Integer},
            {.name = "fjbdate", .caption = "到期日期"},
            {.name = "bkstatus", .caption = "归还状态"},
            {.name = "fdate", .caption = "归还日期"},
            {.name = "fbperson", .caption = "归还人员"},
            {.name = "ovstatus", .caption = "逾期归还"},
            {.name = "ovdates", .caption = "逾期天数", .kind = ColumnKind::Integer},
        };
        // fntimes repeats across files, so a lending is unique only together with its file number:
        // two different files may each have lending 1.
        t.uniqueKey = {"fntimes", "fnumber"};
        t.queryColumns = {{"rid", QueryOperator::Equal},      {"fntimes", QueryOperator::Equal},
                          {"fnumber", QueryOperator::Contains}, {"fjdate", QueryOperator::Equal},
                          {"fjperson", QueryOperator::Equal}, {"fjbdate", QueryOperator::Equal},
                          {"bkstatus", QueryOperator::Equal}, {"fdate", QueryOperator::Equal},
                          {"fbperson", QueryOperator::Equal}};
        // The true flags pick fnumber alone, the one column that queryColumns also matches with
        // Contains.
        t.searchColumns = {{"fnumber", true},   {"fjdate", false}, {"fjperson", false}, {"fjbdate", false},
                           {"bkstatus", false}, {"fdate", false},  {"fbperson", false}};
        t.searchEqualsWrapped = true;
        t.searchTextBound = true;
        t.displayOrder = true;
        // A lending has no name: its GetPropertyStr answers the empty text for a row it finds.
        t.propertyColumn = "";
        // fjperson and fbperson draw on the same 借阅人员 dictionary, so borrowers and returners share
        // one list. bkstatus and ovstatus hold the kYes or kNo values.
        t.dictionaryColumns = {
            {"fjperson", "借阅人员"}, {"bkstatus", "归还状态"}, {"fbperson", "借阅人员"}, {"ovstatus", "逾期归还"}};
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(do_interior_his_settings)

}  // namespace orvex::server
