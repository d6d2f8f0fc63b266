/*
 * Describes the table tst_price to the server frame and registers that description. The standard
 * operations and the window then both work from this one object. The settings are built on the
 * first call by a lambda that initializes a function-local static. Later calls return that same
 * object.
 */
#include "tests/client/windows/price_list/dpo_tst_price.h"

#include "server/frame/table_registry.h"

namespace orvex::server {

const TableSettings& tst_price_settings() {
    // C++ runs this initializer once, even when first calls race.
    static const TableSettings settings = [] {
        TableSettings t;
        t.name = "tst_price";
        t.caption = "价格表";
        t.columns = {
            {.name = "rid", .kind = ColumnKind::Integer, .notNull = false, .defaulted = false},
            {.name = "orderno", .caption = "记录顺序", .kind = ColumnKind::Integer},
            {.name = "code", .caption = "编号"},
            {.name = "name", .caption = "名称"},
            {.name = "price", .caption = "价格", .kind = ColumnKind::Money},
            {.name = "unit", .caption = "单位"},
            // A newcomer's reference column, declared as the README shows; 0 names no operator.
            {.name = "manager", .caption = "负责人", .kind = ColumnKind::Integer,
             .references = {.table = "sm_opr", .onDelete = DeleteRule::Refuse, .position = 9, .zeroNamesNoRow = true}},
        };
        // The unit column draws its values from the dictionary 计量单位, the name the window's unit
        // entry also uses.
        t.dictionaryColumns = {{"unit", "计量单位"}};
        t.uniqueKey = {"code"};
        // A query matches rid exactly, while code and name match when they contain the text given.
        t.queryColumns = {{"rid", QueryOperator::Equal}, {"code", QueryOperator::Contains}, {"name", QueryOperator::Contains}};
        t.searchColumns = {{"code", true}, {"name", true}};
        t.displayOrder = true;
        return t;
    }();
    return settings;
}

ORVEX_REGISTER_TABLE(tst_price_settings)

}  // namespace orvex::server
