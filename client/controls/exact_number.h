#pragma once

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

// Returns the text's number exactly, or nothing for a text of blanks only. Full-width characters
// (an input method's "１２３", "，") read as their ASCII forms, the ideographic space as a blank.
// A thousand separator stands only between groups of three digits before the decimal point
// ("1,234.5"); any other separator — "1,5", "12,34", "1,2,3", a text of separators only — throws
// std::invalid_argument with kStraySeparatorText. It throws with kInvalidNumberText when the text
// is no number otherwise (a lone sign included), has more than `decimals` decimals once an
// exponent is written out (decimals < 0: any count), or more significant digits than
// kExactDigits: a number is never rounded into another. The text is read once, without copies.
std::optional<double> ReadExactNumber(const QString& text, int decimals);
std::optional<double> ReadExactNumber(std::string_view utf8, int decimals);

}  // namespace orvex::client
