#pragma once

#include <cstdint>

#include <QString>

#include "platform/recordset.h"
#include "platform/variant.h"

// What a grid column takes from the operator or a file, read by the one number reader the entries
// use, so a cell typed, pasted or dropped and an imported value are read alike: the value it says
// exactly, or refused with the reason. Pure functions; any thread.

enum class TColumnValueKind { Text, Integer, Float, Money };

// Why a value is no number a column of its kind holds, beside the reader's own reasons.
// The reader's own (a number past the kind's range, a fraction in an integer column, a third
// decimal of money) are orvex::client's.
namespace column_value_text {
inline constexpr const char* truthValue = "单元格是逻辑值(TRUE/FALSE), 不是数字";
inline constexpr const char* dateValue = "单元格是日期, 不是数字";
}  // namespace column_value_text

// The kind of a column: its layout's data type (整形 5, 货币 8, 浮点 11) or its field's type (the
// integer types, the currency type, the floating ones); Text for anything else.
TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType);

// Returns what a column of the kind stores for a value given it. A text is read by the reader of
// the kind, never through a double: an integer column's by orvex::client::ReadExactInteger (a
// 64-bit integer), a money column's by ReadExactCents (a Currency of whole cents), a float
// column's by ReadExactNumber; a text of blanks only is Null. A workbook's number is a double
// already: a float column takes it as it is, an integer column when it is a whole number, a money
// column the amount it is exactly, or the one amount whose nearest double it is or lies one step
// from. Anything else — a number beyond the kind's range, a fraction in an integer column, a text
// the reader refuses, a double two amounts share, a truth value or a date — throws
// std::invalid_argument with the reason. A Text column's value comes back unchanged.
orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given);
