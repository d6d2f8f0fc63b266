/*
 * Declares the price-list window as data and registers it. prices() fills a WindowDeclaration,
 * which the window's constructor passes to MaintenanceWindowOver. pricesQuery is declared before
 * prices() because the declaration stores its address. Its body names prices as a template
 * argument, so it is defined after.
 */
#include "tests/client/windows/price_list/tst_price_mtn_frm.h"

#include "client/windows/query_exports.h"
#include "client/windows/window_catalogue.h"

namespace {

int pricesQuery(const orvex::Variant& Caption, orvex::Variant& Params);

WindowDeclaration prices() {
    WindowDeclaration d;
    d.table = "tst_price";
    d.entityCaption = "价格";
    d.formCaption = "价格表维护";
    d.dialogCaption = "价格表维护";
    d.buttons = ButtonInsert | ButtonDelete | ButtonUpdate | ButtonUp | ButtonDown | ButtonQuery | ButtonPrint | ButtonExcel |
                ButtonHelp | ButtonExit;
    d.importTitle = "价格导入";
    d.printItems = {{"一览表", "价格一览表"}};
    // The unit entry uses the dictionary 计量单位, the same one the table settings give the unit
    // column.
    d.edits = {PlainEdit("code", "编号", 12).Required(), PlainEdit("name", "名称", 40), MoneyEdit("price", "价格"),
               MemoryEdit("unit", "单位", "计量单位", 10), IntegerEdit("manager", "负责人")};
    // 查询 by a code and by a price typed in the money entry.
    d.queryFields = {PlainEdit("code", "编号", 12), MoneyEdit("price", "价格")};
    d.queryFunction = &pricesQuery;
    return d;
}

int pricesQuery(const orvex::Variant& Caption, orvex::Variant& Params) {
    // DeclaredQuery<prices> builds the query from the declaration itself; the first and third
    // arguments go as empty variants.
    return DeclaredQuery<prices>{}(orvex::Variant(), Caption, orvex::Variant(), Params);
}

}  // namespace

Tfrm_tst_price_mtn::Tfrm_tst_price_mtn(QWidget* owner) : MaintenanceWindowOver(prices(), owner) {}

void RegisterTestWindows() { RegisterMaintenanceWindow<Tfrm_tst_price_mtn>(); }
