#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include <QAbstractTableModel>

#include "client/grid/layout_reader.h"
#include "platform/recordset_view.h"

// The grid's table model: it owns the grid's record set view and shows one row per record (in its
// sort and filter order), plus the empty row below them when the grid offers one; one column per
// grid column, and the columns' sums. It reads cells on demand only, so a view shows any number of
// rows at the cost of the visible ones. Main thread only.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(const GridColumns& columns, QObject* parent = nullptr);

    // The rows: changes made to them directly are announced with reload() or the model's signals.
    orvex::RecordsetView& records() { return records_; }
    const orvex::RecordsetView& records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Call after the columns or the record set's fields changed: maps columns to fields again.
    void columnsChanged();
    // Call after rows changed in ways the model was not told of one by one.
    void reload();
    void setEmptyRow(bool on);
    bool emptyRow() const { return emptyRow_; }
    // Whether the operator may type into the cells of records (columns of a field, not the
    // check-box or number columns). setData() of a refused value throws RecordsetError.
    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }
    // The sum of a column's numbers over the records (texts that are no number and empty cells
    // add nothing); 0 for a column without a field. Each column's sum is counted when first asked
    // for and kept until the model reports a change.
    double columnSum(int column) const;

    // The record set field a column shows; -1 when there is none.
    int fieldOf(int column) const { return column < static_cast<int>(fieldOf_.size()) ? fieldOf_[column] : -1; }

    // Counting the distinct rows whose cells were read, to show that only visible rows are read.
    void startCountingRows() { counting_ = true; touched_.clear(); }
    std::size_t touchedRows() const { return touched_.size(); }

    // The display text of a cell of the record set (before the grid's converters).
    static QString displayText(const orvex::Variant& value);
    // Whether a check field's value counts as checked: true, or the text "-1".
    static bool isChecked(const orvex::Variant& value);

private:
    bool textEditable(const QModelIndex& index) const;
    bool setText(const QModelIndex& index, const QString& text);

    orvex::RecordsetView records_;
    const GridColumns& columns_;
    std::vector<int> fieldOf_;
    bool emptyRow_ = false;
    bool editable_ = false;
    mutable std::vector<std::optional<double>> sums_;
    bool counting_ = false;
    mutable std::unordered_set<int> touched_;
};
