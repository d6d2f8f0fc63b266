#pragma once

#include <cstdint>

#include <QString>

#include "platform/recordset.h"
#include "platform/variant.h"

// What a grid column takes from the operator or a file, read by the reader of the entry of its
// kind, so a cell typed, pasted or dropped and an imported value are read alike: the value it
// says exactly, or refused with the entry's message. Pure functions; any thread.

enum class TColumnValueKind { Text, Integer, Float, Money };

// The kind of a column: its layout's data type (整形 5, 货币 8, 浮点 11) or its field's type (the
// integer types, the currency type, the floating ones); Text for anything else.
TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType);

// Returns what a column of the kind stores for a value given it: a text is read as the entry of
// the kind reads it; a number of a workbook by its shortest exact text. A number the kind cannot
// hold exactly (a fraction in an integer column, more than two decimals of money, more significant
// digits than a number keeps) throws std::invalid_argument with the entry's message; a Text
// column's value and an empty text come back unchanged.
orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given);
