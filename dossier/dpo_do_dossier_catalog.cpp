/*
 * Describes the dossier table to the server frame. A lambda builds the settings into a
 * function-local static on the first call, and every later call returns the same object by
 * reference. ORVEX_REGISTER_TABLE registers the function, so the generated operations and the data
 * object read these settings. They give the columns, the unique key, the query and search columns,
 * the dictionaries and the fnumber preparation.
 */
#include "dossier/dpo_do_dossier_catalog.h"

#include "dossier/request_values.h"
#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& do_dossier_catalog_settings() {
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "do_dossier_catalog";
        t.caption = "案卷";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "name", .caption = "案卷题名"},
            {.name = "fnumber", .caption = "案卷号"},
            {.name = "dotype", .caption = "案卷分类"},
            {.name = "hfyear", .caption = "年度从"},
            {.name = "htyear", .caption = "至"},
            {.name = "limter", .caption = "案卷期限"},
            {.name = "hposition", .caption = "存放位置"},
            {.name = "descr", .caption = "备注"},
        };
        t.uniqueKey = {"fnumber"};
        t.queryColumns = {{"rid", QueryOperator::Equal},       {"name", QueryOperator::Contains},
                          {"fnumber", QueryOperator::Contains}, {"dotype", QueryOperator::Equal},
                          {"hfyear", QueryOperator::Equal},     {"htyear", QueryOperator::Equal},
                          {"limter", QueryOperator::Equal},     {"hposition", QueryOperator::Contains}};
        // The columns flagged true here (name, fnumber, hposition) are the same three that
        // queryColumns matches with Contains.
        t.searchColumns = {{"name", true},    {"fnumber", true}, {"dotype", false},   {"hfyear", false},
                           {"htyear", false}, {"limter", false}, {"hposition", true}};
        t.searchEqualsWrapped = true;
        // The search text comes from the client: it reaches the statement as a parameter.
        t.searchTextBound = true;
        t.displayOrder = true;
        // dotype and limter draw their values from the data-dictionary types named here, which are
        // their captions.
        t.dictionaryColumns = {{"dotype", "案卷分类"}, {"limter", "案卷期限"}};
        // Its number is a required entry on every route: blanks alone are none, a number's end blanks no part of it.
        t.prepareBag = orvex::dossier::withDossierNumberEntered;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(do_dossier_catalog_settings)

}  // namespace orvex::server
