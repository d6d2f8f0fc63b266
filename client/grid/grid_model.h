#pragma once

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include "client/grid/layout_reader.h"
#include "platform/recordset_view.h"

// The grid's table model: it owns the grid's record set view and shows one row per record (in its
// sort and filter order), plus the empty row below them when the grid offers one; one column per
// grid column, and the columns' sums. Each cell's look that depends on the data alone comes from
// here: the shown text (Qt::DisplayRole: value format, rounding, money marks, display converters),
// the text colour of the colour converters (Qt::ForegroundRole) and the highlighted column's
// background (Qt::BackgroundRole); the raw text is Qt::EditRole. It reads cells on demand only, so
// a view shows any number of rows at the cost of the visible ones. Main thread only.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text of a cell's value before rounding and converters (after the value format); the
    // converters' conditions compare it.
    static constexpr int ValueTextRole = Qt::UserRole;
    // Turns a cell's text into the text the column shows before rounding (a report's number format).
    using ValueFormat = std::function<QString(int column, const QString& text)>;

    // `moneyIndicate` is the grid's money mark, read at each cell; it must outlive the model.
    GridModel(const GridColumns& columns, const QString& moneyIndicate, QObject* parent = nullptr);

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
    // The sum as a real and as the sum row's text: every digit when all the values are integers
    // or amounts (a sum of 64-bit codes or of cents loses none), fifteen significant digits of the
    // real otherwise.
    struct ColumnTotal {
        double real = 0;
        QString text = QStringLiteral("0");
    };
    const ColumnTotal& columnTotal(int column) const;
    // The sum row's value text of a column by its footer type (sum, average, count, fixed text,
    // the current record's value), before rounding; empty when the column shows none.
    QString footerValue(int column) const;
    // The text a number column shows for a value text: rounded at the displayed precision, money
    // grouped with the money mark; other columns' texts unchanged.
    QString numberDisplay(const TColumnEh& column, const QString& text) const;
    void setValueFormat(ValueFormat format) { valueFormat_ = std::move(format); }
    // The highlighted column (-1 for none) and its cells' background. The caller repaints.
    void setHighlightedColumn(int column, const QColor& background) {
        highlighted_ = column;
        highlightBackground_ = background;
    }
    int highlightedColumn() const { return highlighted_; }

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
    QString valueText(int row, int column) const;
    bool textEditable(const QModelIndex& index) const;
    bool setText(const QModelIndex& index, const QString& text);

    orvex::RecordsetView records_;
    const GridColumns& columns_;
    const QString& moneyIndicate_;
    ValueFormat valueFormat_;
    int highlighted_ = -1;
    QColor highlightBackground_;
    std::vector<int> fieldOf_;
    bool emptyRow_ = false;
    bool editable_ = false;
    mutable std::vector<std::optional<ColumnTotal>> sums_;
    bool counting_ = false;
    mutable std::unordered_set<int> touched_;
};
