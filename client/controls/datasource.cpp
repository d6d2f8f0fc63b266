/*
 * Links an edit to one field of a record set held by a data source. The source signals dataChanged
 * whenever its set is replaced. A link looks up its field on every read, so it follows the cursor.
 * Unbound, a link keeps and edits its own value. Bound, it reads and writes only while the set is
 * open on a current row, and Edit also needs the source's AutoEdit.
 */
#include "client/controls/datasource.h"

#include "platform/recordset.h"

using orvex::Variant;

void TDataSource::setDataSet(std::shared_ptr<orvex::Recordset> dataSet) {
    dataSet_ = std::move(dataSet);
    // Replacing the set signals at once, so bound edits reread from the new set.
    DataChanged();
}

void TDataSource::DataChanged() { emit dataChanged(); }

void TFieldDataLink::bind(TDataSource* source, const QString& fieldName) {
    source_ = source;
    fieldName_ = fieldName;
    // Rebinding drops the own value and edit state of the previous binding.
    ownValue_ = Variant();
    editing_ = false;
}

int TFieldDataLink::FieldIndex() const {
    if (Unbound()) return -1;
    const auto dataSet = source_->DataSet();
    // A closed set, or a cursor before the first or past the last row, has no current row, so the
    // field counts as absent.
    if (!dataSet || !dataSet->isOpen() || dataSet->bof() || dataSet->eof()) return -1;
    return dataSet->findField(fieldName_.toStdString());
}

Variant TFieldDataLink::Value() const {
    if (Unbound()) return ownValue_;
    const int field = FieldIndex();
    if (field < 0) return Variant();
    return source_->DataSet()->value(static_cast<std::size_t>(field));
}

bool TFieldDataLink::Edit() {
    if (Unbound()) {
        editing_ = true;
        return true;
    }
    if (!Active() || !source_->AutoEdit()) return false;
    editing_ = true;
    return true;
}

void TFieldDataLink::WriteField(const QString& text) {
    if (Unbound()) {
        ownValue_ = Variant(text.toStdString());
        return;
    }
    const int field = FieldIndex();
    if (field < 0) return;
    auto dataSet = source_->DataSet();
    const auto& def = dataSet->fields()[static_cast<std::size_t>(field)];
    const bool textField = def.type == orvex::AdoType::adVarChar || def.type == orvex::AdoType::adChar ||
                           def.type == orvex::AdoType::adVarWChar || def.type == orvex::AdoType::adWChar ||
                           def.type == orvex::AdoType::adLongVarChar || def.type == orvex::AdoType::adLongVarWChar;
    // An empty text clears a field that is no text, as the field's text setter does.
    const Variant value = (text.isEmpty() && !textField) ? Variant::null() : Variant(text.toStdString());
    dataSet->setValue(static_cast<std::size_t>(field), value);
    // Reached only after setValue returns: when it throws on a bad value, the link stays in edit
    // state.
    editing_ = false;
}
