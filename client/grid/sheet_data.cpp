#include "client/grid/sheet_data.h"

#include <QString>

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

std::string FileTooLargeText(const WorkbookLimits& limits) {
    return QStringLiteral("文件过大(超过%1 MB)").arg(limits.maxFileBytes >> 20).toStdString();
}

std::string TooManyCellsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的单元格过多(超过%1个)").arg(limits.maxCells).toStdString();
}

std::string TooManySharedStringsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作簿的共享字符串过多(超过%1个)").arg(limits.maxCells).toStdString();
}
