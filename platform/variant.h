#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/export.h"

namespace orvex {

class Recordset;

// The value kinds of an OLE variant that the system uses, with the platform's type codes.
enum class VarType : std::uint16_t {
    Empty = 0,  // Unassigned
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Text = 8,  // wide text
    Dispatch = 9,  // an object reference; here always a record set (or none)
    Boolean = 11,
    Decimal = 14,
    Int8 = 16,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
    UInt64 = 21,
    ByteArray = 0x2011,  // one-dimensional array of bytes, lower bound 0
};

// The platform's name of a kind, as its conversion errors show it ("Null", "Integer", "OleStr").
ORVEX_EXPORT const char* varTypeName(VarType type);

// Raised when a variant cannot be converted to the kind asked for. The messages are the platform's.
class ORVEX_EXPORT VariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A currency value: a 64-bit integer of ten-thousandths.
struct Currency {
    std::int64_t scaled = 0;
    friend bool operator==(Currency, Currency) = default;
};

// A decimal value: a 96-bit unsigned integer scaled by 10^-scale (scale 0 to 28), with a sign.
struct ORVEX_EXPORT Decimal {
    std::uint32_t high = 0;  // bits 64..95
    std::uint64_t low = 0;   // bits 0..63
    std::uint8_t scale = 0;
    bool negative = false;

    double toDouble() const;
    // The value in ten-thousandths, rounded half to even; throws VariantError beyond 64 bits.
    Currency toCurrency() const;
    std::string toString() const;  // exact, "." as separator, no exponent
    // Parses "[-]digits[.digits]"; throws VariantError when the text is no such number or too large.
    static Decimal fromString(std::string_view text);
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// The amount a real writes with its fifteen significant digits (the digits a real holds of any
// decimal), in ten-thousandths rounded half to even: what a database that keeps an amount as a real
// gives back for it. Throws VariantError for a real that is no number or lies beyond a currency
// value.
ORVEX_EXPORT Currency currencyOfReal(double value);
// The real nearest to the amount (its decimal text correctly rounded).
ORVEX_EXPORT double realOfCurrency(Currency value);

// A date-time as the platform keeps it: days since 1899-12-30, the fraction the time of day.
struct DateTime {
    double days = 0;
    friend bool operator==(DateTime, DateTime) = default;
};

using ByteArray = std::vector<std::uint8_t>;

// A value of one of the kinds above. A value type: copying copies texts and byte arrays; a record
// set is held by reference, as an object reference is. Unassigned, Null and the empty text are
// three different values. Not synchronised: one thread uses a variant at a time.
class ORVEX_EXPORT Variant {
public:
    Variant() = default;  // Unassigned
    static Variant null();
    Variant(bool value);
    Variant(std::int8_t value);
    Variant(std::uint8_t value);
    Variant(std::int16_t value);
    Variant(std::uint16_t value);
    Variant(std::int32_t value);
    Variant(std::uint32_t value);
    Variant(std::int64_t value);
    Variant(std::uint64_t value);
    Variant(long long value) : Variant(static_cast<std::int64_t>(value)) {}
    Variant(unsigned long long value) : Variant(static_cast<std::uint64_t>(value)) {}
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(const Decimal& value);
    Variant(DateTime value);
    Variant(std::string value);
    Variant(std::string_view value) : Variant(std::string(value)) {}
    Variant(const char* value) : Variant(std::string(value)) {}
    Variant(ByteArray value);
    Variant(std::shared_ptr<Recordset> recordset);  // Dispatch; a null pointer is an empty reference

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isText() const { return type_ == VarType::Text; }
    bool isInteger() const;  // any of the integer widths
    bool isByteArray() const { return type_ == VarType::ByteArray; }
    bool isRecordset() const { return type_ == VarType::Dispatch && recordset() != nullptr; }

    // Conversions as the platform makes them. Each throws VariantError when the value has no such
    // form (Unassigned and Null have none, except that Unassigned reads as "" or 0 like the platform's).
    std::string toText() const;  // numbers in general format, dates in the short date format
    std::int32_t toInt32() const;  // fractions round half to even; overflow throws
    std::int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;
    DateTime toDateTime() const;

    // Direct access; each requires the matching kind.
    const std::string& text() const;
    // The text when the value is one, otherwise null; inline for loops over many cells.
    const std::string* textIf() const noexcept { return std::get_if<std::string>(&storage_); }
    const ByteArray& bytes() const;
    std::shared_ptr<Recordset> recordset() const;
    std::int64_t integer() const;  // any integer width except UInt64 above INT64_MAX
    std::uint64_t unsignedInteger() const;
    double real() const;  // Single or Double
    Currency currency() const;
    const Decimal& decimal() const;
    DateTime dateTime() const;
    bool boolean() const;

    // Same kind and same value; record sets compare by reference.
    friend ORVEX_EXPORT bool operator==(const Variant& a, const Variant& b);

private:
    using Storage = std::variant<std::monostate, std::int64_t, std::uint64_t, double, Currency, Decimal,
                                 bool, std::string, ByteArray, std::shared_ptr<Recordset>>;
    Variant(VarType type, Storage storage) : type_(type), storage_(std::move(storage)) {}
    [[noreturn]] void conversionError(const char* target) const;
    [[noreturn]] void overflowError(const char* target) const;

    VarType type_ = VarType::Empty;
    Storage storage_;
};

}  // namespace orvex
