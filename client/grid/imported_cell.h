#pragma once

#include <cstddef>
#include <exception>

#include <QString>

#include "client/grid/column_value.h"
#include "client/grid/sheet_data.h"
#include "platform/recordset.h"
#include "platform/variant.h"

// How an imported value of a column is read: as a date, or as the entry of the column's kind reads
// it, then held to the range of the column's field.
struct ImportedColumn {
    bool date = false;
    TColumnValueKind kind = TColumnValueKind::Text;
    orvex::AdoType field = orvex::AdoType::adVarChar;
};

// A cell as the file writes it: a number as its own text where the file wrote one the value does
// not carry (`written`), else in full; a truth value as a spreadsheet shows it.
QString importedCellText(const orvex::Variant& value, const WrittenCell* written = nullptr);

// What an imported cell stores in a field of the column: a text keeps to the entries' one rule (no
// control character, no direction mark; tabs and line breaks stay), a date column's value is the
// date it names in the system's form, a number column's the number it says, and a text column's
// number the number in full as the file writes it. A cell the reader could not read, a text that
// names no one date, no number the column holds exactly, or a value past the field's range throws
// (std::invalid_argument with the reason, or std::exception), so the row is refused naming the cell.
orvex::Variant importedValue(const orvex::Variant& value, const WrittenCell* written, const ImportedColumn& column);

// The refusal of a file's value that its column cannot hold, naming the row (counted from 1), the
// column's title and the value; the reason of an std::invalid_argument follows on a line of its own.
QString importedCellRefused(std::size_t row, const orvex::Variant& title, const orvex::Variant& value, const WrittenCell* written,
                            const std::exception& error);

// Counting a sheet's data as the import does: the filled cells of the first row up to the first
// empty one (0 when every column is filled), and the rows down to the first row empty in those
// columns (0 when no row is).
int countSheetColumns(const SheetData& sheet);
int countSheetRows(const SheetData& sheet, int columns);
