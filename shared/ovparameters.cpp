#include "shared/ovparameters.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/formats.h"
#include "shared/utl_public.h"

using orvex::AdoType;
using orvex::Recordset;
using orvex::Variant;
using orvex::VarType;

namespace {

constexpr std::size_t kNameBytes = 30;
constexpr std::size_t kStringBytes = 255;

// The columns read for a value, in the order they are tested.
const char* const kReadOrder[] = {"ParamString", "ParamInteger", "ParamFloat", "ParamDateTime",
                                  "ParamBoolean", "ParamMemo", "ParamBlob"};

// Most names are short ASCII words, which the cut cannot change.
bool shortAscii(std::string_view name) {
    return name.size() <= kNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Names are lower-cased and cut to the column's width; lookups cut the same way, so a long
// name still finds the row it was stored in.
std::string storedName(std::string_view name) {
    if (shortAscii(name)) return orvex::codepage::asciiLower(name);
    return std::string(orvex::codepage::gbkPrefix(orvex::codepage::asciiLower(name), kNameBytes));
}

// The value of a row as text (or bytes), Unassigned when the row has none.
Variant readRow(const Recordset& data, std::size_t row) {
    for (const char* column : kReadOrder) {
        const int field = data.findField(column);
        if (field < 0) continue;
        const Variant& v = data.cell(row, static_cast<std::size_t>(field));
        if (v.isNull()) continue;
        switch (v.type()) {
            case VarType::Text: return v;
            case VarType::Date: return Variant(orvex::formats::formatDate(v.dateTime()));
            case VarType::Single:
            case VarType::Double: return Variant(orvex::formats::formatFloat(v.real()));
            case VarType::ByteArray: return v;
            default: return Variant(v.toText());  // integers, "True"/"False"
        }
    }
    return Variant();
}

char asciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a stored name equals a name once both are lower-cased as the bag lower-cases names.
bool sameNameIgnoringCase(const std::string& stored, std::string_view name) {
    if (stored.size() != name.size()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (asciiLowerChar(stored[i]) != asciiLowerChar(name[i])) return false;
    return true;
}

// The row of a stored name (or of a short ASCII name, which is its own stored name once
// lower-cased), or -1.
int rowNamed(const Recordset& data, std::string_view name) {
    const std::size_t column = data.fieldIndex("ParamName");
    for (std::size_t row = 0; row < data.recordCount(); ++row) {
        const Variant& stored = data.cell(row, column);
        // Names are stored in lower case, but a bag made elsewhere may hold them in any case.
        if (stored.isText() && sameNameIgnoringCase(stored.text(), name)) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace

std::vector<orvex::FieldDef> TOvParameters::FieldDefs() {
    return {
        {"ParamName", AdoType::adVarChar, 30, true},
        {"ParamString", AdoType::adVarChar, 255, true},
        {"ParamInteger", AdoType::adInteger, 4, true},
        {"ParamFloat", AdoType::adDouble, 8, true},
        {"ParamDateTime", AdoType::adDBDate, 6, true},
        {"ParamBoolean", AdoType::adBoolean, 2, true},
        {"ParamBlob", AdoType::adLongVarBinary, orvex::kLongFieldSize, true},
        {"ParamMemo", AdoType::adLongVarChar, orvex::kLongFieldSize, true},
    };
}

TOvParameters::TOvParameters() : data_(std::make_shared<Recordset>(FieldDefs())) {}

TOvParameters::TOvParameters(std::shared_ptr<Recordset> data) : data_(std::move(data)) {}

TOvParameters::TOvParameters(const TOvParameters& other) : data_(std::make_shared<Recordset>(*other.data_)) {}

TOvParameters& TOvParameters::operator=(const TOvParameters& other) {
    if (this != &other) data_ = std::make_shared<Recordset>(*other.data_);
    return *this;
}

void TOvParameters::Clear() { data_->clearRows(); }

int TOvParameters::findRow(const std::string& name) const { return rowNamed(*data_, name); }

int TOvParameters::GetParamKind(const Variant& value) {
    switch (value.type()) {
        case VarType::Empty:
        case VarType::Null: return kEmpty;
        case VarType::Text: return orvex::codepage::gbkLength(value.text()) < 256 ? kText : kLongText;
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Decimal: return kFloat;
        case VarType::Date: return kDate;
        case VarType::Boolean: return kBoolean;
        default: return value.isInteger() ? kInteger : kBytes;
    }
}

void TOvParameters::WriteParamValue(Recordset& data, const Variant& value) {
    switch (GetParamKind(value)) {
        case kEmpty: break;
        case kText: data.setValue("ParamString", value); break;
        case kInteger: data.setValue("ParamInteger", Variant(value.toInt32())); break;
        case kFloat:
            // An amount or a decimal keeps every digit in its text (a money column reads it back
            // exactly); a real would keep fifteen.
            if (value.type() == VarType::Currency || value.type() == VarType::Decimal)
                data.setValue("ParamString", Variant(value.toText()));
            else
                data.setValue("ParamFloat", Variant(value.toDouble()));
            break;
        case kDate: data.setValue("ParamDateTime", Variant(orvex::formats::dateOnly(value.dateTime()))); break;
        case kBoolean: data.setValue("ParamBoolean", value); break;
        case kLongText: data.setValue("ParamMemo", value); break;
        default: {
            orvex::MemoryStream stream;
            VarArrayToStream(value, stream);
            Variant bytes;
            StreamToVarArray(stream, bytes);
            data.setValue("ParamBlob", bytes);
        }
    }
}

void TOvParameters::ReadParamValue(const Recordset& data, Variant& value) {
    if (data.bof() || data.eof()) return;
    Variant read = readRow(data, static_cast<std::size_t>(data.position()));
    if (!read.isEmpty()) value = std::move(read);
}

void TOvParameters::SetParam(std::string_view name, const Variant& value) {
    const std::string stored = storedName(name);
    // Check the value first, so that a value the bag cannot hold leaves the old row in place.
    const int kind = GetParamKind(value);
    if (kind == kInteger) value.toInt32();
    if (kind == kBytes && !value.isByteArray()) throw orvex::VariantError("Invalid variant type conversion");

    const int existing = findRow(stored);
    if (existing >= 0) {
        data_->moveTo(static_cast<std::size_t>(existing));
        data_->deleteRow();
    }
    if (value.isEmpty()) return;
    data_->append();
    try {
        data_->setValue("ParamName", Variant(stored));
        WriteParamValue(*data_, value);
        data_->post();
    } catch (...) {
        data_->cancel();
        throw;
    }
}

Variant TOvParameters::GetParam(std::string_view name) const {
    // A short ASCII name is compared as it is, the comparison lower-casing as it goes: a call
    // looks several names up, and none needs a lower-cased copy.
    const int row = shortAscii(name) ? rowNamed(*data_, name) : findRow(storedName(name));
    return row < 0 ? Variant() : readRow(*data_, static_cast<std::size_t>(row));
}

int TOvParameters::ParamCount() const { return static_cast<int>(data_->recordCount()); }

std::string TOvParameters::GetParamName(int index) const {
    if (index < 0 || index >= ParamCount()) return "";
    const Variant& name = data_->cell(static_cast<std::size_t>(index), data_->fieldIndex("ParamName"));
    return name.isNull() ? "" : name.toText();
}

Variant TOvParameters::GetParamByIndex(int index) const {
    if (index < 0 || index >= ParamCount()) return Variant();
    return readRow(*data_, static_cast<std::size_t>(index));
}

Variant TOvParameters::GetData() const {
    auto copy = std::make_shared<Recordset>(*data_);
    if (copy->recordCount() > 0) copy->first();
    return Variant(std::move(copy));
}

void TOvParameters::SetData(const Variant& data) {
    if (data.isEmpty() || (data.isText() && data.text().empty())) {
        Clear();
        return;
    }
    std::shared_ptr<Recordset> received = data.recordset();
    if (!received || !received->isOpen()) return;  // the bag keeps its rows
    data_ = std::move(received);
}

void TOvParameters::MergeData(const Variant& data) {
    if (data.isEmpty()) return;
    if (!data.isRecordset())
        throw orvex::VariantError(std::string("Could not convert variant of type (") + orvex::varTypeName(data.type()) +
                                  ") into type (Dispatch)");
    // A copy, so that merging a bag's own record set into it walks the rows as they were.
    const Recordset source = *data.recordset();
    if (!source.isOpen()) throw orvex::RecordsetError("Operation is not allowed when the object is closed.");
    const std::size_t nameColumn = source.fieldIndex("ParamName");
    for (std::size_t row = 0; row < source.recordCount(); ++row) {
        const Variant& name = source.cell(row, nameColumn);
        SetParam(name.isNull() ? "" : name.toText(), readRow(source, row));
    }
}

void TOvParameters::StreamToVarArray(orvex::MemoryStream& stream, Variant& value) {
    utl_public::StreamToVarArray(stream, value);
}

void TOvParameters::VarArrayToStream(const Variant& value, orvex::MemoryStream& stream) {
    stream.clear();
    utl_public::VarArrayToStream(value, stream);
}
