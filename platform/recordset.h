#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/decode_budget.h"
#include "platform/export.h"
#include "platform/large_block_allocator.h"
#include "platform/variant.h"

namespace orvex {

// Field types of a record set, with ADO's codes.
enum class AdoType : std::uint16_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,  // values of several kinds, each held in its own (as an SQLite column may hold them)
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// The defined size ADO gives to long texts and long binary fields.
inline constexpr std::int32_t kLongFieldSize = 2147483647;

ORVEX_EXPORT bool isKnownAdoType(std::uint16_t code);
ORVEX_EXPORT bool isTextType(AdoType type);
ORVEX_EXPORT bool isBinaryType(AdoType type);
// The field type that holds the value's own kind exactly (adLongVarChar for a text); adEmpty for
// Unassigned, Null and a record set.
ORVEX_EXPORT AdoType adoTypeOf(const Variant& value);

// One column of a record set. definedSize limits texts (in GBK bytes for 8-bit text types, in
// characters for wide ones) and binary values; 0 means no limit. An adVariant field holds every
// value as given, whatever its kind (a record set aside).
struct FieldDef {
    std::string name;
    AdoType type = AdoType::adVarChar;
    std::int32_t definedSize = 0;
    bool nullable = true;
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// Failures of record-set operations: no current record, unknown field, a value the field cannot
// hold, and bytes that are no encoded record set.
class ORVEX_EXPORT RecordsetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How Recordset::locate compares texts.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// An in-memory, disconnected record set: typed fields, rows, and one cursor, as ADO's client-side
// record set behaves. Values are stored in the field's own type (setting a field converts).
// A value type: copying copies every row. Not synchronised: one thread uses it at a time.
class ORVEX_EXPORT Recordset {
public:
    // Values of whole rows one after another, in field order: how a bulk load gathers rows
    // before handing them over.
    using Cells = std::vector<Variant, LargeBlockAllocator<Variant>>;

    Recordset() = default;  // closed, no fields
    explicit Recordset(std::vector<FieldDef> fields);  // open and empty

    // Open state. A closed record set has no rows; opening one with fields gives an empty set.
    bool isOpen() const { return open_; }
    void open();
    void close();

    const std::vector<FieldDef>& fields() const { return fields_; }
    std::size_t fieldCount() const { return fields_.size(); }
    // Position of the field, compared without regard to case; -1 when there is none.
    int findField(std::string_view name) const;
    // As findField, but throws RecordsetError when the field does not exist.
    std::size_t fieldIndex(std::string_view name) const;

    // Cursor. The position is 0-based; recordCount() means after the last row (EOF),
    // -1 before the first (BOF). Moving the cursor posts a pending edit.
    std::size_t recordCount() const {
        if (wire_) return wire_->rowCount;
        return fieldCount() == 0 ? 0 : cells_.size() / fieldCount();
    }
    bool eof() const { return position_ >= static_cast<std::ptrdiff_t>(recordCount()); }
    bool bof() const { return position_ < 0 || recordCount() == 0; }
    std::ptrdiff_t position() const { return position_; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(std::size_t row);

    // Values of the current row. Reading or writing without a current row throws.
    const Variant& value(std::size_t field) const;
    const Variant& value(std::string_view name) const { return value(fieldIndex(name)); }
    // Converts the value to the field's type (Unassigned becomes Null) and stores it; starts an
    // edit of the current row when none is pending. Throws RecordsetError when the value does
    // not fit the field; the row is unchanged then.
    void setValue(std::size_t field, const Variant& value);
    void setValue(std::string_view name, const Variant& value) { setValue(fieldIndex(name), value); }
    // Makes the field one of several kinds (adVariant, no defined size): the values it holds stay as
    // they are, and it takes a value of any kind from now on (as a field of a set read from SQLite
    // may, whose columns hold any kind). Throws RecordsetError for a field that does not exist.
    void holdAnyKind(std::size_t field);

    // Editing: append() adds a row of Nulls at the end and makes it current; post() ends the
    // pending insert or edit (a non-nullable field that is Null refuses it); cancel() drops it.
    void append();
    void post();
    void cancel();
    bool editing() const { return state_ != State::Browse; }
    // Deletes the current row; the cursor then stands on the row that followed it (or EOF).
    void deleteRow();
    // Removes every row.
    void clearRows();
    // Makes the set open and empty with these fields, as a new set of them would be, but keeps
    // the rows' memory for the rows that come next: a grid reloading a large set does not ask
    // the system for that memory again.
    void reopen(std::vector<FieldDef> fields);

    // Appends a whole row given in field order, converting each value, and makes it current.
    void appendRow(std::initializer_list<Variant> values);
    void appendRow(const std::vector<Variant>& values);
    // As above, but takes the values over: a value already in the form its field stores is moved
    // in rather than copied, which is what bulk loads want.
    void appendRow(std::vector<Variant>&& values);
    // Appends whole rows, taking the values over: each value is converted where its field stores
    // it otherwise, and the rows' storage itself is taken over when the set has none of its own
    // to keep. Every value is checked before any row goes in: a value that does not fit, a Null
    // in a field that takes none, or cells that are not whole rows throw RecordsetError and leave
    // the set as it was. The last new row becomes current.
    void appendRows(Cells&& cells);

    // Appends every row of `source`: for each (from, to) of `mapping`, source field `from` goes
    // into field `to`, converted where it is not already stored as this set stores it; each
    // (field, value) of `constants` is set in every new row; other fields are Null. A value that
    // does not fit throws RecordsetError, leaving the rows appended before it. The last new row
    // becomes current.
    void appendRowsFrom(const Recordset& source, const std::vector<std::pair<std::size_t, std::size_t>>& mapping,
                        const std::vector<std::pair<std::size_t, Variant>>& constants = {});

    // Finds the first row, from the start, whose fields equal the values (texts compared exactly,
    // or without regard to case, or as a prefix); makes it current and returns true, or returns
    // false and leaves the cursor where it was.
    bool locate(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values,
                LocateOptions options = {});

    // Direct cell access by row and field, without moving the cursor. The reference stays valid
    // until the set is changed (or closed, or assigned to).
    const Variant& cell(std::size_t row, std::size_t field) const {
        return wire_ ? wireCell(row, field) : cells_[row * fieldCount() + field];
    }

    // The wire form: a compact binary encoding of fields, open state and rows. decode() accepts
    // exactly what encode() writes; anything else (truncated, trailing or garbage bytes, counts
    // that the data cannot hold, unknown types, invalid texts) throws RecordsetError and allocates
    // no more than the input's size justifies. The decoded set's cursor is on its first row; it
    // keeps the rows' bytes (a copy of them, or the string it was given to take over) and makes
    // each block of 64 rows' values when one of them is first read. With a budget, every field, cell and text takes its share of it at decoding,
    // as though every value were made then; DecodeLimitError when the set needs more than is
    // left. An unchanged decoded set encodes to the bytes it came from. encode() throws
    // RecordsetError for a set the form cannot carry (a field name over 65,535 bytes, more than
    // 2^32 - 1 fields or rows, a value over 4 GiB).
    std::string encode() const;
    static Recordset decode(std::string_view bytes);
    static Recordset decode(std::string_view bytes, DecodeBudget& budget);
    // As above, but the set keeps the given string as its rows' bytes instead of a copy of them:
    // for bytes that arrive in a buffer of their own, such as a received message. Accepts and
    // refuses exactly what the copying decode does; `bytes` is left in an unspecified state
    // either way.
    static Recordset decode(std::string&& bytes);
    static Recordset decode(std::string&& bytes, DecodeBudget& budget);

    // Converts a value to what a field of this definition stores; throws RecordsetError.
    static Variant convertForField(const FieldDef& field, const Variant& value);

private:
    // A decoded set keeps its rows as the bytes they came in, checked once, with where every
    // block of rows starts; a block's values are made when one of its cells is first read, and
    // the set takes the usual row-major form only when it is changed. Shared between copies,
    // never changed.
    struct WireRows {
        static constexpr std::size_t kBlockShift = 6;  // 64 rows a block
        std::string bytes;  // the rows, or the whole encoded set a decode took over
        const char* rows = nullptr;  // where the rows begin in `bytes`
        std::size_t size = 0;  // of the rows
        std::size_t rowCount = 0;
        std::vector<std::size_t> blockStarts;  // offset of rows 0, 64, 128, ...
    };
    // The values made so far, one array per block; a copy of the set starts without them, so
    // copies read by different threads share nothing that changes.
    struct MadeBlocks {
        MadeBlocks() = default;
        MadeBlocks(const MadeBlocks&) {}
        MadeBlocks& operator=(const MadeBlocks&) {
            blocks.clear();
            return *this;
        }
        MadeBlocks(MadeBlocks&&) noexcept = default;
        MadeBlocks& operator=(MadeBlocks&&) noexcept = default;
        std::vector<std::unique_ptr<Variant[]>> blocks;
    };

    enum class State { Browse, Edit, Insert };
    void requireOpen() const;
    void requireCurrent() const;
    void postIfEditing();
    const Variant& wireCell(std::size_t row, std::size_t field) const;
    const Variant* makeBlock(std::size_t block) const;
    // Gives a decoded set the row-major form before it changes.
    void unwire();
    void dropWire();
    // The decode behind both forms: `owned`, when given, holds `bytes` and is taken over.
    static Recordset decodeFrom(std::string_view bytes, std::string* owned, DecodeBudget& budget);

    std::vector<FieldDef> fields_;
    std::vector<Variant, LargeBlockAllocator<Variant>> cells_;  // row-major
    std::ptrdiff_t position_ = 0;
    bool open_ = false;
    State state_ = State::Browse;
    std::vector<Variant> savedRow_;  // the row as it was before a pending edit
    std::shared_ptr<const WireRows> wire_;  // the received rows while the set is unchanged
    mutable MadeBlocks made_;
};

}  // namespace orvex
