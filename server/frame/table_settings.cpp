/*
 * Derives a table's select list, column positions and reference columns from its declared columns.
 * It also blanks secret columns in the record sets answered to clients.
 */
#include "server/frame/table_settings.h"

#include "platform/recordset.h"

namespace orvex::server {

// Reserves each name plus one separator; for "rid" and "orderno" that is 12 bytes for the 11 of
// "rid,orderno".
std::string TableSettings::columnList() const {
    std::string list;
    std::size_t size = 0;
    for (const ColumnSetting& column : columns) size += column.name.size() + 1;
    list.reserve(size);
    for (const ColumnSetting& column : columns) {
        if (!list.empty()) list += ',';
        list += column.name;
    }
    return list;
}

int TableSettings::columnIndex(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column) return static_cast<int>(i);
    return -1;
}

std::vector<const ColumnSetting*> TableSettings::referenceColumns() const {
    std::vector<const ColumnSetting*> found;
    for (const ColumnSetting& column : columns)
        if (!column.references.table.empty()) found.push_back(&column);
    return found;
}

void hideSecretColumns(const TableSettings& table, Variant& rows) {
    if (table.secretColumns.empty() || !rows.isRecordset()) return;
    Recordset& set = *rows.recordset();
    for (std::size_t row = 0; row < set.recordCount(); ++row) {
        set.moveTo(row);
        for (const std::string& column : table.secretColumns) {
            // A secret column the record set lacks is skipped; each row is posted after it is
            // blanked.
            if (set.findField(column) >= 0) set.setValue(column, Variant(std::string()));
        }
        set.post();
    }
    // Leaves the cursor on the first row when there is one.
    if (set.recordCount() > 0) set.first();
}

}  // namespace orvex::server
