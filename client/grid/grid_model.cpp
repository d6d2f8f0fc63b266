/*
 * Adapts a record set view to a Qt table: each row is a record, with one extra empty row when
 * enabled. Each column maps to a field through fieldOf_, which columnsChanged() rebuilds. Cells
 * are read on demand in data(), and the shown text passes through the value format, then the
 * display converters, then rounding and money grouping. Column totals are computed lazily into
 * sums_ and dropped whenever the model emits a reset, layout, data or row insert/remove signal.
 * Edits move the record set's current record to the edited row, write, restore the previous
 * record, then emit dataChanged.
 */
#include "client/grid/grid_model.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/grid/column_date.h"
#include "client/grid/column_value.h"
#include "client/grid/exact_units.h"
#include "client/grid/number_text.h"

GridModel::GridModel(const GridColumns& columns, const QString& moneyIndicate, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), moneyIndicate_(moneyIndicate) {
    // Every change the model reports may change a sum.
    const auto stale = [this] { sums_.clear(); };
    // Clearing sums_ rather than resetting each entry leaves it at size zero, so the next
    // columnTotal() sees a size mismatch and reallocates one empty slot per column.
    connect(this, &QAbstractItemModel::modelReset, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
    connect(this, &QAbstractItemModel::dataChanged, this, stale);
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
}

// sums_ is indexed by column, not by field, so two columns showing the same field each keep their
// own total.
const GridModel::ColumnTotal& GridModel::columnTotal(int column) const {
    static const ColumnTotal none;
    const int field = fieldOf(column);
    if (field < 0) return none;
    // This also triggers after columns were added or removed; assign discards every cached total,
    // not only the missing ones.
    if (sums_.size() != columns_.size()) sums_.assign(columns_.size(), std::nullopt);
    auto& total = sums_[static_cast<std::size_t>(column)];
    if (total) return *total;
    // The entry is created before summing, and the reference stays valid because sums_ is not
    // resized inside the loop.
    total.emplace();
    ExactUnits units = 0;
    bool exact = true;
    for (std::size_t row = 0; row < records_.recordCount(); ++row) {
        const orvex::Variant& value = records_.cellAt(row, static_cast<std::size_t>(field));
        if (value.isNull() || value.isEmpty()) continue;
        try {
            total->real += value.toDouble();
        } catch (const orvex::VariantError&) {
            continue;  // a value that is no number adds nothing, as an empty one
        }
        const std::optional<ExactUnits> own = ExactUnitsOf(value);
        if (own) units += *own;
        // One counted value without exact units switches the text to the real. For example, a real
        // total of 0.30000000000000004 prints as "0.3" at 15 significant digits.
        exact = exact && own.has_value();
    }
    total->text = exact ? QString::fromStdString(ExactUnitsText(units)) : QString::number(total->real, 'g', 15);
    return *total;
}

double GridModel::columnSum(int column) const { return columnTotal(column).real; }

QString GridModel::footerValue(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    const TColumnEh& c = *columns_[static_cast<std::size_t>(column)];
    // A closed record set counts as zero rows, so a sum footer shows "0" and an average shows
    // nothing.
    const std::size_t count = records_.isOpen() ? records_.recordCount() : 0;
    switch (c.FooterValueType) {
        case fvtSum: return count ? columnTotal(column).text : QStringLiteral("0");
        // The divisor is the record count, including records skipped as empty or non-numeric:
        // values 10, empty and 20 over three records average 30/3 = 10.
        case fvtAvg: return count ? QString::number(columnSum(column) / static_cast<double>(count), 'g', 15) : QString();
        case fvtCount: return QString::number(count);
        case fvtStaticText: return c.FooterValue;
        case fvtFieldValue:
            // This reads the record set's current record, which setData and setText restore after
            // writing, so editing another row does not change this footer.
            if (count && fieldOf(column) >= 0) return displayText(records_.value(static_cast<std::size_t>(fieldOf(column))));
            return {};
        case fvtNon: return {};
    }
    return {};
}

QString GridModel::numberDisplay(const TColumnEh& column, const QString& text) const {
    // Only data types 8 and 11 are rounded, and only type 8 is also grouped with the money mark.
    if (text.isEmpty() || (column.DataType != 8 && column.DataType != 11)) return text;
    const QString rounded = RoundText(text, column.DispPrecision);
    return column.DataType == 8 ? GroupThousands(rounded, moneyIndicate_) : rounded;
}

QString GridModel::valueText(int row, int column) const {
    const TColumnEh& c = *columns_[static_cast<std::size_t>(column)];
    const int field = fieldOf_[static_cast<std::size_t>(column)];
    QString text;
    // Check-box columns and columns without a field give empty text. The indent number is 1-based:
    // row 0 shows "1".
    if (c.ColumnType == ctIndent) text = QString::number(row + 1);
    else if (field >= 0 && !c.Checkboxes)
        text = displayText(records_.cellAt(static_cast<std::size_t>(row), static_cast<std::size_t>(field)));
    // The value format also applies to indent numbers and to empty texts.
    return valueFormat_ ? valueFormat_(column, text) : text;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(records_.recordCount()) + (emptyRow_ ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString GridModel::displayText(const orvex::Variant& value) {
    // Byte arrays show nothing. A value whose conversion to text throws also shows nothing rather
    // than failing the paint.
    if (value.isNull() || value.isEmpty() || value.isByteArray()) return {};
    if (value.isText()) return QString::fromStdString(value.text());
    try {
        return QString::fromStdString(value.toText());
    } catch (const orvex::VariantError&) {
        return {};
    }
}

bool GridModel::isChecked(const orvex::Variant& value) {
    if (value.type() == orvex::VarType::Boolean) return value.boolean();
    // Only a Boolean or the exact text "-1" is checked; the text "1" or an integer 1 reads as
    // unchecked.
    return value.isText() && value.text() == "-1";
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // Row indices at or past recordCount (the empty row) return nothing for every role.
    if (!index.isValid() || row >= static_cast<int>(records_.recordCount())) return {};  // the empty row
    if (counting_) touched_.insert(row);
    const TColumnEh& column = *columns_[static_cast<std::size_t>(index.column())];
    const int field = fieldOf_[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: {
            const QString text = valueText(row, index.column());
            // A matching display converter replaces the text entirely, so rounding and money
            // grouping are skipped for that cell.
            if (const auto* display = FirstMatching(column.DisplayConverts, text, column.DataType)) return display->DisplayText;
            return numberDisplay(column, text);
        }
        case ValueTextRole: return valueText(row, index.column());
        case Qt::ForegroundRole: {
            if (column.ColorConverts.empty()) return {};
            // Colour converters test the value text before rounding, the same text display
            // converters test, not the shown one.
            const auto* colour = FirstMatching(column.ColorConverts, valueText(row, index.column()), column.DataType);
            return colour ? QVariant(toQColor(colour->Color)) : QVariant();
        }
        case Qt::BackgroundRole:
            // The other cells' colours alternate by screen row, which only the view knows.
            return index.column() == highlighted_ ? QVariant(highlightBackground_) : QVariant();
        case Qt::EditRole:
            if (column.ColumnType == ctIndent) return row + 1;
            if (field < 0 || column.Checkboxes) return {};
            return displayText(records_.cellAt(static_cast<std::size_t>(row), static_cast<std::size_t>(field)));
        case Qt::CheckStateRole:
            if (!column.Checkboxes || field < 0) return {};
            return isChecked(records_.cellAt(static_cast<std::size_t>(row), static_cast<std::size_t>(field)))
                       ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(cellAlignment(column.Alignment));
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole) return setText(index, value.toString());
    // Check-state edits of the empty row are refused.
    if (role != Qt::CheckStateRole || index.row() >= static_cast<int>(records_.recordCount())) return false;
    const int field = fieldOf(index.column());
    if (field < 0 || !columns_[static_cast<std::size_t>(index.column())]->Checkboxes) return false;
    const bool on = value.toInt() == Qt::Checked;
    const orvex::AdoType type = records_.fields()[static_cast<std::size_t>(field)].type;
    // recNo is 1-based, so row 0 becomes record 1. The previous position is restored afterwards.
    const std::size_t keep = records_.recNo();
    records_.setRecNo(static_cast<std::size_t>(index.row()) + 1);
    // A field that is neither Boolean nor text gets no write, yet the method still emits
    // dataChanged and returns true.
    if (type == orvex::AdoType::adBoolean) records_.setValue(static_cast<std::size_t>(field), orvex::Variant(on));
    else if (orvex::isTextType(type)) records_.setValue(static_cast<std::size_t>(field), orvex::Variant(on ? "-1" : "0"));
    records_.setRecNo(keep);
    // Through the constructor's connection, this also drops every cached column total.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

bool GridModel::textEditable(const QModelIndex& index) const {
    if (!editable_ || !index.isValid() || index.row() >= static_cast<int>(records_.recordCount())) return false;
    const TColumnEh& column = *columns_[static_cast<std::size_t>(index.column())];
    return fieldOf(index.column()) >= 0 && !column.Checkboxes && column.ColumnType != ctIndent;
}

bool GridModel::setText(const QModelIndex& index, const QString& text) {
    if (!textEditable(index)) return false;
    const auto field = static_cast<std::size_t>(fieldOf(index.column()));
    const std::size_t keep = records_.recNo();
    records_.setRecNo(static_cast<std::size_t>(index.row()) + 1);
    try {
        // An emptied cell holds no value; a text is read as the entry of its column's kind reads
        // it (a date column's as the date entry does), then converts to the field's type, or is refused.
        const std::uint8_t dataType = columns_[static_cast<std::size_t>(index.column())]->DataType;
        const TColumnValueKind kind = ColumnValueKind(records_.fields()[field].type, dataType);
        orvex::Variant value = orvex::Variant::null();
        // For date columns a blank text counts as empty. For other columns only a truly empty text
        // does: " " goes to ReadColumnValue.
        if (IsDateColumn(dataType) && !text.trimmed().isEmpty()) value = orvex::Variant(ReadColumnDate(text).toStdString());
        else if (!text.isEmpty()) value = ReadColumnValue(kind, orvex::Variant(text.toStdString()));
        RefuseOutsideField(records_.fields()[field].type, value);
        records_.setValue(field, value);
    } catch (...) {
        records_.setRecNo(keep);
        throw;
    }
    records_.setRecNo(keep);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && columns_[static_cast<std::size_t>(index.column())]->Checkboxes) f |= Qt::ItemIsUserCheckable;
    if (textEditable(index)) f |= Qt::ItemIsEditable;
    // A record's cells can be dragged (by a grid that allows dragging); the empty row's cannot.
    if (index.isValid() && index.row() < static_cast<int>(records_.recordCount())) f |= Qt::ItemIsDragEnabled;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
        const TColumnEh& column = *columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) {
            // Multi-row titles show their last row here until the grid draws them itself.
            QString title = column.TitleCaption.section('|', -1);
            if (column.SortMarker == smUpEh) title += QStringLiteral(" ▲");
            else if (column.SortMarker == smDownEh) title += QStringLiteral(" ▼");
            return title;
        }
        if (role == Qt::ToolTipRole) return column.TitleCaption;
        return {};
    }
    // The vertical header marks the empty row, which sits at index recordCount, with "*".
    if (role == Qt::DisplayRole && section == static_cast<int>(records_.recordCount()) && emptyRow_) return QStringLiteral("*");
    return {};
}

void GridModel::columnsChanged() {
    beginResetModel();
    fieldOf_.clear();
    // fieldOf_ follows column order; a negative result from findField is treated as "no field" by
    // fieldOf().
    for (const auto& column : columns_) fieldOf_.push_back(records_.findField(column->FieldName.toStdString()));
    endResetModel();
}

void GridModel::reload() {
    beginResetModel();
    // An empty reset makes views re-read every cell and clears the cached totals through
    // modelReset.
    endResetModel();
}

void GridModel::setEmptyRow(bool on) {
    if (on == emptyRow_) return;
    // A reset is used because the row count changes by one.
    beginResetModel();
    emptyRow_ = on;
    endResetModel();
}
