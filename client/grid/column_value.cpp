#include "client/grid/column_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "client/controls/exact_number.h"

namespace {

// The layout's data-type codes of the number columns.
constexpr std::uint8_t kIntegerColumn = 5, kMoneyColumn = 8, kFloatColumn = 11;
// The decimals money keeps, as the money entries do.
constexpr int kMoneyDecimals = 2;
// The widest integer a column holds (SQLite's integer columns are 64-bit), and the widest amount
// a currency field holds at two decimals; the limits are exact doubles.
constexpr double kIntegerEnd = 9223372036854775808.0;  // 2^63
constexpr double kMoneyLimit = 922337203685477.58;

[[noreturn]] void refuse(const char* why) { throw std::invalid_argument(why); }

orvex::Variant integerValue(double value) {
    if (!(value >= -kIntegerEnd && value < kIntegerEnd)) refuse(column_value_text::integerRange);
    return orvex::Variant(static_cast<std::int64_t>(value));
}

// Money is handed on as its decimal text at two decimals, which the currency field converts
// exactly: the amount a value shows at two decimals, taken when the value is that amount's nearest
// double or one step from it (what a sum of cents leaves, 1.1*3 for 3.30; any text the reader
// read with two decimals is the nearest).
orvex::Variant moneyValue(double value) {
    if (!(std::fabs(value) <= kMoneyLimit)) refuse(column_value_text::moneyRange);
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kMoneyDecimals);
    double amount = 0;
    std::from_chars(text, written.ptr, amount);
    const double inf = std::numeric_limits<double>::infinity();
    if (value != amount && value != std::nextafter(amount, inf) && value != std::nextafter(amount, -inf))
        refuse(column_value_text::notCents);
    return orvex::Variant(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

// Why a number with more decimals than the kind keeps is refused.
const char* tooManyDecimals(TColumnValueKind kind) {
    return kind == TColumnValueKind::Integer ? column_value_text::fraction : column_value_text::notCents;
}

// The number a text says, read by the one reader with the decimals of the kind; a number with
// more decimals than that is told so.
std::optional<double> readText(TColumnValueKind kind, std::string_view text) {
    const int decimals = kind == TColumnValueKind::Integer ? 0 : kind == TColumnValueKind::Money ? kMoneyDecimals : -1;
    try {
        return orvex::client::ReadExactNumber(text, decimals);
    } catch (const std::invalid_argument& error) {
        if (decimals < 0 || std::string_view(error.what()) != orvex::client::kInvalidNumberText) throw;
        try {
            orvex::client::ReadExactNumber(text, -1);
        } catch (const std::invalid_argument&) {
            throw error;
        }
        refuse(tooManyDecimals(kind));
    }
}

orvex::Variant fromText(TColumnValueKind kind, std::string_view text) {
    const std::optional<double> value = readText(kind, text);
    // A cell of blanks holds no number.
    if (!value) return orvex::Variant::null();
    if (kind == TColumnValueKind::Integer) return integerValue(*value);
    if (kind == TColumnValueKind::Money) return moneyValue(*value);
    return orvex::Variant(*value);
}

// A workbook's number is a double already: a float column takes it as it is, an integer column
// when it is whole, a money column as moneyValue takes it.
orvex::Variant fromDouble(TColumnValueKind kind, double value) {
    if (!std::isfinite(value)) refuse(orvex::client::kInvalidNumberText);
    if (kind == TColumnValueKind::Float) return orvex::Variant(value);
    if (kind == TColumnValueKind::Money) return moneyValue(value);
    if (std::trunc(value) != value) refuse(column_value_text::fraction);
    return integerValue(value);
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
            break;
        case VarType::UInt64:
            if (kind == TColumnValueKind::Integer && given.unsignedInteger() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                refuse(column_value_text::integerRange);
            if (kind == TColumnValueKind::Integer) return orvex::Variant(given.integer());
            break;
        default: break;
    }
    return fromDouble(kind, given.toDouble());
}
