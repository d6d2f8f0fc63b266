/*
 * A read-only table model of value rows read from record sets, with one empty row after the stored
 * ones while it is open. Each stored row keeps its column texts, its rid, its use count and a
 * one-row record of every field as read. Stored and AsRead answer from that record, not from the
 * texts. Before Open or Load the model shows no rows. Load resets the whole model, while Append,
 * Replace, Remove and Swap announce only the rows they touch.
 */
#include "client/sm/value_rows.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "client/controls/stored_value_text.h"
#include "platform/recordset.h"
#include "platform/variant.h"
#include "shared/utl_public.h"

namespace {

// The current record's field as trimmed text, a byte array named by its literal; "" when the set
// has no such field.
QString fieldText(const orvex::Recordset& rows, const std::string& field) {
    const int index = rows.findField(field);
    if (index < 0) return {};
    const orvex::Variant& value = rows.value(static_cast<std::size_t>(index));
    const std::string text = orvex::client::StoredValueText(value);
    // Only values that are not byte arrays are trimmed, so a byte array's literal text stays
    // whole.
    return QString::fromStdString(value.isByteArray() ? text : utl_public::VarToTrimmedText(text));
}

// The current record's use count as stored: a whole number as it is, a text as the number it
// reads as; 0 for none, or for what reads as no whole number.
std::int64_t useCount(const orvex::Recordset& rows) {
    const int index = rows.findField("orderno");
    if (index < 0) return 0;
    const orvex::Variant& value = rows.value(static_cast<std::size_t>(index));
    // A UInt64 is read through its text instead, and any text that is not a whole number counts 0:
    // "12" gives 12, "1.5" gives 0.
    if (value.isInteger() && value.type() != orvex::VarType::UInt64) return value.integer();
    bool whole = false;
    const qlonglong count = fieldText(rows, "orderno").toLongLong(&whole);
    return whole ? count : 0;
}

}  // namespace

TValueRows::TValueRows(std::vector<ValueColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// Example: three values read gives 4 rows, the last being the new-entry row; before Open or Load
// it gives 0.
int TValueRows::rowCount(const QModelIndex& parent) const { return parent.isValid() || !open_ ? 0 : Values() + 1; }

int TValueRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TValueRows::data(const QModelIndex& index, int role) const {
    // Rows at or past Values() are the new-entry row, which shows nothing; a column past the texts
    // also gives an empty value through QStringList::value.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Values()) return {};
    return rows_[static_cast<std::size_t>(index.row())].texts.value(index.column());
}

QVariant TValueRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return columns_[static_cast<std::size_t>(section)].title;
}

QString TValueRows::Text(int row, const std::string& field) const {
    if (row < 0 || row >= Values()) return {};
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field == field) return rows_[static_cast<std::size_t>(row)].texts.value(static_cast<int>(c));
    return {};
}

orvex::Variant TValueRows::Stored(int row, const std::string& field) const {
    if (row < 0 || row >= Values() || !rows_[static_cast<std::size_t>(row)].record) return {};
    const orvex::Recordset& record = *rows_[static_cast<std::size_t>(row)].record;
    const int index = record.findField(field);
    // The record holds a single row, hence row 0; a missing row, record or field gives an empty
    // Variant.
    return index < 0 ? orvex::Variant() : record.cell(0, static_cast<std::size_t>(index));
}

std::int32_t TValueRows::Rid(int row) const {
    return row >= 0 && row < Values() ? rows_[static_cast<std::size_t>(row)].rid : 0;
}

TValueRows::Row TValueRows::rowOf(const orvex::Recordset& rows) const {
    Row row;
    // A rid that does not read as a whole number becomes 0, the same as Rid gives for no row.
    row.rid = fieldText(rows, "rid").toInt();
    row.count = useCount(rows);
    for (const auto& column : columns_) row.texts << fieldText(rows, column.field);
    // Every field of the set's current record is copied into a record of the row's own, so what
    // was read stays with the row after the set's cursor moves on.
    auto record = std::make_shared<orvex::Recordset>(rows.fields());
    std::vector<orvex::Variant> values;
    for (std::size_t field = 0; field < rows.fields().size(); ++field) values.push_back(rows.value(field));
    record->appendRow(std::move(values));
    row.record = std::move(record);
    return row;
}

std::shared_ptr<orvex::Recordset> TValueRows::AsRead(int row, const std::vector<std::string>& columns) const {
    if (row < 0 || row >= Values() || !rows_[static_cast<std::size_t>(row)].record) return nullptr;
    const orvex::Recordset& record = *rows_[static_cast<std::size_t>(row)].record;
    std::vector<orvex::FieldDef> fields;
    std::vector<orvex::Variant> values;
    for (const std::string& column : columns) {
        const int field = record.findField(column);
        if (field < 0) continue;
        orvex::FieldDef def = record.fields()[static_cast<std::size_t>(field)];
        // Each field takes the caller's column name and is marked nullable, since an empty value
        // is sent as null below.
        def.name = column;
        def.nullable = true;
        fields.push_back(def);
        const orvex::Variant& value = record.cell(0, static_cast<std::size_t>(field));
        values.push_back(value.isEmpty() ? orvex::Variant::null() : value);
    }
    // Example: asking for name and code when only name was read gives a one-field set; asking only
    // for absent columns gives null.
    if (fields.empty()) return nullptr;
    auto asRead = std::make_shared<orvex::Recordset>(std::move(fields));
    asRead->appendRow(std::move(values));
    return asRead;
}

void TValueRows::Open() {
    beginResetModel();
    rows_.clear();
    open_ = true;
    endResetModel();
}

void TValueRows::Load(orvex::Recordset& rows, bool byUse) {
    beginResetModel();
    rows_.clear();
    open_ = true;
    for (rows.first(); !rows.eof(); rows.next()) rows_.push_back(rowOf(rows));
    if (byUse)
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            // Higher use count first, ties by smaller rid: rid 5 with count 2, rid 3 with count 2
            // and rid 9 with count 7 are ordered 9, 3, 5.
            return a.count != b.count ? a.count > b.count : a.rid < b.rid;
        });
    endResetModel();
}

void TValueRows::Append(orvex::Recordset& rows) {
    for (rows.first(); !rows.eof(); rows.next()) {
        // Each record goes in at Values(), just ahead of the new-entry row, with its own insert
        // notice.
        beginInsertRows({}, Values(), Values());
        rows_.push_back(rowOf(rows));
        endInsertRows();
    }
}

void TValueRows::Replace(int row, orvex::Recordset& rows) {
    rows.first();
    // Only the set's first record is used; an empty set, or a row outside the stored ones, changes
    // nothing.
    if (rows.eof() || row < 0 || row >= Values()) return;
    rows_[static_cast<std::size_t>(row)] = rowOf(rows);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TValueRows::Remove(int row) {
    if (row < 0 || row >= Values()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void TValueRows::Swap(int row, int other) {
    if (row < 0 || other < 0 || row >= Values() || other >= Values()) return;
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(other)]);
    // The change notice spans every row from the lower to the higher of the two, so the view
    // repaints both whichever order they are given in.
    emit dataChanged(index(std::min(row, other), 0), index(std::max(row, other), columnCount() - 1));
}
