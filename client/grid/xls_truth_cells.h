#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

// The cells of an .xls workbook's first sheet that hold a truth value or an error value (BOOLERR
// records): the library that reads the cells gives both as integers, which they are not. Read from
// the file's bytes: its compound document's workbook stream, then the first sheet's records. Pure
// function; any thread.

// What a BOOLERR cell holds: a truth value, or an error value; `value` is the truth (0 or 1) or the
// error's code (0x07 for #DIV/0!).
enum class XlsCellKind : std::uint8_t { Truth, Error };
struct XlsTruthCell {
    XlsCellKind kind;
    std::uint8_t value;
};

// Keyed by row * 65536 + column, as SheetData keys cells. A file whose structure cannot be
// followed gives what was found before the fault (the cell reader reports the fault itself).
std::unordered_map<std::uint64_t, XlsTruthCell> ReadXlsTruthCells(std::string_view bytes);
