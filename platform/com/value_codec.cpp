/*
 * Converts variants to and from the remoting wire value. toWire stores the kind code and puts the
 * payload in the one integer, unsigned, real or data field that suits the kind, and fromWire reads
 * that same field back, checking ranges, booleans and UTF-8. Every decoding charges a DecodeBudget
 * before it builds anything; the overloads without a budget supply an unbounded one. The rvalue
 * overloads pass the value itself as the owned message, so a record set can move the bytes out
 * instead of copying them.
 */
#include "platform/com/value_codec.h"

#include "platform/codepage.h"
#include <utility>

#include "platform/recordset.h"

namespace orvex::com {

// The kind code is written first, so Empty and Null carry nothing else. Each other kind sets the
// single payload field that fromWire reads for that kind.
void toWire(const Variant& value, remoting::Value& wire) {
    wire.set_type(static_cast<std::uint32_t>(value.type()));
    switch (value.type()) {
        case VarType::Empty:
        case VarType::Null:
            break;
        // Signed kinds and the narrower unsigned kinds all fit the signed 64-bit field, and
        // fromWire narrows them back with a range check.
        case VarType::Int8: case VarType::Int16: case VarType::Int32: case VarType::Int64:
        case VarType::UInt8: case VarType::UInt16: case VarType::UInt32:
            wire.set_integer(value.integer());
            break;
        // UInt64 needs the unsigned field, since values above INT64_MAX would not survive the
        // signed one.
        case VarType::UInt64: wire.set_unsigned_integer(value.unsignedInteger()); break;
        case VarType::Single: case VarType::Double: wire.set_real(value.real()); break;
        // A date travels as its day count with the time of day as the fraction, and a currency as
        // its scaled integer, so neither changes form on the wire.
        case VarType::Date: wire.set_real(value.dateTime().days); break;
        case VarType::Currency: wire.set_integer(value.currency().scaled); break;
        case VarType::Boolean: wire.set_integer(value.boolean() ? 1 : 0); break;
        // A decimal goes as its text form, which fromWire reads back with Decimal::fromString.
        case VarType::Decimal: wire.set_data(value.decimal().toString()); break;
        case VarType::Text: wire.set_data(value.text()); break;
        case VarType::ByteArray: wire.set_data(value.bytes().data(), value.bytes().size()); break;
        // A dispatch without a record set sends empty data, and fromWire decodes that as an empty
        // pointer.
        case VarType::Dispatch:
            if (value.recordset()) wire.set_data(value.recordset()->encode());
            break;
    }
}

namespace {
// Throws rather than wrapping when the wire integer is outside the target kind: 200 read as Int8
// exceeds 127, and -5 read as UInt8 is below 0, so both throw.
template <typename T>
T narrow(std::int64_t value) {
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        throw VariantError("An integer value does not fit its kind");
    }
    return static_cast<T>(value);
}
}  // namespace

namespace {

// `owned`, when given, is `wire` itself, and a record set may take its bytes over.
Variant fromWire(const remoting::Value& wire, remoting::Value* owned, DecodeBudget& budget) {
    // One variant's worth is charged before any check, so a message of many empty values still
    // runs out of budget.
    budget.take(1, sizeof(Variant));
    // The kind travels in 32 bits; only the known codes name a kind, whatever their width.
    if (wire.type() > 0xFFFF) throw VariantError("Unknown variant kind " + std::to_string(wire.type()));
    // Codes that fit in 16 bits but match no case fall out of the switch to the throw below.
    switch (static_cast<VarType>(wire.type())) {
        case VarType::Empty: return Variant();
        case VarType::Null: return Variant::null();
        case VarType::Int8: return Variant(narrow<std::int8_t>(wire.integer()));
        case VarType::Int16: return Variant(narrow<std::int16_t>(wire.integer()));
        case VarType::Int32: return Variant(narrow<std::int32_t>(wire.integer()));
        case VarType::Int64: return Variant(static_cast<std::int64_t>(wire.integer()));
        case VarType::UInt8: return Variant(narrow<std::uint8_t>(wire.integer()));
        case VarType::UInt16: return Variant(narrow<std::uint16_t>(wire.integer()));
        case VarType::UInt32: return Variant(narrow<std::uint32_t>(wire.integer()));
        case VarType::UInt64: return Variant(static_cast<std::uint64_t>(wire.unsigned_integer()));
        case VarType::Single: return Variant(static_cast<float>(wire.real()));
        case VarType::Double: return Variant(wire.real());
        case VarType::Date: return Variant(DateTime{wire.real()});
        case VarType::Currency: return Variant(Currency{wire.integer()});
        case VarType::Boolean:
            // Only 0 and 1 are accepted, the two values toWire writes; any other integer is a
            // damaged value rather than true.
            if (wire.integer() != 0 && wire.integer() != 1) throw VariantError("A boolean value is neither 0 nor 1");
            return Variant(wire.integer() == 1);
        case VarType::Decimal: return Variant(Decimal::fromString(wire.data()));
        case VarType::Text:
            // The text's heap share is charged before the UTF-8 check and the copy. A 100-byte
            // text costs (100+1+15)/16*16+16 = 128 bytes, while a text of 15 bytes or fewer costs
            // nothing beyond the variant.
            budget.takeHeap(wire.data().size(), true);
            if (!codepage::isValidUtf8(wire.data())) throw VariantError("A text value is not valid UTF-8");
            return Variant(wire.data());
        case VarType::ByteArray:
            budget.takeHeap(wire.data().size(), false);
            return Variant(ByteArray(wire.data().begin(), wire.data().end()));
        case VarType::Dispatch:
            // Empty data mirrors toWire's dispatch without a record set, and it costs only the
            // variant.
            if (wire.data().empty()) return Variant(std::shared_ptr<Recordset>());
            // Only the record set object is charged here. Recordset::decode charges its own cells
            // and fields against the same budget.
            budget.take(1, sizeof(Recordset));
            // Moving the data out leaves the owned message's data empty, which the rvalue
            // overloads permit because the caller has given the value up.
            if (owned) return Variant(std::make_shared<Recordset>(Recordset::decode(std::move(*owned->mutable_data()), budget)));
            return Variant(std::make_shared<Recordset>(Recordset::decode(wire.data(), budget)));
    }
    throw VariantError("Unknown variant kind " + std::to_string(wire.type()));
}

}  // namespace

// With an unbounded budget, the size check in take never throws, and with no shared bound nothing
// is given back.
Variant fromWire(const remoting::Value& wire) {
    DecodeBudget unbounded;
    return fromWire(wire, nullptr, unbounded);
}

Variant fromWire(const remoting::Value& wire, DecodeBudget& budget) { return fromWire(wire, nullptr, budget); }

// The rvalue is passed both as the value to read and as the owned one, so a record set takes its
// bytes.
Variant fromWire(remoting::Value&& wire) {
    DecodeBudget unbounded;
    return fromWire(wire, &wire, unbounded);
}

Variant fromWire(remoting::Value&& wire, DecodeBudget& budget) { return fromWire(wire, &wire, budget); }

}  // namespace orvex::com
