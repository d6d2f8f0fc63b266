// Whatever the bytes, reading a workbook (.xlsx, or .xls told by its first bytes) either fails with
// WorkbookError or gives a sheet within the limits: no crash, no read outside a buffer, no hang, no
// allocation beyond the fuzzer's memory limit.

#include <cstdlib>

#include "client/grid/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WorkbookLimits limits;
    limits.maxCells = 1u << 20;  // keeps each run's memory within the fuzzer's limit
    try {
        const SheetData sheet = readXlsx(std::string_view(reinterpret_cast<const char*>(data), size), limits);
        std::size_t cells = 0;
        for (const auto& row : sheet.rows) {
            if (row.size() > limits.maxColumns) std::abort();
            cells += row.size();
        }
        if (sheet.rows.size() > limits.maxRows || cells + sheet.rows.size() > 2 * limits.maxCells) std::abort();
    } catch (const WorkbookError&) {
    }
    return 0;
}
