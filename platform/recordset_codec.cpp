// The wire form of a record set.
//
//   magic "ORS" 0x01 | u8 flags (bit 0: open) | u32 field count
//   per field: u16 name length, name (UTF-8) | u16 ADO type | i32 defined size | u8 nullable
//   u32 row count
//   per row, per field: u8 0 (Null) or 1 (value) followed by the value in the field's type:
//     integers and reals in their own width, dates and currency in 8 bytes, booleans in 1,
//     decimals as u32 high, u64 low, u8 scale, u8 sign; texts and bytes as u32 length + data.
// All numbers little-endian.

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/recordset.h"

namespace orvex {
namespace {

static_assert(std::endian::native == std::endian::little, "the wire form is written in the machine's byte order");

constexpr char kMagic[4] = {'O', 'R', 'S', 1};
constexpr std::size_t kFieldHeaderMinimum = 2 + 2 + 4 + 1;

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    template <typename T>
    void put(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out_.append(bytes, sizeof(T));
    }
    void putBytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::size_t remaining() const { return in_.size() - pos_; }
    std::size_t offset() const { return pos_; }

    template <typename T>
    T get(const char* what) {
        need(sizeof(T), what);
        T value;
        std::memcpy(&value, in_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    std::string_view getBytes(std::size_t size, const char* what) {
        need(size, what);
        const std::string_view bytes = in_.substr(pos_, size);
        pos_ += size;
        return bytes;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw RecordsetError("Invalid record set data at byte " + std::to_string(pos_) + ": " + why);
    }

private:
    void need(std::size_t size, const char* what) const {
        if (size > remaining()) fail(std::string("truncated in ") + what);
    }
    std::string_view in_;
    std::size_t pos_ = 0;
};

void encodeValue(Writer& w, AdoType type, const Variant& v) {
    switch (type) {
        case AdoType::adTinyInt: w.put(static_cast<std::int8_t>(v.integer())); break;
        case AdoType::adUnsignedTinyInt: w.put(static_cast<std::uint8_t>(v.integer())); break;
        case AdoType::adSmallInt: w.put(static_cast<std::int16_t>(v.integer())); break;
        case AdoType::adUnsignedSmallInt: w.put(static_cast<std::uint16_t>(v.integer())); break;
        case AdoType::adInteger: w.put(static_cast<std::int32_t>(v.integer())); break;
        case AdoType::adUnsignedInt: w.put(static_cast<std::uint32_t>(v.integer())); break;
        case AdoType::adBigInt: w.put(v.integer()); break;
        case AdoType::adUnsignedBigInt: w.put(v.unsignedInteger()); break;
        case AdoType::adSingle: w.put(static_cast<float>(v.real())); break;
        case AdoType::adDouble: w.put(v.real()); break;
        case AdoType::adCurrency: w.put(v.currency().scaled); break;
        case AdoType::adDate: case AdoType::adDBDate: case AdoType::adDBTime: case AdoType::adDBTimeStamp:
            w.put(v.dateTime().days);
            break;
        case AdoType::adBoolean: w.put(static_cast<std::uint8_t>(v.boolean() ? 1 : 0)); break;
        case AdoType::adDecimal: case AdoType::adNumeric: {
            const Decimal& d = v.decimal();
            w.put(d.high);
            w.put(d.low);
            w.put(d.scale);
            w.put(static_cast<std::uint8_t>(d.negative ? 1 : 0));
            break;
        }
        default:
            if (isBinaryType(type)) {
                const ByteArray& bytes = v.bytes();
                if (bytes.size() > UINT32_MAX) throw RecordsetError("The record set cannot be sent: a value of more than 4 GiB.");
                w.put(static_cast<std::uint32_t>(bytes.size()));
                w.putBytes(bytes.data(), bytes.size());
            } else {
                const std::string& text = v.text();
                if (text.size() > UINT32_MAX) throw RecordsetError("The record set cannot be sent: a value of more than 4 GiB.");
                w.put(static_cast<std::uint32_t>(text.size()));
                w.putBytes(text.data(), text.size());
            }
    }
}

Variant decodeValue(Reader& r, AdoType type, DecodeBudget& budget) {
    switch (type) {
        case AdoType::adTinyInt: return Variant(r.get<std::int8_t>("a value"));
        case AdoType::adUnsignedTinyInt: return Variant(r.get<std::uint8_t>("a value"));
        case AdoType::adSmallInt: return Variant(r.get<std::int16_t>("a value"));
        case AdoType::adUnsignedSmallInt: return Variant(r.get<std::uint16_t>("a value"));
        case AdoType::adInteger: return Variant(r.get<std::int32_t>("a value"));
        case AdoType::adUnsignedInt: return Variant(r.get<std::uint32_t>("a value"));
        case AdoType::adBigInt: return Variant(r.get<std::int64_t>("a value"));
        case AdoType::adUnsignedBigInt: return Variant(r.get<std::uint64_t>("a value"));
        case AdoType::adSingle: return Variant(r.get<float>("a value"));
        case AdoType::adDouble: return Variant(r.get<double>("a value"));
        case AdoType::adCurrency: return Variant(Currency{r.get<std::int64_t>("a value")});
        case AdoType::adDate: case AdoType::adDBDate: case AdoType::adDBTime: case AdoType::adDBTimeStamp:
            return Variant(DateTime{r.get<double>("a value")});
        case AdoType::adBoolean: {
            const auto b = r.get<std::uint8_t>("a value");
            if (b > 1) r.fail("a boolean is neither 0 nor 1");
            return Variant(b == 1);
        }
        case AdoType::adDecimal: case AdoType::adNumeric: {
            Decimal d;
            d.high = r.get<std::uint32_t>("a value");
            d.low = r.get<std::uint64_t>("a value");
            d.scale = r.get<std::uint8_t>("a value");
            const auto sign = r.get<std::uint8_t>("a value");
            if (d.scale > 28 || sign > 1) r.fail("a decimal has a scale above 28 or an invalid sign");
            d.negative = sign == 1;
            return Variant(d);
        }
        default: {
            const auto size = r.get<std::uint32_t>("a length");
            const std::string_view data = r.getBytes(size, "a value");
            budget.takeHeap(size, !isBinaryType(type));
            if (isBinaryType(type)) return Variant(ByteArray(data.begin(), data.end()));
            if (!codepage::isValidUtf8(data)) r.fail("a text is not valid UTF-8");
            return Variant(std::string(data));
        }
    }
}

}  // namespace

std::string Recordset::encode() const {
    // Every count and length of the form has its width; what does not fit is refused rather than
    // cut, so no encoded set ever fails to decode.
    const auto fits = [](std::size_t value, std::uint64_t most, const std::string& what) {
        if (value > most) {
            throw RecordsetError("The record set cannot be sent: " + what + " (" + std::to_string(value) +
                                 ") exceeds the " + std::to_string(most) + " its wire form carries.");
        }
    };
    fits(fields_.size(), UINT32_MAX, "its field count");
    fits(recordCount(), UINT32_MAX, "its row count");
    for (const FieldDef& f : fields_) fits(f.name.size(), UINT16_MAX, "the length in bytes of the field name \"" +
                                                                       f.name.substr(0, 32) + "...\"");
    std::string out;
    out.reserve(16 + fields_.size() * 24 + cells_.size() * 10);
    Writer w(out);
    w.putBytes(kMagic, sizeof kMagic);
    w.put(static_cast<std::uint8_t>(open_ ? 1 : 0));
    w.put(static_cast<std::uint32_t>(fields_.size()));
    for (const FieldDef& f : fields_) {
        w.put(static_cast<std::uint16_t>(f.name.size()));
        w.putBytes(f.name.data(), f.name.size());
        w.put(static_cast<std::uint16_t>(f.type));
        w.put(f.definedSize);
        w.put(static_cast<std::uint8_t>(f.nullable ? 1 : 0));
    }
    w.put(static_cast<std::uint32_t>(recordCount()));
    const std::size_t columns = fields_.size();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Variant& v = cells_[i];
        if (v.isNull()) {
            w.put(std::uint8_t{0});
        } else {
            w.put(std::uint8_t{1});
            encodeValue(w, fields_[i % columns].type, v);
        }
    }
    return out;
}

Recordset Recordset::decode(std::string_view bytes) {
    DecodeBudget unbounded;
    return decode(bytes, unbounded);
}

Recordset Recordset::decode(std::string_view bytes, DecodeBudget& budget) {
    Reader r(bytes);
    if (r.getBytes(sizeof kMagic, "the header") != std::string_view(kMagic, sizeof kMagic))
        r.fail("not an encoded record set");
    const auto flags = r.get<std::uint8_t>("the header");
    if (flags > 1) r.fail("unknown flags");
    const auto fieldCount = r.get<std::uint32_t>("the header");
    if (fieldCount > r.remaining() / kFieldHeaderMinimum) r.fail("more fields than the data can hold");

    budget.take(fieldCount, sizeof(FieldDef));
    Recordset rs;
    rs.fields_.reserve(fieldCount);
    for (std::uint32_t i = 0; i < fieldCount; ++i) {
        FieldDef f;
        const auto nameSize = r.get<std::uint16_t>("a field name");
        budget.takeHeap(nameSize, true);
        f.name = std::string(r.getBytes(nameSize, "a field name"));
        if (!codepage::isValidUtf8(f.name)) r.fail("a field name is not valid UTF-8");
        const auto type = r.get<std::uint16_t>("a field type");
        if (!isKnownAdoType(type)) r.fail("unknown field type " + std::to_string(type));
        f.type = static_cast<AdoType>(type);
        f.definedSize = r.get<std::int32_t>("a field size");
        if (f.definedSize < 0) r.fail("a negative field size");
        const auto nullable = r.get<std::uint8_t>("a field");
        if (nullable > 1) r.fail("an invalid nullable flag");
        f.nullable = nullable == 1;
        rs.fields_.push_back(std::move(f));
    }
    const auto rowCount = r.get<std::uint32_t>("the row count");
    const bool open = flags & 1;
    if (!open && rowCount != 0) r.fail("a closed record set with rows");
    if (rowCount > 0 && fieldCount == 0) r.fail("rows without fields");
    // Every cell takes at least its one-byte marker, so the count is bounded by the input.
    const std::uint64_t cellCount = static_cast<std::uint64_t>(rowCount) * fieldCount;
    if (cellCount > r.remaining()) r.fail("more rows than the data can hold");
    // A cell of one byte becomes a whole variant, and a text or byte array its heap block besides:
    // the budget, not the input's size, bounds that.
    budget.take(cellCount, sizeof(Variant));

    rs.cells_.reserve(static_cast<std::size_t>(cellCount));
    for (std::uint64_t i = 0; i < cellCount; ++i) {
        const auto marker = r.get<std::uint8_t>("a row");
        if (marker == 0) {
            rs.cells_.push_back(Variant::null());
        } else if (marker == 1) {
            rs.cells_.push_back(decodeValue(r, rs.fields_[i % fieldCount].type, budget));
        } else {
            r.fail("an invalid value marker");
        }
    }
    if (r.remaining() != 0) r.fail(std::to_string(r.remaining()) + " bytes after the end of the record set");
    rs.open_ = open;
    return rs;
}

}  // namespace orvex
