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
// The reader's own (a number past the kind's range, a fraction in an integer column, a fifth
// decimal of money) are orvex::client's.
namespace column_value_text {
inline constexpr const char* truthValue = "单元格是逻辑值(TRUE/FALSE), 不是数字";
inline constexpr const char* dateValue = "单元格是日期, 不是数字";
// A sheet's number whose double cannot keep apart the integers, or the cents, beside it: what the
// sheet shows of it (%1, its fifteen significant digits) and what the operator can do.
inline constexpr const char* integerDigits =
    "工作表的数字只有15位有效数字, 这个数在工作表中显示为%1, 存不准它的每一位; 请在工作表中把这样的数存为文本后再导入";
inline constexpr const char* amountDigits =
    "工作表的数字只有15位有效数字, 这个金额在工作表中显示为%1, 存不准它的每一位小数; 请在工作表中把这样的金额存为文本后再导入";
}  // namespace column_value_text

// The kind of a column: its layout's data type (整形 5, 货币 8, 浮点 11) or its field's type (the
// integer types, the currency type, the floating ones); Text for anything else.
TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType);

// Returns what a column of the kind stores for a value given it. A text is read by the reader of
// the kind, never through a double: an integer column's by orvex::client::ReadExactInteger (a
// 64-bit integer), a money column's by ReadExactAmount (a Currency of the ten-thousandths its
// field keeps), a float column's by ReadExactNumber; a text of blanks only is Null. A workbook's
// number is a double already: a float column takes it as it is, an integer column when it is a
// whole number, a money column the amount it is exactly, or the amount the sheet shows of it
// when the double is that amount's or one step from it; a currency is taken as it is. Anything
// else — a number beyond the kind's range, a fraction in an integer column, an integer from 2^53
// on (the double of more than one), a text the reader refuses, a double several amounts share, a
// truth value or a date — throws std::invalid_argument with the reason. A Text column's value
// comes back unchanged.
orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given);

// Throws std::invalid_argument naming the field's range when an integer read for it lies outside
// what its type holds (a 32-bit integer's -2147483648 至 2147483647, a 16-bit one's, a byte's);
// any other value or field passes.
void RefuseOutsideField(orvex::AdoType fieldType, const orvex::Variant& value);
