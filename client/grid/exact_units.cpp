#include "client/grid/exact_units.h"

#include <algorithm>

std::optional<ExactUnits> ExactUnitsOf(const orvex::Variant& value) {
    if (value.isInteger()) {
        // An unsigned integer above INT64_MAX has no int64 form, but every such count fits.
        if (value.type() == orvex::VarType::UInt64) return static_cast<ExactUnits>(value.unsignedInteger()) * kUnitsPerOne;
        return static_cast<ExactUnits>(value.integer()) * kUnitsPerOne;
    }
    if (value.type() == orvex::VarType::Currency) return value.currency().scaled;
    if (value.type() == orvex::VarType::Decimal) {
        // A decimal of any scale whose places past the fourth are zeros (a column of six places
        // holding 12.340000) is that many ten-thousandths exactly; another is none.
        const std::string text = value.decimal().toString();
        const std::size_t point = text.find('.');
        if (point != std::string::npos && text.size() - point - 1 > 4 &&
            text.find_first_not_of('0', point + 5) != std::string::npos)
            return std::nullopt;
        ExactUnits units = 0;
        int places = -1;
        for (const char c : text) {
            if (c == '.') {
                places = 0;
                continue;
            }
            if (c < '0' || c > '9' || places == 4) continue;
            units = units * 10 + (c - '0');
            if (places >= 0) ++places;
            // Beyond any sum a report or a window computes in 128 bits.
            if (units > ExactUnits{1} << 100) return std::nullopt;
        }
        for (places = std::max(places, 0); places < 4; ++places) units *= 10;
        return text.starts_with('-') ? -units : units;
    }
    return std::nullopt;
}

std::string ExactUnitsText(ExactUnits units) { return ExactUnitsText(units, 4); }

std::string ExactUnitsText(ExactUnits units, int placesKept) {
    const bool negative = units < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(units)
                                           : static_cast<unsigned __int128>(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    const auto places = static_cast<std::size_t>(placesKept);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    std::string text = digits.substr(0, digits.size() - places);
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += '.' + fraction;
    return negative ? '-' + text : text;
}
