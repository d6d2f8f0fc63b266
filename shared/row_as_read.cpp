/*
 * Carries a one-row record set in a bag as its encoded bytes and decodes it back, turning every
 * malformed value into the one kNoRow text.
 */
#include "shared/row_as_read.h"

namespace row_as_read {

void SetRowAsRead(TOvParameters& bag, const orvex::Recordset& row) {
    if (row.recordCount() != 1) {
        // An Unassigned value makes SetParam remove the key, so any record set that is not one row
        // leaves no stale row behind.
        bag.SetParam(kRowAsReadKey, orvex::Variant());
        return;
    }
    const std::string encoded = row.encode();
    bag.SetParam(kRowAsReadKey, orvex::Variant(orvex::ByteArray(encoded.begin(), encoded.end())));
}

namespace {

const char* const kNoRow = "读取的记录不是一行记录集，无法核对记录是否已被别人修改";

}  // namespace

std::shared_ptr<orvex::Recordset> RowAsRead(const TOvParameters& bag) {
    const orvex::Variant value = bag.GetParam(kRowAsReadKey);
    if (value.isEmpty()) return nullptr;
    if (!value.isByteArray()) throw orvex::RecordsetError(kNoRow);
    const orvex::ByteArray& bytes = value.bytes();
    std::shared_ptr<orvex::Recordset> row;
    // A decode failure is rethrown as kNoRow, so callers see the same text whatever was wrong with
    // the bytes.
    try {
        row = std::make_shared<orvex::Recordset>(
            orvex::Recordset::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    } catch (const orvex::RecordsetError&) {
        throw orvex::RecordsetError(kNoRow);
    }
    if (!row->isOpen() || row->recordCount() != 1) throw orvex::RecordsetError(kNoRow);
    // Puts the cursor on the single row, so callers can read its fields at once.
    row->first();
    return row;
}

int FieldOf(const orvex::Recordset& row, std::string_view column) { return row.findField(column); }

}  // namespace row_as_read
