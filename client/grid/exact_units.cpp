#include "client/grid/exact_units.h"

std::optional<ExactUnits> ExactUnitsOf(const orvex::Variant& value) {
    if (value.isInteger()) {
        // An unsigned integer above INT64_MAX has no int64 form, but every such count fits.
        if (value.type() == orvex::VarType::UInt64) return static_cast<ExactUnits>(value.unsignedInteger()) * kUnitsPerOne;
        return static_cast<ExactUnits>(value.integer()) * kUnitsPerOne;
    }
    if (value.type() == orvex::VarType::Currency) return value.currency().scaled;
    if (value.type() == orvex::VarType::Decimal && value.decimal().scale <= 4) {
        try {
            return value.decimal().toCurrency().scaled;  // four places or fewer: no rounding
        } catch (const orvex::VariantError&) {
            return std::nullopt;  // beyond a currency value
        }
    }
    return std::nullopt;
}

std::string ExactUnitsText(ExactUnits units) {
    const bool negative = units < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(units)
                                           : static_cast<unsigned __int128>(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    std::string text = digits.substr(0, digits.size() - 4);
    std::string fraction = digits.substr(digits.size() - 4);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += '.' + fraction;
    return negative ? '-' + text : text;
}
