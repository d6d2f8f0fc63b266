/*
 * Implements the in-memory record set, which holds field definitions, row-major cells, a cursor
 * and an edit state, and converts every incoming value to the form its field stores. Values come
 * in through setValue, the appendRow overloads, appendRows and appendRowsFrom, and each reaches
 * convertForField; the bulk paths first test, through storedAsIs or a per-field plan, whether
 * conversion can be skipped. Editing moves between Browse, Edit and Insert. setValue saves the row
 * into savedRow_ before its first change so cancel can restore it, append opens an Insert, and
 * every cursor move posts the pending change first. Operations that change rows call unwire or
 * dropWire before touching cells_, because while wire_ is set, recordCount and cell read the
 * decoded rows instead.
 */
#include "platform/recordset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/codepage.h"
#include "platform/formats.h"

namespace orvex {
namespace {

// Thrown by every operation that needs a current row, whether the cursor is before the first row,
// at EOF, or the set is empty.
const char* const kNoCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";

// Message for an unknown field; noSuchField and fieldIndex append the ordinal or the name that was
// asked for.
const char* const kNoSuchItem =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";

[[noreturn]] void noSuchField(std::size_t ordinal) {
    throw RecordsetError(std::string(kNoSuchItem) + " (" + std::to_string(ordinal) + ")");
}

// All conversion failures end here, so the message always names the field; why carries the
// specific cause, often a VariantError's own text.
[[noreturn]] void doesNotFit(const FieldDef& field, const std::string& why) {
    throw RecordsetError("The value cannot be stored in field " + field.name + ": " + why);
}

// Narrows a value to the integer width its field stores by range-checking it as int64_t. Only a
// UInt64 bound for an adUnsignedBigInt field skips toInt64 and keeps its full unsigned range.
// Example: 300 into adTinyInt fails the [-128, 127] check, while 200 into adUnsignedTinyInt passes
// [0, 255] and is stored as a uint8_t of 200.
Variant integerForField(const FieldDef& field, const Variant& value) {
    std::int64_t n = 0;
    std::uint64_t u = 0;
    const bool wantsUnsigned64 = field.type == AdoType::adUnsignedBigInt;
    try {
        if (wantsUnsigned64 && value.type() == VarType::UInt64)
            u = value.unsignedInteger();
        else
            n = value.toInt64();
    } catch (const VariantError& e) {
        doesNotFit(field, e.what());
    }
    // Throws through doesNotFit when n lies outside [low, high]; the bounds are compared as
    // int64_t, so UINT32_MAX fits without overflow.
    const auto inRange = [&](std::int64_t low, std::int64_t high) {
        if (n < low || n > high) doesNotFit(field, "the number " + std::to_string(n) + " is out of range");
    };
    switch (field.type) {
        case AdoType::adTinyInt: inRange(INT8_MIN, INT8_MAX); return Variant(static_cast<std::int8_t>(n));
        case AdoType::adUnsignedTinyInt: inRange(0, UINT8_MAX); return Variant(static_cast<std::uint8_t>(n));
        case AdoType::adSmallInt: inRange(INT16_MIN, INT16_MAX); return Variant(static_cast<std::int16_t>(n));
        case AdoType::adUnsignedSmallInt: inRange(0, UINT16_MAX); return Variant(static_cast<std::uint16_t>(n));
        case AdoType::adInteger: inRange(INT32_MIN, INT32_MAX); return Variant(static_cast<std::int32_t>(n));
        case AdoType::adUnsignedInt: inRange(0, UINT32_MAX); return Variant(static_cast<std::uint32_t>(n));
        case AdoType::adBigInt: return Variant(n);
        // Reached only for adUnsignedBigInt, since convertForField sends just the eight integer
        // types here. A signed source must be non-negative: -1 is refused rather than wrapped.
        default:  // adUnsignedBigInt
            if (value.type() == VarType::UInt64) return Variant(u);
            inRange(0, INT64_MAX);
            return Variant(static_cast<std::uint64_t>(n));
    }
}

// Converts a value to text and enforces definedSize. Wide types count characters by skipping UTF-8
// continuation bytes (10xxxxxx); the other text types count the bytes the text takes in GBK.
// Example: a two-character text of 6 UTF-8 bytes has length 2 in a wide field of size 2 and fits.
Variant textForField(const FieldDef& field, const Variant& value) {
    std::string text;
    try {
        text = value.toText();
    } catch (const VariantError& e) {
        doesNotFit(field, e.what());
    }
    if (!codepage::isValidUtf8(text)) doesNotFit(field, "the text is not valid UTF-8");
    // A size of zero or below, or kLongFieldSize, sets no limit.
    const bool limited = field.definedSize > 0 && field.definedSize != kLongFieldSize;
    if (limited) {
        const bool wide = field.type == AdoType::adBSTR || field.type == AdoType::adWChar ||
                          field.type == AdoType::adVarWChar || field.type == AdoType::adLongVarWChar;
        std::size_t length = 0;
        if (wide) {
            for (unsigned char c : text) length += (c & 0xC0) != 0x80;  // characters
        } else {
            length = codepage::gbkLength(text);
        }
        if (length > static_cast<std::size_t>(field.definedSize))
            doesNotFit(field, "the text is longer than " + std::to_string(field.definedSize) +
                                  (wide ? " characters" : " bytes"));
    }
    return Variant(std::move(text));
}

}  // namespace

// Accepts exactly the AdoType codes other than adEmpty; any other 16-bit code, including 0, is
// unknown.
bool isKnownAdoType(std::uint16_t code) {
    switch (static_cast<AdoType>(code)) {
        case AdoType::adSmallInt: case AdoType::adInteger: case AdoType::adSingle: case AdoType::adDouble:
        case AdoType::adCurrency: case AdoType::adDate: case AdoType::adBSTR: case AdoType::adBoolean:
        case AdoType::adDecimal: case AdoType::adTinyInt: case AdoType::adUnsignedTinyInt:
        case AdoType::adUnsignedSmallInt: case AdoType::adUnsignedInt: case AdoType::adBigInt:
        case AdoType::adUnsignedBigInt: case AdoType::adGUID: case AdoType::adBinary: case AdoType::adChar:
        case AdoType::adWChar: case AdoType::adNumeric: case AdoType::adDBDate: case AdoType::adDBTime:
        case AdoType::adDBTimeStamp: case AdoType::adVarChar: case AdoType::adLongVarChar:
        case AdoType::adVarWChar: case AdoType::adLongVarWChar: case AdoType::adVarBinary:
        case AdoType::adLongVarBinary: case AdoType::adVariant:
            return true;
        default:
            return false;
    }
}

// adGUID counts as text, so a GUID field stores its value through textForField as a UTF-8 string
// with the same size checks.
bool isTextType(AdoType type) {
    switch (type) {
        case AdoType::adBSTR: case AdoType::adGUID: case AdoType::adChar: case AdoType::adWChar:
        case AdoType::adVarChar: case AdoType::adLongVarChar: case AdoType::adVarWChar:
        case AdoType::adLongVarWChar:
            return true;
        default:
            return false;
    }
}

bool isBinaryType(AdoType type) {
    return type == AdoType::adBinary || type == AdoType::adVarBinary || type == AdoType::adLongVarBinary;
}

// Each integer kind keeps its own width and signedness, and a text maps to the unlimited narrow
// type.
AdoType adoTypeOf(const Variant& value) {
    switch (value.type()) {
        case VarType::Int8: return AdoType::adTinyInt;
        case VarType::UInt8: return AdoType::adUnsignedTinyInt;
        case VarType::Int16: return AdoType::adSmallInt;
        case VarType::UInt16: return AdoType::adUnsignedSmallInt;
        case VarType::Int32: return AdoType::adInteger;
        case VarType::UInt32: return AdoType::adUnsignedInt;
        case VarType::Int64: return AdoType::adBigInt;
        case VarType::UInt64: return AdoType::adUnsignedBigInt;
        case VarType::Single: return AdoType::adSingle;
        case VarType::Double: return AdoType::adDouble;
        case VarType::Currency: return AdoType::adCurrency;
        case VarType::Date: return AdoType::adDate;
        case VarType::Text: return AdoType::adLongVarChar;
        case VarType::Boolean: return AdoType::adBoolean;
        case VarType::Decimal: return AdoType::adDecimal;
        case VarType::ByteArray: return AdoType::adLongVarBinary;
        default: return AdoType::adEmpty;
    }
}

// Dispatches by field type in this order: Null or Empty, then adVariant, text, binary, and finally
// the numeric, date and boolean types. The last group sits in one try block so a VariantError from
// any to* conversion is reported through doesNotFit with the field's name.
Variant Recordset::convertForField(const FieldDef& field, const Variant& value) {
    // Null is accepted for every field here; whether the field allows Null is checked only when a
    // row is posted.
    if (value.isEmpty() || value.isNull()) return Variant::null();
    if (field.type == AdoType::adVariant) {
        // An adVariant field keeps the value's own kind, but only kinds that adoTypeOf maps to a
        // field type; texts still have to be valid UTF-8.
        if (adoTypeOf(value) == AdoType::adEmpty) doesNotFit(field, "a record set is no field's value");
        if (value.isText() && !codepage::isValidUtf8(value.text())) doesNotFit(field, "the text is not valid UTF-8");
        return value;
    }
    if (isTextType(field.type)) return textForField(field, value);
    if (isBinaryType(field.type)) {
        // Binary fields take only byte arrays; a text is not converted into bytes.
        if (!value.isByteArray()) doesNotFit(field, std::string("a ") + varTypeName(value.type()) + " is no byte array");
        if (field.definedSize > 0 && field.definedSize != kLongFieldSize &&
            value.bytes().size() > static_cast<std::size_t>(field.definedSize))
            doesNotFit(field, "more than " + std::to_string(field.definedSize) + " bytes");
        return value;
    }
    try {
        switch (field.type) {
            case AdoType::adTinyInt: case AdoType::adUnsignedTinyInt: case AdoType::adSmallInt:
            case AdoType::adUnsignedSmallInt: case AdoType::adInteger: case AdoType::adUnsignedInt:
            case AdoType::adBigInt: case AdoType::adUnsignedBigInt:
                return integerForField(field, value);
            case AdoType::adSingle: {
                const double d = value.toDouble();
                // Infinity and NaN pass to float unchanged; only a finite double beyond the float
                // maximum, such as 1e39, is refused.
                if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                    doesNotFit(field, "the number is out of range");
                return Variant(static_cast<float>(d));
            }
            case AdoType::adDouble:
                return Variant(value.toDouble());
            case AdoType::adCurrency: {
                if (value.type() == VarType::Currency) return value;
                // Texts, decimals and integers convert exactly; a real is the amount its fifteen
                // digits write (a real times 10000 would be off by units past 2^53).
                if (value.type() == VarType::Decimal) return Variant(value.decimal().toCurrency());
                if (value.type() == VarType::Text) return Variant(Decimal::fromString(value.text()).toCurrency());
                if (value.isInteger()) return Variant(Decimal::fromString(value.toText()).toCurrency());
                return Variant(currencyOfReal(value.toDouble()));
            }
            case AdoType::adDecimal:
            case AdoType::adNumeric: {
                if (value.type() == VarType::Decimal) return value;
                if (value.type() == VarType::Text) return Variant(Decimal::fromString(value.text()));
                if (value.isInteger() || value.type() == VarType::Currency) {
                    return Variant(Decimal::fromString(value.toText()));
                }
                // A real becomes a decimal through its formatted text, so the decimal carries the
                // digits formatFloat writes rather than the exact binary fraction.
                return Variant(Decimal::fromString(formats::formatFloat(value.toDouble())));
            }
            case AdoType::adDate:
            case AdoType::adDBTimeStamp:
                return Variant(value.toDateTime());
            case AdoType::adDBDate:
                return Variant(formats::dateOnly(value.toDateTime()));
            case AdoType::adDBTime: {
                const DateTime full = value.toDateTime();
                // The time of day is the day count minus its date-only part; fabs keeps the result
                // non-negative whatever the sign of the difference. Example: 45000.75 minus 45000
                // gives 0.75.
                return Variant(DateTime{std::fabs(full.days - formats::dateOnly(full).days)});
            }
            case AdoType::adBoolean:
                return Variant(value.toBool());
            default:
                // Only adEmpty and codes outside AdoType get here, since every other type is
                // handled above.
                doesNotFit(field, "the field's type is not supported");
        }
    } catch (const VariantError& e) {
        doesNotFit(field, e.what());
    }
}

// Starts open and empty in Browse with the cursor at 0, which eof() reports as EOF while there are
// no rows.
Recordset::Recordset(std::vector<FieldDef> fields) : fields_(std::move(fields)), open_(true) {}

// Keeps whatever rows and fields the set has and only moves the cursor back to the first row.
void Recordset::open() {
    open_ = true;
    position_ = 0;
}

// Drops the rows and any pending edit without posting it. fields_ is kept, so a later open() gives
// an empty set with the same fields.
void Recordset::close() {
    dropWire();
    cells_.clear();
    savedRow_.clear();
    state_ = State::Browse;
    position_ = 0;
    open_ = false;
}

void Recordset::requireOpen() const {
    if (!open_) throw RecordsetError("Operation is not allowed when the object is closed.");
}

void Recordset::requireCurrent() const {
    requireOpen();
    // position_ < 0 is BOF; eof() covers both a cursor at recordCount() and an empty set.
    if (position_ < 0 || eof()) throw RecordsetError(kNoCurrentRecord);
}

int Recordset::findField(std::string_view name) const {
    // Looked up by name many times a call (a bag's every value): names of another length are
    // passed over here, and one spelt the same way needs no case folding.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string& field = fields_[i].name;
        if (field.size() != name.size()) continue;
        if (field == name || codepage::equalsIgnoreCase(field, name)) return static_cast<int>(i);
    }
    return -1;
}

std::size_t Recordset::fieldIndex(std::string_view name) const {
    const int index = findField(name);
    if (index < 0)
        throw RecordsetError(std::string(kNoSuchItem) + " (" + std::string(name) + ")");
    return static_cast<std::size_t>(index);
}

// Posting first means a pending row that fails its Null check throws before the cursor moves.
void Recordset::first() {
    requireOpen();
    postIfEditing();
    position_ = 0;
}

void Recordset::last() {
    requireOpen();
    postIfEditing();
    // An empty set parks the cursor at 0, which eof() reports as EOF, rather than at -1.
    position_ = recordCount() == 0 ? 0 : static_cast<std::ptrdiff_t>(recordCount()) - 1;
}

// Stepping from the last row lands on recordCount(), which is EOF; another next() from there
// throws.
void Recordset::next() {
    requireOpen();
    if (eof()) throw RecordsetError(kNoCurrentRecord);
    postIfEditing();
    ++position_;
}

// Stepping back from row 0 lands on -1 (BOF); another prior() from there throws.
void Recordset::prior() {
    requireOpen();
    if (position_ < 0) throw RecordsetError(kNoCurrentRecord);
    postIfEditing();
    --position_;
}

void Recordset::moveTo(std::size_t row) {
    requireOpen();
    // row == recordCount() is allowed and parks the cursor at EOF; anything beyond that throws
    // before a pending edit is posted.
    if (row > recordCount()) throw RecordsetError(kNoCurrentRecord);
    postIfEditing();
    position_ = static_cast<std::ptrdiff_t>(row);
}

const Variant& Recordset::value(std::size_t field) const {
    requireCurrent();
    if (field >= fields_.size()) noSuchField(field);
    // Read through cell(), so this serves decoded rows while the set is unchanged and cells_ once
    // it has changed.
    return cell(static_cast<std::size_t>(position_), field);
}

void Recordset::holdAnyKind(std::size_t field) {
    if (field >= fields_.size()) noSuchField(field);
    // Received rows are read by their fields' types: they are made before the type changes.
    unwire();
    // The stored values keep their kinds; convertForField takes any kind with a field type for an
    // adVariant field.
    fields_[field].type = AdoType::adVariant;
    // The size is cleared because convertForField never checks it for adVariant fields.
    fields_[field].definedSize = 0;
}

void Recordset::setValue(std::size_t field, const Variant& value) {
    requireCurrent();
    if (field >= fields_.size()) noSuchField(field);
    // Conversion runs before unwire and before the edit begins, so a value that does not fit
    // throws with the row and the state untouched.
    Variant converted = convertForField(fields_[field], value);
    unwire();
    // Row-major offset: row r starts at r * fieldCount(). For example, row 2 of a three-field set
    // starts at cell 6.
    const std::size_t start = static_cast<std::size_t>(position_) * fields_.size();
    // Only the first change of an edit saves the row, so cancel restores the row as it was before
    // every change. During an Insert no copy is taken, because cancel removes the row instead.
    if (state_ == State::Browse) {
        savedRow_.assign(cells_.begin() + start, cells_.begin() + start + fields_.size());
        state_ = State::Edit;
    }
    cells_[start + field] = std::move(converted);
}

void Recordset::append() {
    requireOpen();
    // An earlier insert or edit must pass its Null checks before a new row can be added.
    postIfEditing();
    unwire();
    // The new row is all Nulls; post() refuses it while a non-nullable field is still Null.
    cells_.resize(cells_.size() + fields_.size(), Variant::null());
    position_ = static_cast<std::ptrdiff_t>(recordCount()) - 1;
    state_ = State::Insert;
}

void Recordset::post() {
    requireOpen();
    if (state_ == State::Browse) return;
    const std::size_t start = static_cast<std::size_t>(position_) * fields_.size();
    // A Null in a non-nullable field throws and leaves the state in Insert or Edit, so the caller
    // can set the field and post again, or cancel.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i].nullable && cells_[start + i].isNull())
            throw RecordsetError("Field " + fields_[i].name + " cannot be Null");
    state_ = State::Browse;
    savedRow_.clear();
}

void Recordset::cancel() {
    requireOpen();
    if (state_ == State::Insert) {
        const std::size_t start = static_cast<std::size_t>(position_) * fields_.size();
        cells_.erase(cells_.begin() + start, cells_.begin() + start + fields_.size());
        // Example: append on a five-row set made six rows with the cursor at 5. Erasing leaves
        // five rows, and the cursor becomes min(5, 4) = 4, the new last row.
        position_ = recordCount() == 0 ? 0 : std::min<std::ptrdiff_t>(position_, recordCount() - 1);
    } else if (state_ == State::Edit) {
        // Writes the saved copy back over the row being edited, which is always the current row
        // because every cursor move posts first.
        std::copy(savedRow_.begin(), savedRow_.end(),
                  cells_.begin() + static_cast<std::size_t>(position_) * fields_.size());
    }
    state_ = State::Browse;
    savedRow_.clear();
}

void Recordset::postIfEditing() {
    if (state_ != State::Browse) post();
}

// A pending edit or insert is dropped, not posted. Later rows shift down by one, so the unchanged
// position_ now names the following row, or EOF after the last.
void Recordset::deleteRow() {
    requireCurrent();
    unwire();
    state_ = State::Browse;
    savedRow_.clear();
    const std::size_t start = static_cast<std::size_t>(position_) * fields_.size();
    cells_.erase(cells_.begin() + start, cells_.begin() + start + fields_.size());
}

// Unlike close(), this leaves the set open and its fields in place.
void Recordset::clearRows() {
    requireOpen();
    dropWire();
    cells_.clear();
    savedRow_.clear();
    state_ = State::Browse;
    position_ = 0;
}

void Recordset::reopen(std::vector<FieldDef> fields) {
    // Drops the decoded rows first so cell() and recordCount() read cells_ again; clear() keeps
    // the vector's capacity for the reload.
    dropWire();
    cells_.clear();
    savedRow_.clear();
    fields_ = std::move(fields);
    state_ = State::Browse;
    position_ = 0;
    open_ = true;
}

void Recordset::appendRow(std::initializer_list<Variant> values) {
    appendRow(std::vector<Variant>(values));
}

// Converts every value before append(), so a value that does not fit throws with nothing appended.
// If post() then refuses a Null, the row stays in as a pending insert.
void Recordset::appendRow(const std::vector<Variant>& values) {
    requireOpen();
    if (values.size() != fields_.size())
        throw RecordsetError("A row of " + std::to_string(values.size()) + " values does not fit " +
                             std::to_string(fields_.size()) + " fields");
    std::vector<Variant> converted;
    converted.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) converted.push_back(convertForField(fields_[i], values[i]));
    append();
    // append() has just added width Null cells at the end; the converted values replace them in
    // field order.
    std::move(converted.begin(), converted.end(), cells_.end() - static_cast<std::ptrdiff_t>(fields_.size()));
    post();
}

bool Recordset::locate(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values,
                       LocateOptions options) {
    // Names are resolved and values converted before any posting, so an unknown name or a value
    // that does not fit throws without side effects. Comparing converted values means each value
    // is matched in the form its field stores.
    requireOpen();
    if (fieldNames.size() != values.size())
        throw RecordsetError("Locate needs one value for each field");
    std::vector<std::size_t> indexes;
    std::vector<Variant> wanted;
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        indexes.push_back(fieldIndex(fieldNames[i]));
        wanted.push_back(convertForField(fields_[indexes.back()], values[i]));
    }
    postIfEditing();
    for (std::size_t row = 0; row < recordCount(); ++row) {
        bool match = true;
        for (std::size_t i = 0; i < indexes.size() && match; ++i) {
            const Variant& have = cell(row, indexes[i]);
            const Variant& want = wanted[i];
            // Only text-on-text pairs use the options. With partialKey, the stored text is cut to
            // the wanted length, so "Smi" matches "Smith". Other kinds compare with Variant's ==.
            if (have.isText() && want.isText()) {
                std::string_view a = have.text(), b = want.text();
                if (options.partialKey) a = a.substr(0, b.size());
                match = options.caseInsensitive ? codepage::equalsIgnoreCase(a, b) : a == b;
            } else {
                match = have == want;
            }
        }
        // The first matching row wins. With no match the cursor stays put, though a pending edit
        // has already been posted.
        if (match) {
            position_ = static_cast<std::ptrdiff_t>(row);
            return true;
        }
    }
    return false;
}

namespace {

// Appends a copy of the value with the copy made in place: bulk loads copy a million cells, and a
// call into the variant's copy for each of them costs a fifth of the load.
template <class Cells>
__attribute__((flatten)) void appendCopy(Cells& cells, const Variant& value) {
    cells.push_back(value);
}

// Whether every byte is ASCII (one byte in GBK as in UTF-8), eight bytes at a time.
inline bool isAscii(std::string_view text) {
    std::size_t at = 0;
    std::uint64_t high = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        high |= word;
    }
    for (; at < text.size(); ++at) high |= static_cast<unsigned char>(text[at]);
    // ORing all the bytes together leaves a high bit set if any byte had one; tail bytes land in
    // the low byte, which the mask also covers.
    return (high & 0x8080808080808080ULL) == 0;
}

// Whether the value is already what the field stores, so that converting would only copy it.
bool storedAsIs(const FieldDef& field, const Variant& value) {
    // Null never needs converting; a Null in a non-nullable field is rejected by the caller's own
    // check.
    if (value.isNull()) return true;
    if (isTextType(field.type)) {
        if (!value.isText() || !codepage::isValidUtf8(value.text())) return false;
        if (field.definedSize <= 0 || field.definedSize == kLongFieldSize) return true;
        // A wide field counts characters, never more than the UTF-8 bytes; others count GBK bytes.
        const bool wide = field.type == AdoType::adBSTR || field.type == AdoType::adWChar ||
                          field.type == AdoType::adVarWChar || field.type == AdoType::adLongVarWChar;
        // A text whose UTF-8 bytes fit the limit also fits in characters. A longer text goes to
        // convertForField, which counts its characters.
        if (wide) return value.text().size() <= static_cast<std::size_t>(field.definedSize);
        return codepage::gbkLength(value.text()) <= static_cast<std::size_t>(field.definedSize);
    }
    switch (field.type) {
        case AdoType::adInteger: return value.type() == VarType::Int32;
        case AdoType::adDouble: return value.type() == VarType::Double;
        case AdoType::adBoolean: return value.type() == VarType::Boolean;
        // Texts still go through convertForField for its UTF-8 check; other kinds with a field
        // type are stored as given.
        case AdoType::adVariant: return !value.isText() && adoTypeOf(value) != AdoType::adEmpty;
        // Every other field type converts, even when the value's kind already matches.
        default: return false;
    }
}

}  // namespace

void Recordset::appendRow(std::vector<Variant>&& values) {
    requireOpen();
    if (values.size() != fields_.size())
        throw RecordsetError("A row of " + std::to_string(values.size()) + " values does not fit " +
                             std::to_string(fields_.size()) + " fields");
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!storedAsIs(fields_[i], values[i])) values[i] = convertForField(fields_[i], values[i]);
    postIfEditing();
    // The decoded rows take the row-major form before new cells are placed after them.
    unwire();
    // Grown by at least a row at a time: a row of many cells goes in with one allocation.
    const std::size_t needed = cells_.size() + values.size();
    if (needed > cells_.capacity()) cells_.reserve(std::max(needed, cells_.capacity() * 2));
    std::move(values.begin(), values.end(), std::back_inserter(cells_));
    position_ = static_cast<std::ptrdiff_t>(recordCount()) - 1;
    // The post step and its Null check run only when some field is non-nullable. Otherwise the row
    // goes in already posted, in Browse.
    if (std::any_of(fields_.begin(), fields_.end(), [](const FieldDef& f) { return !f.nullable; })) {
        state_ = State::Insert;
        post();
    }
}

void Recordset::appendRows(Cells&& cells) {
    requireOpen();
    const std::size_t width = fields_.size();
    // With no fields, only an empty list counts as whole rows; otherwise the count must be a
    // multiple of the width, so 7 cells for 3 fields is refused.
    if (width == 0 ? !cells.empty() : cells.size() % width != 0)
        throw RecordsetError(std::to_string(cells.size()) + " values are not whole rows of " + std::to_string(width) +
                             " fields");
    if (cells.empty()) return;
    std::size_t f = 0;
    for (Variant& value : cells) {
        const FieldDef& field = fields_[f];
        if (!storedAsIs(field, value)) value = convertForField(field, value);
        if (!field.nullable && value.isNull()) throw RecordsetError("Field " + field.name + " cannot be Null");
        // f wraps around at the width, so cell k is checked against field k % width.
        if (++f == width) f = 0;
    }
    postIfEditing();
    unwire();
    // A set reopened for a reload keeps the memory it has; a new one takes the storage as it is.
    if (cells_.empty() && cells_.capacity() < cells.size()) {
        // Takes over the caller's buffer. An empty set that already has enough capacity uses the
        // other branch and keeps its own memory.
        cells_ = std::move(cells);
    } else {
        const std::size_t needed = cells_.size() + cells.size();
        if (needed > cells_.capacity()) cells_.reserve(std::max(needed, cells_.capacity() * 2));
        std::move(cells.begin(), cells.end(), std::back_inserter(cells_));
        cells.clear();
    }
    // The cursor moves to the last row, which is the last new row.
    position_ = static_cast<std::ptrdiff_t>(recordCount()) - 1;
}

void Recordset::appendRowsFrom(const Recordset& source,
                               const std::vector<std::pair<std::size_t, std::size_t>>& mapping,
                               const std::vector<std::pair<std::size_t, Variant>>& constants) {
    requireOpen();
    postIfEditing();
    unwire();
    const std::size_t width = fields_.size();
    // Mappings are checked before any row goes in, so a bad index throws with the set unchanged.
    for (const auto& [from, to] : mapping)
        if (from >= source.fieldCount() || to >= width) throw RecordsetError("A field mapping names no field");
    // The row template: constants converted once, every other field Null. Mapped fields replace
    // these values in each row.
    std::vector<Variant> fixed(width, Variant::null());
    for (const auto& [field, value] : constants) {
        if (field >= width) noSuchField(field);
        fixed[field] = convertForField(fields_[field], value);
    }
    // Texts of a record set's text field are valid UTF-8 already: its fields convert on entry.
    std::vector<bool> validText(mapping.size());
    for (std::size_t m = 0; m < mapping.size(); ++m) validText[m] = isTextType(source.fields_[mapping[m].first].type);
    std::vector<std::size_t> required;
    for (std::size_t i = 0; i < width; ++i)
        if (!fields_[i].nullable) required.push_back(i);
    const std::size_t rows = source.recordCount();
    // Reserves for every incoming row at once, so the loop below does not reallocate.
    const std::size_t needed = cells_.size() + rows * width;
    if (needed > cells_.capacity()) cells_.reserve(std::max(needed, cells_.capacity() * 2));
    // Where each field's value comes from (a source field, or the fixed value), and how a value
    // already in the stored form is recognised without converting, decided once per field.
    enum class Take : std::uint8_t { Fixed, TextAsIs, TextGbk, Int32, Double, Boolean, Check };
    struct Plan {
        Take take = Take::Fixed;
        std::size_t from = 0;
    };
    std::vector<Plan> plans(width);
    for (std::size_t m = 0; m < mapping.size(); ++m) {
        const auto [from, to] = mapping[m];
        const FieldDef& field = fields_[to];
        const bool wide = field.type == AdoType::adBSTR || field.type == AdoType::adWChar ||
                          field.type == AdoType::adVarWChar || field.type == AdoType::adLongVarWChar;
        const bool unlimited = field.definedSize <= 0 || field.definedSize == kLongFieldSize;
        Take take = Take::Check;
        // A wide or unlimited text field can be checked against the byte length alone, which is
        // TextAsIs. A narrow limited field needs a GBK count, which is TextGbk. A source that is
        // not a text field falls to Check.
        if (isTextType(field.type) && validText[m]) take = unlimited || wide ? Take::TextAsIs : Take::TextGbk;
        else if (field.type == AdoType::adInteger) take = Take::Int32;
        else if (field.type == AdoType::adDouble) take = Take::Double;
        else if (field.type == AdoType::adBoolean) take = Take::Boolean;
        plans[to] = {take, from};
    }
    const auto asIs = [](const Plan& plan, const FieldDef& field, const Variant& value) {
        if (value.isNull()) return true;
        switch (plan.take) {
            case Take::TextAsIs: {
                const std::string* text = value.textIf();
                return text && (field.definedSize <= 0 || field.definedSize == kLongFieldSize ||
                                text->size() <= static_cast<std::size_t>(field.definedSize));
            }
            case Take::TextGbk: {
                // A text of a text field is valid UTF-8 already; no character takes more than
                // twice its UTF-8 bytes in GBK, so short texts fit without being counted.
                const std::string* text = value.textIf();
                if (!text) return false;
                const auto limit = static_cast<std::size_t>(field.definedSize);
                // Example with a limit of 20: a 10-byte text fits at once, while a 15-byte text
                // fits only if it is ASCII or its GBK length is at most 20.
                if (text->size() * 2 <= limit) return true;
                return text->size() <= limit && isAscii(*text) ? true : codepage::gbkLength(*text) <= limit;
            }
            case Take::Int32: return value.type() == VarType::Int32;
            case Take::Double: return value.type() == VarType::Double;
            case Take::Boolean: return value.type() == VarType::Boolean;
            // Check means the full storedAsIs test, the same test appendRow uses.
            default: return storedAsIs(field, value);
        }
    };
    // A source in the row-major form is read straight from its cells (the compiler cannot tell
    // that the cells appended here leave the source's own array where it was).
    const Variant* const sourceCells = source.wire_ ? nullptr : source.cells_.data();
    const std::size_t sourceWidth = source.fieldCount();
    // A decoded source's block of rows that nothing has read yet is made for this append alone:
    // its values are moved over rather than copied, and the block is dropped again afterwards,
    // so the source is left as it was and no value is made, or a text allocated, twice. A field
    // taken into two fields is copied.
    std::vector<int> takenTimes(sourceWidth, 0);
    // A source field mapped more than once must be copied, since moving it out would leave later
    // targets empty.
    for (const auto& [from, to] : mapping) ++takenTimes[from];
    // Remembers the block made for this append. drop() clears the source's slot for it, so the
    // source is as before, and the destructor does the same when a conversion throws partway.
    struct TakenBlock {
        const Recordset& source;
        std::size_t block = static_cast<std::size_t>(-1);
        Variant* values = nullptr;
        void drop() {
            if (values != nullptr) source.made_.blocks[block].reset();
            values = nullptr;
            block = static_cast<std::size_t>(-1);
        }
        ~TakenBlock() { drop(); }
    } taken{source};
    constexpr std::size_t kBlockRows = std::size_t{1} << WireRows::kBlockShift;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t start = cells_.size();
        const Variant* const sourceRow = sourceCells ? sourceCells + row * sourceWidth : nullptr;
        Variant* takenRow = nullptr;
        if (!sourceCells) {
            const std::size_t block = row >> WireRows::kBlockShift;
            // A block is taken only at its first row and only when no reader has made it already;
            // a block made earlier is read through cell() and copied, never moved from.
            if (block != taken.block && row % kBlockRows == 0) {
                taken.drop();
                // The source's list of made blocks is sized to its block count the first time one
                // is needed.
                if (source.made_.blocks.size() <= block) source.made_.blocks.resize(source.wire_->blockStarts.size());
                if (!source.made_.blocks[block]) {
                    source.makeBlock(block);
                    taken.block = block;
                    taken.values = source.made_.blocks[block].get();
                }
            }
            // Points at this row's values in the block. Row 70 is in block 1, at offset (70 % 64)
            // * sourceWidth.
            if (taken.values != nullptr && taken.block == block)
                takenRow = taken.values + (row % kBlockRows) * sourceWidth;
        }
        try {
            for (std::size_t to = 0; to < width; ++to) {
                const Plan& plan = plans[to];
                if (plan.take == Take::Fixed) {
                    cells_.push_back(fixed[to]);
                    continue;
                }
                const Variant& value = sourceRow  ? sourceRow[plan.from]
                                       : takenRow ? takenRow[plan.from]
                                                  : source.cell(row, plan.from);
                // Converts a value that is not in stored form, moves one that comes from a block
                // made here and is mapped only once, and copies all others.
                if (!asIs(plan, fields_[to], value)) cells_.push_back(convertForField(fields_[to], value));
                else if (takenRow && takenTimes[plan.from] == 1) cells_.push_back(std::move(takenRow[plan.from]));
                else appendCopy(cells_, value);
            }
            // Required fields are checked after the row is built, because both constants and
            // source values can fill them.
            for (std::size_t i : required)
                if (cells_[start + i].isNull()) throw RecordsetError("Field " + fields_[i].name + " cannot be Null");
        } catch (...) {
            // Shrinks cells_ back to where this row began, so a failed row leaves only the
            // complete rows before it.
            cells_.resize(start);
            throw;
        }
    }
    // The cursor moves to the last row whenever the set has any, and stays where it was for a set
    // that is still empty.
    if (recordCount() > 0) position_ = static_cast<std::ptrdiff_t>(recordCount()) - 1;
}

}  // namespace orvex
