#include "client/grid/sheet_data.h"

namespace {
const orvex::Variant noValue;
}

const orvex::Variant& SheetData::cell(std::size_t row, std::size_t column) const {
    if (row >= rows.size() || column >= rows[row].size()) return noValue;
    return rows[row][column];
}

bool SheetData::isEmpty(std::size_t row, std::size_t column) const {
    const orvex::Variant& value = cell(row, column);
    if (value.isEmpty() || value.isNull()) return true;
    const std::string* text = value.textIf();
    return text && text->empty();
}
