// The wire form of a record set.
//
//   magic "ORS" 0x01 | u8 flags (bit 0: open) | u32 field count
//   per field: u16 name length, name (UTF-8) | u16 ADO type | i32 defined size | u8 nullable
//   u32 row count
//   per row, per field: u8 0 (Null) or 1 (value) followed by the value in the field's type:
//     integers and reals in their own width, dates and currency in 8 bytes, booleans in 1,
//     decimals as u32 high, u64 low, u8 scale, u8 sign; texts and bytes as u32 length + data;
//     in a field of several kinds (adVariant) the u16 ADO type of the value's own kind, then the
//     value in that type.
// All numbers little-endian.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/codepage.h"
#include "platform/recordset.h"
#include "platform/utf8_blocks.h"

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
        case AdoType::adVariant: {
            const AdoType own = adoTypeOf(v);
            w.put(static_cast<std::uint16_t>(own));
            encodeValue(w, own, v);
            break;
        }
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

// How the rows' walk treats a field: fixed-width values are skipped after their few checks,
// texts and byte arrays by their length.
struct FieldWalk {
    enum Check : std::uint8_t { None, Boolean, Decimal, Text, Bytes, Variant };
    std::uint8_t width = 0;  // of a fixed-width value; 0 for texts and bytes
    Check check = None;
};

// The same as one code, for the quick walk, whose cases then know the width: Fixed1 to Fixed8
// are 1 << code bytes wide.
enum class CellKind : std::uint8_t { Fixed1, Fixed2, Fixed4, Fixed8, Boolean, Decimal, Variant, Text, Bytes };

CellKind kindOf(FieldWalk field) {
    switch (field.check) {
        case FieldWalk::Variant: return CellKind::Variant;
        case FieldWalk::Boolean: return CellKind::Boolean;
        case FieldWalk::Decimal: return CellKind::Decimal;
        case FieldWalk::Text: return CellKind::Text;
        case FieldWalk::Bytes: return CellKind::Bytes;
        case FieldWalk::None: break;
    }
    switch (field.width) {
        case 1: return CellKind::Fixed1;
        case 2: return CellKind::Fixed2;
        case 4: return CellKind::Fixed4;
        default: return CellKind::Fixed8;
    }
}

FieldWalk walkOf(AdoType type) {
    switch (type) {
        case AdoType::adTinyInt: case AdoType::adUnsignedTinyInt: return {1, FieldWalk::None};
        case AdoType::adSmallInt: case AdoType::adUnsignedSmallInt: return {2, FieldWalk::None};
        case AdoType::adInteger: case AdoType::adUnsignedInt: case AdoType::adSingle: return {4, FieldWalk::None};
        case AdoType::adBigInt: case AdoType::adUnsignedBigInt: case AdoType::adDouble: case AdoType::adCurrency:
        case AdoType::adDate: case AdoType::adDBDate: case AdoType::adDBTime: case AdoType::adDBTimeStamp:
            return {8, FieldWalk::None};
        case AdoType::adBoolean: return {1, FieldWalk::Boolean};
        case AdoType::adDecimal: case AdoType::adNumeric: return {14, FieldWalk::Decimal};
        case AdoType::adVariant: return {0, FieldWalk::Variant};
        default: return {0, isBinaryType(type) ? FieldWalk::Bytes : FieldWalk::Text};
    }
}

template <typename T>
T load(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Makes the value of a cell whose bytes were checked when the set was decoded.
Variant makeValue(const char*& p, AdoType type) {
    const auto take = [&p]<typename T>(T) {
        const T value = load<T>(p);
        p += sizeof(T);
        return value;
    };
    switch (type) {
        case AdoType::adTinyInt: return Variant(take(std::int8_t{}));
        case AdoType::adUnsignedTinyInt: return Variant(take(std::uint8_t{}));
        case AdoType::adSmallInt: return Variant(take(std::int16_t{}));
        case AdoType::adUnsignedSmallInt: return Variant(take(std::uint16_t{}));
        case AdoType::adInteger: return Variant(take(std::int32_t{}));
        case AdoType::adUnsignedInt: return Variant(take(std::uint32_t{}));
        case AdoType::adBigInt: return Variant(take(std::int64_t{}));
        case AdoType::adUnsignedBigInt: return Variant(take(std::uint64_t{}));
        case AdoType::adSingle: return Variant(take(float{}));
        case AdoType::adDouble: return Variant(take(double{}));
        case AdoType::adCurrency: return Variant(Currency{take(std::int64_t{})});
        case AdoType::adDate: case AdoType::adDBDate: case AdoType::adDBTime: case AdoType::adDBTimeStamp:
            return Variant(DateTime{take(double{})});
        case AdoType::adBoolean: return Variant(take(std::uint8_t{}) == 1);
        case AdoType::adVariant: return makeValue(p, static_cast<AdoType>(take(std::uint16_t{})));
        case AdoType::adDecimal: case AdoType::adNumeric: {
            Decimal d;
            d.high = take(std::uint32_t{});
            d.low = take(std::uint64_t{});
            d.scale = take(std::uint8_t{});
            d.negative = take(std::uint8_t{}) == 1;
            return Variant(d);
        }
        default: {
            const auto size = take(std::uint32_t{});
            const char* data = p;
            p += size;
            if (isBinaryType(type))
                return Variant(ByteArray(reinterpret_cast<const std::uint8_t*>(data),
                                         reinterpret_cast<const std::uint8_t*>(data) + size));
            return Variant(std::string(data, size));
        }
    }
}

constexpr unsigned kRowBlockShift = 6;  // as the record set's WireRows::kBlockShift

// What the rows' walk works on: the rows, where they began in the input (for the messages), and
// where it notes the start of every block of rows.
struct RowWalk {
    const std::vector<FieldWalk>& fields;
    const std::vector<CellKind>& kinds;
    const char* base;
    std::size_t size;
    std::size_t inputOffset;
    std::uint32_t rowCount;
    std::vector<std::size_t>* blockStarts;
};

[[noreturn]] __attribute__((noinline, cold)) void failAt(const RowWalk& walk, const char* at, const std::string& why) {
    throw RecordsetError("Invalid record set data at byte " + std::to_string(walk.inputOffset + (at - walk.base)) +
                         ": " + why);
}

// Checks every marker, length, boolean, decimal and text of the rows and notes where each block
// of rows starts; returns what the texts and byte arrays will hold on the heap once made. Throws
// for the first fault, where it lies.
std::uint64_t walkRowsPlain(const RowWalk& walk) {
    const char* p = walk.base;
    const char* const end = walk.base + walk.size;
    std::uint64_t heap = 0;
    for (std::uint32_t row = 0; row < walk.rowCount; ++row) {
        if ((row & ((1u << kRowBlockShift) - 1)) == 0) walk.blockStarts->push_back(p - walk.base);
        for (FieldWalk field : walk.fields) {
            if (p == end) failAt(walk, p, "truncated in a row");
            const auto marker = static_cast<std::uint8_t>(*p);
            if (marker == 0) {
                ++p;
                continue;
            }
            if (marker != 1) failAt(walk, p, "an invalid value marker");
            ++p;
            if (field.check == FieldWalk::Variant) {
                // The value's own type, then the value as a field of that type holds it.
                if (end - p < 2) failAt(walk, p, "truncated in a value's type");
                const auto own = load<std::uint16_t>(p);
                if (!isKnownAdoType(own) || static_cast<AdoType>(own) == AdoType::adVariant)
                    failAt(walk, p + 2, "unknown value type " + std::to_string(own));
                p += 2;
                field = walkOf(static_cast<AdoType>(own));
            }
            if (field.width != 0) {
                if (static_cast<std::size_t>(end - p) < field.width) failAt(walk, p, "truncated in a value");
                if (field.check == FieldWalk::Boolean) {
                    if (static_cast<std::uint8_t>(*p) > 1) failAt(walk, p + 1, "a boolean is neither 0 nor 1");
                } else if (field.check == FieldWalk::Decimal) {
                    if (static_cast<std::uint8_t>(p[12]) > 28 || static_cast<std::uint8_t>(p[13]) > 1)
                        failAt(walk, p + 14, "a decimal has a scale above 28 or an invalid sign");
                }
                p += field.width;
                continue;
            }
            if (end - p < 4) failAt(walk, p, "truncated in a length");
            const auto length = load<std::uint32_t>(p);
            p += 4;
            if (static_cast<std::size_t>(end - p) < length) failAt(walk, p, "truncated in a value");
            const bool text = field.check == FieldWalk::Text;
            heap += DecodeBudget::heapShare(length, text);
            if (text && !codepage::isValidUtf8(std::string_view(p, length)))
                failAt(walk, p + length, "a text is not valid UTF-8");
            p += length;
        }
    }
    if (p != end) failAt(walk, p, std::to_string(end - p) + " bytes after the end of the record set");
    return heap;
}

// What the quick walk throws at a fault: where it lies is for the byte-wise walk to tell.
struct QuickWalkFault {};

[[noreturn]] __attribute__((noinline, cold)) void quickFault() { throw QuickWalkFault(); }

// As walkRowsPlain for rows that hold no fault, and faster: each cell's case knows its width, and
// the texts' UTF-8 is checked 32 bytes at a time and together, at the end. Throws QuickWalkFault
// for any fault, not necessarily the first.
__attribute__((target("avx2"), flatten)) std::uint64_t walkRowsQuick(const RowWalk& walk) {
    const char* p = walk.base;
    const char* const end = walk.base + walk.size;
    // Held apart from `walk`: the compiler cannot tell that the stores below leave them unchanged.
    const CellKind* const kinds = walk.kinds.data();
    const std::size_t fieldCount = walk.kinds.size();
    std::uint64_t heap = 0;
    utf8::Avx2Faults faults;
    // A fixed-width cell: its marker, then the value when it is not Null.
    const auto fixed = [&p, end](std::size_t width) {
        if (static_cast<std::size_t>(end - p) < 1 + width) {
            if (p == end || *p != 0) quickFault();
            ++p;
            return;
        }
        const auto marker = static_cast<std::uint8_t>(*p);
        if (marker == 1)
            p += 1 + width;
        else if (marker == 0)
            ++p;
        else
            quickFault();
    };
    for (std::uint32_t row = 0; row < walk.rowCount; ++row) {
        if ((row & ((1u << kRowBlockShift) - 1)) == 0) walk.blockStarts->push_back(p - walk.base);
        for (std::size_t f = 0; f < fieldCount; ++f) {
            const CellKind kind = kinds[f];
            if (kind == CellKind::Variant) quickFault();  // the byte-wise walk reads a value's own type
            if (kind <= CellKind::Fixed8) {
                fixed(std::size_t{1} << static_cast<unsigned>(kind));
            } else if (kind >= CellKind::Text) {
                if (p == end) quickFault();
                const auto marker = static_cast<std::uint8_t>(*p);
                if (marker == 0) {
                    ++p;
                    continue;
                }
                if (marker != 1 || end - p < 5) quickFault();
                const auto length = load<std::uint32_t>(p + 1);
                p += 5;
                if (static_cast<std::size_t>(end - p) < length) quickFault();
                const bool text = kind == CellKind::Text;
                heap += DecodeBudget::heapShare(length, text);
                if (text && !faults.add(p, length, end) && !codepage::isValidUtf8(std::string_view(p, length)))
                    quickFault();
                p += length;
            } else if (kind == CellKind::Boolean) {
                const bool present = p != end && *p == 1;
                fixed(1);
                if (present && static_cast<std::uint8_t>(p[-1]) > 1) quickFault();
            } else {
                const bool present = p != end && *p == 1;
                fixed(14);  // the scale and the sign are the value's last two bytes
                if (present && (static_cast<std::uint8_t>(p[-2]) > 28 || static_cast<std::uint8_t>(p[-1]) > 1))
                    quickFault();
            }
        }
    }
    if (p != end || !faults.valid()) quickFault();
    return heap;
}

}  // namespace

std::string Recordset::encode() const {
    // Every count and length of the form has its width; what does not fit is refused rather than
    // cut, so no encoded set ever fails to decode.
    const auto fits = [](std::size_t value, std::uint64_t most, const std::string& what) {
        if (value > most) {
            throw RecordsetError("结果无法发送：" + what + "（" + std::to_string(value) + "）超过了传输格式允许的 " +
                                 std::to_string(most));
        }
    };
    fits(fields_.size(), UINT32_MAX, "列数");
    fits(recordCount(), UINT32_MAX, "行数");
    for (const FieldDef& f : fields_)
        fits(f.name.size(), UINT16_MAX, "列名“" + std::string(codepage::utf8Prefix(f.name, 32)) + "…”的字节数");
    std::string out;
    out.reserve(16 + fields_.size() * 24 + (wire_ ? wire_->size : cells_.size() * 10));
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
    if (wire_) {
        // Unchanged since it was decoded: its rows are still the bytes that came in.
        w.putBytes(wire_->rows, wire_->size);
        return out;
    }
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
    return decodeFrom(bytes, nullptr, unbounded);
}

Recordset Recordset::decode(std::string_view bytes, DecodeBudget& budget) {
    return decodeFrom(bytes, nullptr, budget);
}

Recordset Recordset::decode(std::string&& bytes) {
    DecodeBudget unbounded;
    return decodeFrom(bytes, &bytes, unbounded);
}

Recordset Recordset::decode(std::string&& bytes, DecodeBudget& budget) {
    return decodeFrom(bytes, &bytes, budget);
}

Recordset Recordset::decodeFrom(std::string_view bytes, std::string* owned, DecodeBudget& budget) {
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
    // The values are made when they are read, but each takes its share now: a cell of one byte
    // may become a whole variant and a text or byte array its heap block besides, and the budget,
    // not the input's size, bounds that.
    budget.take(cellCount, sizeof(Variant));
    rs.open_ = open;
    if (rowCount == 0) {
        if (r.remaining() != 0) r.fail(std::to_string(r.remaining()) + " bytes after the end of the record set");
        return rs;
    }

    // One pass over the rows checks every marker, length, boolean, decimal and text, and notes
    // where each block of rows starts; the rows themselves are kept as one copy of their bytes,
    // or in the string that held them when the decode may take it over. The quick walk takes
    // sound rows; rows with a fault go through the byte-wise walk, which names the first.
    const std::size_t rowsAt = r.offset();
    const std::size_t size = r.remaining();
    auto wire = std::make_shared<WireRows>();
    if (owned) {
        wire->bytes = std::move(*owned);
        wire->rows = wire->bytes.data() + rowsAt;
    } else {
        wire->bytes.assign(bytes.data() + rowsAt, size);
        wire->rows = wire->bytes.data();
    }
    const char* const base = wire->rows;
    wire->size = size;
    wire->rowCount = rowCount;
    wire->blockStarts.reserve((rowCount >> WireRows::kBlockShift) + 1);

    std::vector<FieldWalk> walks(fieldCount);
    std::vector<CellKind> kinds(fieldCount);
    for (std::uint32_t f = 0; f < fieldCount; ++f) {
        walks[f] = walkOf(rs.fields_[f].type);
        kinds[f] = kindOf(walks[f]);
    }
    static_assert(kRowBlockShift == WireRows::kBlockShift);
    const RowWalk walk{walks, kinds, base, size, rowsAt, rowCount, &wire->blockStarts};
    std::uint64_t heap = 0;
    bool walked = false;
    // A field of several kinds has each value's type to read first: the byte-wise walk does that.
    const bool severalKinds = std::find(kinds.begin(), kinds.end(), CellKind::Variant) != kinds.end();
    if (utf8::hasAvx2() && !severalKinds) {
        try {
            heap = walkRowsQuick(walk);
            walked = true;
        } catch (const QuickWalkFault&) {
            wire->blockStarts.clear();
        }
    }
    if (!walked) heap = walkRowsPlain(walk);
    budget.take(heap);
    rs.wire_ = std::move(wire);
    return rs;
}

const Variant& Recordset::wireCell(std::size_t row, std::size_t field) const {
    const std::size_t block = row >> WireRows::kBlockShift;
    if (made_.blocks.size() <= block) made_.blocks.resize(wire_->blockStarts.size());
    const Variant* values = made_.blocks[block] ? made_.blocks[block].get() : makeBlock(block);
    return values[(row & ((std::size_t{1} << WireRows::kBlockShift) - 1)) * fields_.size() + field];
}

const Variant* Recordset::makeBlock(std::size_t block) const {
    const std::size_t first = block << WireRows::kBlockShift;
    const std::size_t rows = std::min(wire_->rowCount - first, std::size_t{1} << WireRows::kBlockShift);
    const std::size_t columns = fields_.size();
    auto values = std::make_unique<Variant[]>(rows * columns);
    const char* p = wire_->rows + wire_->blockStarts[block];
    // Each value is made where it stays (the Unassigned placeholder holds nothing to free), not
    // made aside and moved over it. A failure leaves every cell a whole value for the array's end.
    for (std::size_t row = 0, i = 0; row < rows; ++row) {
        for (std::size_t field = 0; field < columns; ++field, ++i) {
            if (*p++ == 0) {
                values[i] = Variant::null();
                continue;
            }
            Variant* cell = &values[i];
            std::destroy_at(cell);
            try {
                std::construct_at(cell, makeValue(p, fields_[field].type));
            } catch (...) {
                std::construct_at(cell);
                throw;
            }
        }
    }
    made_.blocks[block] = std::move(values);
    return made_.blocks[block].get();
}

void Recordset::unwire() {
    if (!wire_) return;
    const std::size_t columns = fields_.size();
    decltype(cells_) cells;
    cells.reserve(wire_->rowCount * columns);
    for (std::size_t block = 0; block < wire_->blockStarts.size(); ++block) {
        if (made_.blocks.size() <= block || !made_.blocks[block]) {
            if (made_.blocks.size() <= block) made_.blocks.resize(wire_->blockStarts.size());
            makeBlock(block);
        }
        const std::size_t rows =
            std::min(wire_->rowCount - (block << WireRows::kBlockShift), std::size_t{1} << WireRows::kBlockShift);
        Variant* values = made_.blocks[block].get();
        std::move(values, values + rows * columns, std::back_inserter(cells));
        made_.blocks[block].reset();
    }
    cells_ = std::move(cells);
    dropWire();
}

void Recordset::dropWire() {
    wire_.reset();
    made_.blocks.clear();
}

}  // namespace orvex
