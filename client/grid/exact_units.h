#pragma once

#include <optional>
#include <string>

#include "platform/variant.h"

// Integers and amounts counted in ten-thousandths, the unit of a currency value, in 128 bits: they
// add and compare without a double, and a sum of any count of currency values a window or a report
// holds stays far inside the range (a currency value is below 2^63 units). Pure functions; any
// thread.

using ExactUnits = __int128;
inline constexpr ExactUnits kUnitsPerOne = 10000;

// The value in ten-thousandths when it is an integer, an amount, or a decimal whose places past the
// fourth are zeros; none for a real, a text or another kind.
std::optional<ExactUnits> ExactUnitsOf(const orvex::Variant& value);

// Ten-thousandths as a decimal text ("-1234.5"), "." as separator, the fraction's last zeros
// dropped.
std::string ExactUnitsText(ExactUnits units);
// The same for units with `places` places of fraction (a report's amounts keep nine).
std::string ExactUnitsText(ExactUnits units, int places);
