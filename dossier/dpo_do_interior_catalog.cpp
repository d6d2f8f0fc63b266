#include "dossier/dpo_do_interior_catalog.h"

#include "dossier/bfo_do_interior_catalog.h"
#include "server/frame/entity_business_object.h"
#include "dossier/request_values.h"
#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& do_interior_catalog_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "do_interior_catalog";
        t.caption = "文件";
        // A file must name an existing dossier, which it keeps from being deleted. Its open
        // lending keeps that lending from being deleted; finter 0 (not lent out) names no
        // lending, and an insert writes the lending state it is given unchecked. Neither column
        // has a default: a new file gives both.
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "文件题名"},
            {.name = "fnumber", .caption = "文件编号"},
            {.name = "dossier", .caption = "案卷目录", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "do_dossier_catalog", .onDelete = DeleteRule::Refuse}},
            {.name = "duty", .caption = "责任者"},
            {.name = "fsource", .caption = "文件来源"},
            {.name = "fdate", .caption = "文件日期"},
            {.name = "limter", .caption = "文件期限"},
            {.name = "secretlvl", .caption = "文件密级"},
            {.name = "pages", .caption = "文件页次"},
            {.name = "pagecount", .caption = "文件页数", .kind = ColumnKind::Integer},
            {.name = "descr", .caption = "备注"},
            {.name = "finter", .caption = "借阅历史", .kind = ColumnKind::Integer, .defaulted = false,
             .references = {.table = "do_interior_his",
                            .onDelete = DeleteRule::Refuse,
                            .zeroNamesNoRow = true,
                            .locatedOnInsert = false}},
            {.name = "fstate", .caption = "文件状态"},
            {.name = "ftimes", .caption = "借阅次数", .kind = ColumnKind::Integer},
        };
        t.uniqueKey = {"fnumber"};
        t.queryColumns = {{"rid", QueryOperator::Equal},       {"name", QueryOperator::Contains},
                          {"fnumber", QueryOperator::Contains}, {"dossier", QueryOperator::Equal},
                          {"duty", QueryOperator::Contains},    {"fsource", QueryOperator::Equal},
                          {"fdate", QueryOperator::Equal},      {"limter", QueryOperator::Equal},
                          {"secretlvl", QueryOperator::Equal},  {"finter", QueryOperator::Equal}};
        t.searchColumns = {{"name", true},   {"fnumber", true}, {"duty", true},      {"fsource", false},
                           {"fdate", false}, {"limter", false}, {"secretlvl", false}};
        t.searchEqualsWrapped = true;
        t.searchTextBound = true;
        t.displayOrder = true;
        t.orderGroup = {"dossier"};  // a dossier's files are ordered among themselves
        t.dictionaryColumns = {{"limter", "文件期限"}, {"secretlvl", "文件密级"}};
        t.businessObject = &businessObjectOf<Tbfo_do_interior_catalog>;
        // Its number is a required entry on every route: blanks alone are none, a number's end blanks no part of it.
        t.prepareBag = orvex::dossier::withFileNumberEntered;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(do_interior_catalog_settings)

}  // namespace orvex::server
