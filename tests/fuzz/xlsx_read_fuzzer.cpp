// Whatever the bytes, importing a workbook (.xlsx, or .xls told by its first bytes) either fails
// with WorkbookError or gives a sheet within the limits whose cells the import's own rules read
// into columns of every kind or refuse with their message: no crash, no read outside a buffer, no
// hang, no allocation beyond the fuzzer's memory limit.

#include <cstdlib>
#include <exception>

#include "client/grid/imported_cell.h"
#include "client/grid/xlsx_reader.h"

namespace {

// A column of each kind a grid's field can be, as the import reads its cells.
const ImportedColumn kColumns[] = {
    {false, TColumnValueKind::Text, orvex::AdoType::adVarChar},
    {false, TColumnValueKind::Integer, orvex::AdoType::adSmallInt},
    {false, TColumnValueKind::Integer, orvex::AdoType::adBigInt},
    {false, TColumnValueKind::Float, orvex::AdoType::adDouble},
    {false, TColumnValueKind::Money, orvex::AdoType::adCurrency},
    {true, TColumnValueKind::Text, orvex::AdoType::adDBTimeStamp},
};

// The import's steps after the reading: the header's and rows' count, the headers' texts, then
// every stored cell of the counted rows into each kind of column, a refused one told as the import
// tells it.
void importCells(const SheetData& sheet) {
    const int columns = countSheetColumns(sheet);
    const int rows = countSheetRows(sheet, columns);
    for (int c = 0; c < columns; ++c) (void)importedCellText(sheet.cell(0, static_cast<std::size_t>(c)), sheet.writtenAt(0, static_cast<std::size_t>(c)));
    for (std::size_t r = 1; r < static_cast<std::size_t>(rows) && r < sheet.rowCount(); ++r) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(columns) && c < sheet.cellCount(r); ++c) {
            for (const ImportedColumn& column : kColumns) {
                try {
                    (void)importedValue(sheet.cell(r, c), sheet.writtenAt(r, c), column);
                } catch (const std::exception& error) {
                    if (importedCellRefused(r + 1, sheet.cell(0, c), sheet.cell(r, c), sheet.writtenAt(r, c), error).isEmpty()) std::abort();
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WorkbookLimits limits;
    limits.maxCells = 1u << 20;
    limits.maxSheetBytes = 64u << 20;  // keeps each run's memory within the fuzzer's limit
    try {
        const SheetData sheet = readXlsx(std::string_view(reinterpret_cast<const char*>(data), size), limits);
        if (sheet.rowCount() > limits.maxRows || sheet.heldBytes() > limits.maxSheetBytes) std::abort();
        for (std::size_t r = 0; r < sheet.rowCount(); ++r)
            if (sheet.cellCount(r) > limits.maxColumns) std::abort();
        importCells(sheet);
    } catch (const WorkbookError&) {
    }
    return 0;
}
