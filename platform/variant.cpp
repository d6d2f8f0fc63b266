/*
 * Converts the values a Variant holds between the platform's kinds. A Variant pairs a kind tag
 * with a std::variant, and several kinds share one slot: the eight integer kinds except UInt64
 * share int64_t, and Single, Double and Date share double. Each conversion switches on the tag and
 * reads the slot that tag implies, so the tag and the slot must always agree. Errors go through
 * overflowError and conversionError, which name both kinds through varTypeName. Decimal arithmetic
 * is done in 128 bits, and reals become currency through their 15-digit decimal text and
 * Decimal::toCurrency.
 */
#include "platform/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/formats.h"

namespace orvex {
namespace {

using u128 = unsigned __int128;

// The largest 96-bit mantissa; fromString checks against it after every digit.
constexpr u128 kDecimalMax = (static_cast<u128>(1) << 96) - 1;

// Joins the 32-bit high and 64-bit low parts, so the result is always below 2^96.
u128 mantissa(const Decimal& d) { return (static_cast<u128>(d.high) << 64) | d.low; }

// std::to_string has no 128-bit overload. Each remainder is put in front, so 1205 gives "5", "05",
// "205", then "1205". Zero needs its own case because the loop would not run.
std::string u128ToString(u128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

// Rounds half to even, as the platform converts fractions to integers.
double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // A tie goes to the even neighbour of floor: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3,
    // which is odd, so it gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// Trims spaces only, not tabs, and drops one '+' because from_chars rejects it. The whole text
// must be consumed, so "12abc", out-of-range digits and an empty text all give false, and toInt64
// then falls back to parsing a real.
bool parseInteger(std::string_view text, std::int64_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

// The switch covers every enumerator; the final return only catches a code cast in from outside
// the enum.
const char* varTypeName(VarType type) {
    switch (type) {
        case VarType::Empty: return "Empty";
        case VarType::Null: return "Null";
        case VarType::Int16: return "Smallint";
        case VarType::Int32: return "Integer";
        case VarType::Single: return "Single";
        case VarType::Double: return "Double";
        case VarType::Currency: return "Currency";
        case VarType::Date: return "Date";
        case VarType::Text: return "OleStr";
        case VarType::Dispatch: return "Dispatch";
        case VarType::Boolean: return "Boolean";
        case VarType::Decimal: return "Decimal";
        case VarType::Int8: return "ShortInt";
        case VarType::UInt8: return "Byte";
        case VarType::UInt16: return "Word";
        case VarType::UInt32: return "LongWord";
        case VarType::Int64: return "Int64";
        case VarType::UInt64: return "UInt64";
        case VarType::ByteArray: return "Array Byte";
    }
    return "Unknown";
}

double Decimal::toDouble() const {
    // Mantissas above 2^53 lose precision in the cast, before the division by 10^scale.
    const double magnitude = static_cast<double>(mantissa(*this)) / std::pow(10.0, scale);
    return negative ? -magnitude : magnitude;
}

// Currency keeps four decimals. A smaller scale is multiplied up: mantissa 125 at scale 1 becomes
// 125000. A larger scale is divided down, with a tie going to an even quotient: 123455 at scale 5
// has quotient 12345 and remainder 5, twice the remainder equals the divisor 10, and the odd
// quotient rounds up to 12346.
Currency Decimal::toCurrency() const {
    u128 value = mantissa(*this);
    if (scale <= 4) {
        for (int i = scale; i < 4; ++i) value *= 10;  // at most 2^96 * 10^4: fits
    } else {
        u128 divisor = 1;
        for (int i = 4; i < scale; ++i) divisor *= 10;
        const u128 quotient = value / divisor, remainder = value % divisor;
        const u128 twice = remainder * 2;
        value = quotient + ((twice > divisor || (twice == divisor && (quotient & 1))) ? 1 : 0);
    }
    // A negative value may reach one more, because the magnitude of INT64_MIN is INT64_MAX + 1.
    const u128 limit = negative ? static_cast<u128>(INT64_MAX) + 1 : static_cast<u128>(INT64_MAX);
    if (value > limit) throw VariantError("Overflow while converting variant of type (Decimal) into type (Currency)");
    const auto magnitude = static_cast<std::uint64_t>(value);
    // The negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN
    // without a signed overflow.
    return Currency{negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude)};
}

Currency currencyOfReal(double value) {
    if (!std::isfinite(value))
        throw VariantError("Could not convert variant of type (Double) into type (Currency)");
    if (value == 0) return Currency{0};
    // d.dddddddddddddde±x: the fifteen significant digits and where the point stands.
    char text[40];
    // Precision 14 means one digit before the point and fourteen after. For example, 12.345 is
    // written "1.23450000000000e+01".
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14).ptr;
    std::uint64_t digits = 0;
    // Collects the digits up to 'e' and skips the point, giving 123450000000000 in the example.
    for (const char* at = text; *at != 'e'; ++at)
        if (*at != '.') digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    const char* e = std::find(static_cast<const char*>(text), end, 'e') + 1;
    int exponent = 0;
    // from_chars rejects '+', so it is skipped. In the example the exponent is 1, so power is -13,
    // and toCurrency divides by 10^9 to give 123450.
    std::from_chars(e + (*e == '+' ? 1 : 0), end, exponent);
    // The digits stand for digits * 10^(exponent - 14).
    const int power = exponent - 14;
    // With at least 10^14 digits and power 5, the value reaches 10^23 ten-thousandths, which is
    // past any int64.
    if (power > 4) throw VariantError("Overflow while converting variant of type (Double) into type (Currency)");
    // A Decimal scale cannot exceed 28, and anything smaller rounds to zero ten-thousandths
    // anyway.
    if (power < -28) return Currency{0};  // below a hundred-millionth of a ten-thousandth
    Decimal decimal;
    decimal.negative = value < 0;
    u128 scaled = digits;
    // Power is at most 4 and digits are below 10^15, so the product stays below 10^19 and the high
    // part remains zero.
    for (int i = 0; i < power; ++i) scaled *= 10;
    decimal.low = static_cast<std::uint64_t>(scaled);
    decimal.high = static_cast<std::uint32_t>(scaled >> 64);
    decimal.scale = static_cast<std::uint8_t>(power < 0 ? -power : 0);
    try {
        return decimal.toCurrency();
    } catch (const VariantError&) {
        throw VariantError("Overflow while converting variant of type (Double) into type (Currency)");
    }
}

// Parses the integer written with "e-4" appended, such as "12345e-4", so the text is rounded once.
// Converting the 64-bit value to double and then dividing by 10000 can round twice.
double realOfCurrency(Currency value) {
    char text[32];
    char* at = std::to_chars(text, text + sizeof text, value.scaled).ptr;
    for (const char c : {'e', '-', '4'}) *at++ = c;
    double real = 0;
    std::from_chars(text, at, real);
    return real;
}

std::string Decimal::toString() const {
    // Mantissa 1500 at scale 3 becomes "1.500" and then "1.5". Mantissa 5 at scale 3 is padded to
    // "0005", giving "0.005". Zero at scale 2 becomes "0.00", is cut to "0", and gets no minus
    // sign.
    std::string digits = u128ToString(mantissa(*this));
    if (scale > 0) {
        if (digits.size() <= scale) digits = std::string(scale + 1 - digits.size(), '0') + digits;
        digits = digits.substr(0, digits.size() - scale) + "." + digits.substr(digits.size() - scale);
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (negative && digits != "0" ? "-" : "") + digits;
}

// Accepts an optional sign, then digits with at most one point; a second point counts as a stray
// character. Integer digits are limited only by the 96-bit check, while fractional digits past the
// 28th are cut off without rounding.
Decimal Decimal::fromString(std::string_view text) {
    const std::string original(text);
    Decimal d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    u128 value = 0;
    bool anyDigit = false, seenPoint = false;
    for (char c : text) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (seenPoint && d.scale == 28) continue;  // beyond the precision: drop
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > kDecimalMax)
                throw VariantError("Overflow while converting variant of type (OleStr) into type (Decimal)");
            if (seenPoint) ++d.scale;
        } else {
            // Any other character, a space included, rejects the whole text rather than ending the
            // number.
            anyDigit = false;
            break;
        }
    }
    if (!anyDigit) throw VariantError("Could not convert variant of type (OleStr) into type (Decimal)");
    d.high = static_cast<std::uint32_t>(value >> 64);
    d.low = static_cast<std::uint64_t>(value);
    return d;
}

// No public constructor makes Null, so the private tag-and-storage constructor is used.
Variant Variant::null() { return Variant(VarType::Null, std::monostate{}); }
Variant::Variant(bool value) : type_(VarType::Boolean), storage_(value) {}
// The narrower integers are widened into the int64_t slot, and only the tag remembers their width.
Variant::Variant(std::int8_t value) : type_(VarType::Int8), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint8_t value) : type_(VarType::UInt8), storage_(std::int64_t{value}) {}
Variant::Variant(std::int16_t value) : type_(VarType::Int16), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint16_t value) : type_(VarType::UInt16), storage_(std::int64_t{value}) {}
Variant::Variant(std::int32_t value) : type_(VarType::Int32), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint32_t value) : type_(VarType::UInt32), storage_(std::int64_t{value}) {}
Variant::Variant(std::int64_t value) : type_(VarType::Int64), storage_(value) {}
Variant::Variant(std::uint64_t value) : type_(VarType::UInt64), storage_(value) {}
// The float is widened into the double slot that Double and Date share.
Variant::Variant(float value) : type_(VarType::Single), storage_(static_cast<double>(value)) {}
Variant::Variant(double value) : type_(VarType::Double), storage_(value) {}
Variant::Variant(Currency value) : type_(VarType::Currency), storage_(value) {}
Variant::Variant(const Decimal& value) : type_(VarType::Decimal), storage_(value) {}
Variant::Variant(DateTime value) : type_(VarType::Date), storage_(value.days) {}
Variant::Variant(std::string value) : type_(VarType::Text), storage_(std::move(value)) {}
Variant::Variant(ByteArray value) : type_(VarType::ByteArray), storage_(std::move(value)) {}
Variant::Variant(std::shared_ptr<Recordset> recordset) : type_(VarType::Dispatch), storage_(std::move(recordset)) {}

// UInt64 counts as an integer but lives in the uint64_t slot. Callers therefore test for UInt64
// before reading int64_t, as toText, toInt64 and integer do.
bool Variant::isInteger() const {
    switch (type_) {
        case VarType::Int8: case VarType::UInt8: case VarType::Int16: case VarType::UInt16:
        case VarType::Int32: case VarType::UInt32: case VarType::Int64: case VarType::UInt64:
            return true;
        default:
            return false;
    }
}

void Variant::overflowError(const char* target) const {
    throw VariantError(std::string("Overflow while converting variant of type (") + varTypeName(type_) +
                       ") into type (" + target + ")");
}

void Variant::conversionError(const char* target) const {
    throw VariantError(std::string("Could not convert variant of type (") + varTypeName(type_) + ") into type (" +
                       target + ")");
}

// Null, Dispatch and ByteArray reach the default branch and throw. Unassigned gives the empty
// text.
std::string Variant::toText() const {
    switch (type_) {
        case VarType::Empty: return "";
        case VarType::Text: return std::get<std::string>(storage_);
        case VarType::Boolean: return std::get<bool>(storage_) ? "True" : "False";
        case VarType::Single:
        case VarType::Double: return formats::formatFloat(std::get<double>(storage_));
        case VarType::Currency: return formats::formatCurrency(std::get<Currency>(storage_));
        case VarType::Decimal: return std::get<Decimal>(storage_).toString();
        case VarType::Date: return formats::formatDateTime(DateTime{std::get<double>(storage_)});
        case VarType::UInt64: return std::to_string(std::get<std::uint64_t>(storage_));
        default:
            if (isInteger()) return std::to_string(std::get<std::int64_t>(storage_));
            conversionError("OleStr");
    }
}

std::int64_t Variant::toInt64() const {
    // The negated range test also sends NaN to the overflow error, because every comparison with
    // NaN is false.
    const auto fromDouble = [this](double d) {
        const double rounded = roundHalfEven(d);
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
            overflowError("Int64");
        return static_cast<std::int64_t>(rounded);
    };
    switch (type_) {
        case VarType::Empty: return 0;
        case VarType::Boolean: return std::get<bool>(storage_) ? -1 : 0;  // the platform's True is -1
        case VarType::Single:
        case VarType::Double:
        case VarType::Date: return fromDouble(std::get<double>(storage_));
        // Currency goes through a real, so 25000 ten-thousandths is 2.5, which rounds to 2.
        case VarType::Currency: return fromDouble(std::get<Currency>(storage_).scaled / 10000.0);
        case VarType::Decimal: return fromDouble(std::get<Decimal>(storage_).toDouble());
        case VarType::UInt64: {
            const std::uint64_t u = std::get<std::uint64_t>(storage_);
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                overflowError("Int64");
            return static_cast<std::int64_t>(u);
        }
        case VarType::Text: {
            const std::string& text = std::get<std::string>(storage_);
            std::int64_t value = 0;
            // The exact integer parse comes first, so digits beyond a double's precision survive.
            // Text such as "2.5" falls through to the real parse and gives 2.
            if (parseInteger(text, value)) return value;
            double real = 0;
            if (formats::parseFloat(text, real)) return fromDouble(real);
            conversionError("Int64");
        }
        default:
            if (isInteger()) return std::get<std::int64_t>(storage_);
            conversionError("Int64");
    }
}

std::int32_t Variant::toInt32() const {
    std::int64_t value = 0;
    try {
        value = toInt64();
    } catch (const VariantError& e) {
        // Say "Integer", keeping whether the value was out of range or of no number at all.
        if (std::string_view(e.what()).starts_with("Overflow")) overflowError("Integer");
        conversionError("Integer");
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        overflowError("Integer");
    return static_cast<std::int32_t>(value);
}

double Variant::toDouble() const {
    switch (type_) {
        case VarType::Empty: return 0;
        // True reads as -1, as in toInt64.
        case VarType::Boolean: return std::get<bool>(storage_) ? -1 : 0;
        case VarType::Single:
        case VarType::Double:
        case VarType::Date: return std::get<double>(storage_);
        case VarType::Currency: return std::get<Currency>(storage_).scaled / 10000.0;
        case VarType::Decimal: return std::get<Decimal>(storage_).toDouble();
        // Values above 2^53 may round.
        case VarType::UInt64: return static_cast<double>(std::get<std::uint64_t>(storage_));
        case VarType::Text: {
            double value = 0;
            if (formats::parseFloat(std::get<std::string>(storage_), value)) return value;
            conversionError("Double");
        }
        default:
            if (isInteger()) return static_cast<double>(std::get<std::int64_t>(storage_));
            conversionError("Double");
    }
}

bool Variant::toBool() const {
    switch (type_) {
        case VarType::Empty: return false;
        case VarType::Boolean: return std::get<bool>(storage_);
        case VarType::Text: {
            const std::string& text = std::get<std::string>(storage_);
            std::string lower;
            // Only ASCII letters are folded, so "TRUE" matches. Numeric text counts as true unless
            // it is zero.
            for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower == "true") return true;
            if (lower == "false") return false;
            double value = 0;
            if (formats::parseFloat(text, value)) return value != 0;
            conversionError("Boolean");
        }
        default:
            // Date is not in this list, so a Date value throws here.
            if (isInteger() || type_ == VarType::Single || type_ == VarType::Double || type_ == VarType::Currency ||
                type_ == VarType::Decimal)
                return toDouble() != 0;
            conversionError("Boolean");
    }
}

DateTime Variant::toDateTime() const {
    switch (type_) {
        case VarType::Empty: return DateTime{0};
        case VarType::Date: return DateTime{std::get<double>(storage_)};
        case VarType::Text: {
            DateTime value;
            if (formats::parseDateTime(std::get<std::string>(storage_), value)) return value;
            conversionError("Date");
        }
        default:
            // A number is read as a count of days. Boolean is not accepted.
            if (isInteger() || type_ == VarType::Single || type_ == VarType::Double || type_ == VarType::Currency ||
                type_ == VarType::Decimal)
                return DateTime{toDouble()};
            conversionError("Date");
    }
}

const std::string& Variant::text() const {
    // Unlike the to... conversions, the direct accessors never convert; the kind must match
    // exactly.
    if (type_ != VarType::Text) conversionError("OleStr");
    return std::get<std::string>(storage_);
}

const ByteArray& Variant::bytes() const {
    if (type_ != VarType::ByteArray) conversionError("Array Byte");
    return std::get<ByteArray>(storage_);
}

std::shared_ptr<Recordset> Variant::recordset() const {
    // Any other kind gives a null pointer rather than an error, which isRecordset relies on.
    if (type_ != VarType::Dispatch) return nullptr;
    return std::get<std::shared_ptr<Recordset>>(storage_);
}

std::int64_t Variant::integer() const {
    // toInt64 throws the overflow error for values above INT64_MAX.
    if (type_ == VarType::UInt64) return toInt64();
    if (!isInteger()) conversionError("Int64");
    return std::get<std::int64_t>(storage_);
}

std::uint64_t Variant::unsignedInteger() const {
    if (type_ == VarType::UInt64) return std::get<std::uint64_t>(storage_);
    // A negative integer is cast modulo 2^64, so -1 gives 2^64 - 1.
    return static_cast<std::uint64_t>(integer());
}

double Variant::real() const {
    // Date shares the double slot but is rejected here.
    if (type_ != VarType::Single && type_ != VarType::Double) conversionError("Double");
    return std::get<double>(storage_);
}

Currency Variant::currency() const {
    if (type_ != VarType::Currency) conversionError("Currency");
    return std::get<Currency>(storage_);
}

const Decimal& Variant::decimal() const {
    if (type_ != VarType::Decimal) conversionError("Decimal");
    return std::get<Decimal>(storage_);
}

DateTime Variant::dateTime() const {
    if (type_ != VarType::Date) conversionError("Date");
    return DateTime{std::get<double>(storage_)};
}

bool Variant::boolean() const {
    if (type_ != VarType::Boolean) conversionError("Boolean");
    return std::get<bool>(storage_);
}

// The tag test keeps kinds that share a slot apart: an Int8 5 differs from an Int32 5. Doubles
// compare with ==, so a NaN never equals itself, and record sets compare by pointer.
bool operator==(const Variant& a, const Variant& b) {
    return a.type_ == b.type_ && a.storage_ == b.storage_;
}

}  // namespace orvex
