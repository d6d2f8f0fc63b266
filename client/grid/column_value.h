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
namespace column_value_text {
inline constexpr const char* integerRange = "超出整数的范围(-9223372036854775808 至 9223372036854775807)";
inline constexpr const char* moneyRange = "超出金额的范围(-922337203685477.58 至 922337203685477.58)";
inline constexpr const char* notCents = "金额只能精确到分(两位小数)";
inline constexpr const char* fraction = "整数列不能有小数";
inline constexpr const char* truthValue = "单元格是逻辑值(TRUE/FALSE), 不是数字";
inline constexpr const char* dateValue = "单元格是日期, 不是数字";
}  // namespace column_value_text

// The kind of a column: its layout's data type (整形 5, 货币 8, 浮点 11) or its field's type (the
// integer types, the currency type, the floating ones); Text for anything else.
TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType);

// Returns what a column of the kind stores for a value given it. A text is read by
// orvex::client::ReadExactNumber with the kind's decimals (0, money 2, float any); a text of
// blanks only is Null. A workbook's number is a double already: a float column takes it as it is,
// an integer column when it is whole, a money column the amount it shows at two decimals when the
// double is that amount's nearest double or one step from it. An integer is a 64-bit one; money
// comes back as its decimal text with two decimals. Anything else — a number beyond the kind's
// range, a fraction in an integer column, a text the reader refuses, a truth value or a date —
// throws std::invalid_argument with the reason. A Text column's value comes back unchanged.
orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given);
