#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include "platform/variant.h"

namespace orvex {
class Recordset;
}

// A shown column of a value grid: the record's field it takes and its title.
struct ValueColumn {
    std::string field;
    QString title;
    int width = 80;
};

// The rows of a value grid (the glossary's entries, a data dictionary's values): per row the
// record's rid, its use count ("orderno"), the shown columns' texts, trimmed, and the record as the
// database answered it, whatever kind each value is (SQLite keeps a byte array in any column); once opened,
// after the last value always the empty new-entry row (no rows at all before). The rid and the
// count are the row's own, not cells. Main thread only.
class TValueRows : public QAbstractTableModel {
    Q_OBJECT
public:
    TValueRows(std::vector<ValueColumn> columns, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<ValueColumn>& Columns() const { return columns_; }
    // The number of values, the new-entry row not counted.
    int Values() const { return static_cast<int>(rows_.size()); }
    bool IsNewEntryRow(int row) const { return row == Values(); }
    // The text of a shown column of the row by its field, a byte array named by its literal
    // (X'..'); "" on the new-entry row.
    QString Text(int row, const std::string& field) const;
    // The row's value of the field exactly as read; Unassigned on the new-entry row or for a field
    // its record had not.
    orvex::Variant Stored(int row, const std::string& field) const;
    std::int32_t Rid(int row) const;
    // The row as it was read: a one-row set of those of the columns its record had, each value
    // exactly as read (Null for none); nullptr on the new-entry row or when it had none of them.
    std::shared_ptr<orvex::Recordset> AsRead(int row, const std::vector<std::string>& columns) const;

    // The new-entry row alone.
    void Open();
    // Every record of the set, in its order or, byUse, the most used first (then the older).
    void Load(orvex::Recordset& rows, bool byUse);
    // Every record of the set added after the last value.
    void Append(orvex::Recordset& rows);
    // The row takes the set's first record.
    void Replace(int row, orvex::Recordset& rows);
    void Remove(int row);
    void Swap(int row, int other);

private:
    struct Row {
        std::int32_t rid = 0;
        std::int64_t count = 0;
        QStringList texts;
        // The record as read, for an update or delete to carry.
        std::shared_ptr<const orvex::Recordset> record;
    };
    Row rowOf(const orvex::Recordset& rows) const;

    std::vector<ValueColumn> columns_;
    std::vector<Row> rows_;
    bool open_ = false;
};
