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

namespace {
std::uint64_t key(std::size_t row, std::size_t column) { return (static_cast<std::uint64_t>(row) << 16) | column; }
}  // namespace

const WrittenCell* SheetData::writtenAt(std::size_t row, std::size_t column) const {
    if (written.empty()) return nullptr;
    const auto found = written.find(key(row, column));
    return found == written.end() ? nullptr : &found->second;
}

void SheetData::setWritten(std::size_t row, std::size_t column, WrittenCell cell) {
    // A cell the file writes again keeps only what it writes last.
    if (cell.text.empty()) written.erase(key(row, column));
    else written[key(row, column)] = std::move(cell);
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

std::string TooManyRowsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的行数超出范围(最多%1行)").arg(limits.maxRows).toStdString();
}

std::string TooManyColumnsText(const WorkbookLimits& limits) {
    return QStringLiteral("工作表的列数超出范围(最多%1列)").arg(limits.maxColumns).toStdString();
}
