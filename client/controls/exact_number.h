#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

// The one reader of a number given whole, whichever way it came: typed and left, pasted, dropped,
// a grid cell, a text file's or a workbook's text. Pure functions; any thread.
namespace orvex::client {

// The most significant digits a number keeps exactly (a double holds any fifteen).
inline constexpr int kExactDigits = 15;

// Why a text is no number of the reader.
inline constexpr const char* kInvalidNumberText = "输入的浮点数无效";
inline constexpr const char* kStraySeparatorText = "逗号只能用作千位分隔符, 每三位数字一个, 如 1,234,567.89";
inline constexpr const char* kInvalidIntegerText = "无效的整数";
inline constexpr const char* kIntegerFractionText = "整数列不能有小数";
inline constexpr const char* kIntegerRangeText = "超出整数的范围(-9223372036854775808 至 9223372036854775807)";
// The range of a 32-bit integer: the whole-number entry's, and a grid column of that type's.
inline constexpr const char* kInteger32RangeText = "超出整数的范围(-2147483648 至 2147483647)";
inline constexpr const char* kInvalidAmountText = "无效的金额";
inline constexpr const char* kAmountCentsText = "金额只能精确到分(两位小数)";
inline constexpr const char* kAmountRangeText = "超出金额的范围(-922337203685477.58 至 922337203685477.58)";
// An amount as a currency field keeps it: ten-thousandths, the field's own range.
inline constexpr const char* kAmountPlacesText = "金额最多有四位小数(精确到0.0001)";
inline constexpr const char* kAmountFullRangeText = "超出金额的范围(-922337203685477.5808 至 922337203685477.5807)";

// Returns the text's number exactly, or nothing for a text of blanks only. Full-width characters
// (an input method's "１２３", "，") read as their ASCII forms, any blank (the ideographic space, the
// no-break space) as a blank.
// A thousand separator stands only between groups of three digits before the decimal point
// ("1,234.5"); any other separator — "1,5", "12,34", "1,2,3", a text of separators only — throws
// std::invalid_argument with kStraySeparatorText. It throws with kInvalidNumberText when the text
// is no number otherwise (a lone sign included), has more than `decimals` decimals once an
// exponent is written out (decimals < 0: any count), or more significant digits than
// kExactDigits: a number is never rounded into another. The text is read once, without copies.
std::optional<double> ReadExactNumber(const QString& text, int decimals);
std::optional<double> ReadExactNumber(std::string_view utf8, int decimals);

// The same text read as a whole number, every digit of it, never through a double: nothing for
// blanks only; refused as above, with kInvalidIntegerText for a text that is no number, with
// kIntegerFractionText for a fraction once an exponent is written out ("2.5"; "2.50e1" is 25) and
// with kIntegerRangeText past a 64-bit integer.
std::optional<std::int64_t> ReadExactInteger(const QString& text);
std::optional<std::int64_t> ReadExactInteger(std::string_view utf8);

// The same text read as an amount in whole cents, every digit of it, never through a double:
// nothing for blanks only; refused with kInvalidAmountText for a text that is no number, with
// kAmountCentsText for a third decimal and with kAmountRangeText past what a currency field holds
// at two decimals (±922337203685477.58).
std::optional<std::int64_t> ReadExactCents(const QString& text);
std::optional<std::int64_t> ReadExactCents(std::string_view utf8);

// The same text read as an amount in the ten-thousandths a currency field keeps (a
// Currency::scaled), every digit of it: nothing for blanks only; refused with kInvalidAmountText
// for a text that is no number, with kAmountPlacesText for a fifth decimal and with
// kAmountFullRangeText past the field's range.
std::optional<std::int64_t> ReadExactAmount(const QString& text);
std::optional<std::int64_t> ReadExactAmount(std::string_view utf8);

}  // namespace orvex::client
