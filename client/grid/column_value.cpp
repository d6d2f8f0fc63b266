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
// The most cents an amount holds, as the reader has it.
constexpr std::int64_t kCentsMost = 92233720368547758;

[[noreturn]] void refuse(const char* why) { throw std::invalid_argument(why); }

// A refusal naming what the sheet shows of its number.
[[noreturn]] void refuseShown(const char* why, double value) {
    throw std::invalid_argument(QString::fromUtf8(why).arg(QString::fromStdString(SheetShownNumber(value))).toStdString());
}

orvex::Variant amount(std::int64_t cents) { return orvex::Variant(orvex::Currency{cents * 100}); }

// The nearest double of an amount, as a text of it reads (correctly rounded).
double nearestDouble(std::int64_t cents) {
    char text[32];
    char* at = std::to_chars(text, text + sizeof text, cents).ptr;
    *at++ = 'e';
    *at++ = '-';
    *at++ = '2';
    double value = 0;
    std::from_chars(text, at, value);
    return value;
}

// A workbook's double in a money column: the amount it is exactly, or the one amount whose nearest
// double it is or lies one step from (what a sum of cents leaves: 1.1*3 for 3.30). A double two
// amounts could have given (one of 100000000000000.01 and .02, whose doubles are one) is refused:
// it does not tell which the sheet meant. The comparisons are exact: a long double holds a
// double times 100 and every amount in cents.
orvex::Variant moneyValue(double value) {
    const long double hundredfold = static_cast<long double>(value) * 100;
    if (!(std::fabs(hundredfold) <= static_cast<long double>(kCentsMost))) refuse(cl::kAmountRangeText);
    const auto nearest = static_cast<std::int64_t>(std::llroundl(hundredfold));
    if (static_cast<long double>(nearest) == hundredfold) return amount(nearest);
    const double inf = std::numeric_limits<double>::infinity();
    std::optional<std::int64_t> found;
    for (std::int64_t cents = nearest - 1; cents <= nearest + 1; ++cents) {
        if (cents < -kCentsMost || cents > kCentsMost) continue;
        const double d = nearestDouble(cents);
        if (value != d && value != std::nextafter(d, inf) && value != std::nextafter(d, -inf)) continue;
        if (found) refuseShown(column_value_text::amountDigits, value);
        found = cents;
    }
    if (!found) refuse(cl::kAmountCentsText);
    return amount(*found);
}

orvex::Variant fromText(TColumnValueKind kind, std::string_view text) {
    // A cell of blanks holds no number.
    if (kind == TColumnValueKind::Integer) {
        const auto value = cl::ReadExactInteger(text);
        return value ? orvex::Variant(*value) : orvex::Variant::null();
    }
    if (kind == TColumnValueKind::Money) {
        const auto cents = cl::ReadExactCents(text);
        return cents ? amount(*cents) : orvex::Variant::null();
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
                if (given.integer() > kCentsMost / 100 || given.integer() < -kCentsMost / 100) refuse(cl::kAmountRangeText);
                return amount(given.integer() * 100);
            }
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
