#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

// What an .xls workbook's first sheet holds that the library reading its cells does not give as
// it is: the truth and error values (BOOLERR records), which it gives as integers, the numbers
// behind its date texts (which it works out with a calendar of its own) and the date system. Read
// from the file's bytes: its compound document's workbook stream, then the first sheet's records.
// Pure function; any thread.

// What a BOOLERR cell holds: a truth value, or an error value; `value` is the truth (0 or 1) or the
// error's code (0x07 for #DIV/0!).
enum class XlsCellKind : std::uint8_t { Truth, Error };
struct XlsTruthCell {
    XlsCellKind kind;
    std::uint8_t value;
};

// Cells keyed by row * 65536 + column, as SheetData keys them: the truth and error cells, and the
// number of every number cell (NUMBER, RK, MULRK and a formula's number), as the file stores it.
// date1904 when the workbook counts its dates from 1904. A file whose structure cannot be followed
// gives what was found before the fault (the cell reader reports the fault itself).
struct XlsSheetRecords {
    std::unordered_map<std::uint64_t, XlsTruthCell> truth;
    std::unordered_map<std::uint64_t, double> numbers;
    bool date1904 = false;
};
XlsSheetRecords ReadXlsSheetRecords(std::string_view bytes);
