#include "client/grid/column_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "client/controls/exact_number.h"
#include "client/grid/sheet_data.h"

namespace {

namespace cl = orvex::client;

// The layout's data-type codes of the number columns.
constexpr std::uint8_t kIntegerColumn = 5, kMoneyColumn = 8, kFloatColumn = 11;
// 2^63, an exact double: the whole doubles from -2^63 up to below it are 64-bit integers.
constexpr double kIntegerEnd = 9223372036854775808.0;
// Ten-thousandths in a unit: what a currency field keeps of an amount.
constexpr long double kUnitsPerOne = 10000;
// Half a ten-thousandth: a double whose neighbours lie further apart cannot keep every
// ten-thousandth apart.
constexpr double kHalfUnit = 0.00005;

[[noreturn]] void refuse(const char* why) { throw std::invalid_argument(why); }

// A refusal naming what the sheet shows of its number.
[[noreturn]] void refuseShown(const char* why, double value) {
    throw std::invalid_argument(QString::fromUtf8(why).arg(QString::fromStdString(SheetShownNumber(value))).toStdString());
}

orvex::Variant amount(std::int64_t units) { return orvex::Variant(orvex::Currency{units}); }

// The nearest double of an amount, as a text of it reads (correctly rounded).
double nearestDouble(std::int64_t units) {
    char text[32];
    char* at = std::to_chars(text, text + sizeof text, units).ptr;
    *at++ = 'e';
    *at++ = '-';
    *at++ = '4';
    double value = 0;
    std::from_chars(text, at, value);
    return value;
}

// A workbook's double in a money column: the amount it is exactly, or the amount the sheet shows
// of it (its fifteen significant digits) when the double is that amount's nearest or lies one
// step from it (what a sum leaves: 1.1*3 for 3.30) and its steps are finer than a ten-thousandth.
// A double whose steps are coarser stands for several amounts (100000000000000.01 and .02 are
// one double): it is refused unless it is the amount the sheet shows, as is a number of more
// decimals than the field keeps. The comparisons are exact: a long double holds a double times
// 10000 and every amount in ten-thousandths.
orvex::Variant moneyValue(double value) {
    const long double scaled = static_cast<long double>(value) * kUnitsPerOne;
    if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) refuse(cl::kAmountFullRangeText);
    const auto nearest = static_cast<std::int64_t>(std::llroundl(scaled));
    if (static_cast<long double>(nearest) == scaled) return amount(nearest);
    const double inf = std::numeric_limits<double>::infinity();
    const bool fine = std::nextafter(std::fabs(value), inf) - std::fabs(value) < kHalfUnit;
    std::optional<std::int64_t> shown;
    try {
        shown = cl::ReadExactAmount(SheetShownNumber(value));
    } catch (const std::invalid_argument&) {
        // more decimals than the field keeps, or past its range: refused below
    }
    if (shown) {
        const double d = nearestDouble(*shown);
        if (value == d || (fine && (value == std::nextafter(d, inf) || value == std::nextafter(d, -inf)))) return amount(*shown);
    }
    if (!fine) refuseShown(column_value_text::amountDigits, value);
    refuse(cl::kAmountPlacesText);
}

orvex::Variant fromText(TColumnValueKind kind, std::string_view text) {
    // A cell of blanks holds no number.
    if (kind == TColumnValueKind::Integer) {
        const auto value = cl::ReadExactInteger(text);
        return value ? orvex::Variant(*value) : orvex::Variant::null();
    }
    if (kind == TColumnValueKind::Money) {
        const auto units = cl::ReadExactAmount(text);
        return units ? amount(*units) : orvex::Variant::null();
    }
    const auto value = cl::ReadExactNumber(text, -1);
    return value ? orvex::Variant(*value) : orvex::Variant::null();
}

// A workbook's number is a double already: a float column takes it as it is, an integer column
// when it is a whole number (every whole double is exactly one), a money column as moneyValue
// takes it.
orvex::Variant fromDouble(TColumnValueKind kind, double value) {
    if (!std::isfinite(value)) refuse(cl::kInvalidNumberText);
    if (kind == TColumnValueKind::Float) return orvex::Variant(value);
    if (kind == TColumnValueKind::Money) return moneyValue(value);
    if (std::trunc(value) != value) refuse(cl::kIntegerFractionText);
    if (!(value >= -kIntegerEnd && value < kIntegerEnd)) refuse(cl::kIntegerRangeText);
    if (IsBeyondSheetDigits(value)) refuseShown(column_value_text::integerDigits, value);
    return orvex::Variant(static_cast<std::int64_t>(value));
}

}  // namespace

TColumnValueKind ColumnValueKind(orvex::AdoType fieldType, std::uint8_t dataType) {
    using orvex::AdoType;
    if (dataType == kIntegerColumn) return TColumnValueKind::Integer;
    if (dataType == kMoneyColumn) return TColumnValueKind::Money;
    if (dataType == kFloatColumn) return TColumnValueKind::Float;
    switch (fieldType) {
        case AdoType::adTinyInt: case AdoType::adUnsignedTinyInt: case AdoType::adSmallInt:
        case AdoType::adUnsignedSmallInt: case AdoType::adInteger: case AdoType::adUnsignedInt:
        case AdoType::adBigInt: case AdoType::adUnsignedBigInt:
            return TColumnValueKind::Integer;
        case AdoType::adCurrency: return TColumnValueKind::Money;
        case AdoType::adSingle: case AdoType::adDouble: return TColumnValueKind::Float;
        default: return TColumnValueKind::Text;
    }
}

orvex::Variant ReadColumnValue(TColumnValueKind kind, const orvex::Variant& given) {
    using orvex::VarType;
    if (kind == TColumnValueKind::Text || given.isEmpty() || given.isNull()) return given;
    if (const std::string* text = given.textIf()) return fromText(kind, *text);
    switch (given.type()) {
        case VarType::Boolean: refuse(column_value_text::truthValue);
        case VarType::Date: refuse(column_value_text::dateValue);
        case VarType::Int8: case VarType::Int16: case VarType::Int32: case VarType::Int64:
        case VarType::UInt8: case VarType::UInt16: case VarType::UInt32:
            if (kind == TColumnValueKind::Integer) return orvex::Variant(given.integer());
            if (kind == TColumnValueKind::Money) {
                constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 10000;
                if (given.integer() > most || given.integer() < -most) refuse(cl::kAmountFullRangeText);
                return amount(given.integer() * 10000);
            }
            break;
        case VarType::Currency:
            if (kind == TColumnValueKind::Money) return given;
            break;
        case VarType::UInt64:
            if (kind == TColumnValueKind::Integer && given.unsignedInteger() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                refuse(cl::kIntegerRangeText);
            if (kind == TColumnValueKind::Integer) return orvex::Variant(given.integer());
            break;
        default: break;
    }
    return fromDouble(kind, given.toDouble());
}

void RefuseOutsideField(orvex::AdoType fieldType, const orvex::Variant& value) {
    using orvex::AdoType;
    if (!value.isInteger()) return;
    std::int64_t least = 0, most = 0;
    switch (fieldType) {
        case AdoType::adInteger: least = std::numeric_limits<std::int32_t>::min(); most = std::numeric_limits<std::int32_t>::max(); break;
        case AdoType::adUnsignedInt: most = std::numeric_limits<std::uint32_t>::max(); break;
        case AdoType::adSmallInt: least = std::numeric_limits<std::int16_t>::min(); most = std::numeric_limits<std::int16_t>::max(); break;
        case AdoType::adUnsignedSmallInt: most = std::numeric_limits<std::uint16_t>::max(); break;
        case AdoType::adTinyInt: least = std::numeric_limits<std::int8_t>::min(); most = std::numeric_limits<std::int8_t>::max(); break;
        case AdoType::adUnsignedTinyInt: most = std::numeric_limits<std::uint8_t>::max(); break;
        default: return;
    }
    const std::int64_t integer = value.integer();
    if (integer < least || integer > most)
        throw std::invalid_argument(QStringLiteral("超出整数的范围(%1 至 %2)").arg(least).arg(most).toStdString());
}
