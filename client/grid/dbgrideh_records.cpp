// The row operations of the data grid: loading, appending, replacing, deleting and moving records,
// field access and the copies of chosen rows.
#include <stdexcept>

#include <QItemSelectionModel>

#include "client/grid/dbgrideh.h"

using orvex::AdoType;
using orvex::Recordset;
using orvex::Variant;

namespace {

// Returns the variant's record set as a shared pointer, so the source stays alive for the whole
// operation; a variant holding anything else throws std::invalid_argument before the grid is
// touched.
std::shared_ptr<Recordset> recordsetOf(const Variant& value) {
    if (!value.isRecordset()) throw std::invalid_argument("传入数据集错误!\u3000请检查!");
    return value.recordset();
}

// Freezes the display for the length of an operation and releases it on the way out, errors too.
class Freeze {
public:
    // Remembers the refresh state found on entry and restores that state, not simply true, so a
    // Freeze nested inside another leaves the display frozen until the outer one ends.
    explicit Freeze(TCustomDBGridEh& grid) : grid_(grid), was_(grid._Refresh()) { grid_.set_Refresh(false); }
    ~Freeze() { grid_.set_Refresh(was_); }

private:
    TCustomDBGridEh& grid_;
    bool was_;
};

}  // namespace

// Walks every record from 1 to recordCount, which leaves the current record on the last one;
// callers that care about position restore it afterwards. Only boolean fields and text fields are
// written: true/false, or "-1"/"0" as text; other field types are left alone.
void TDBGridEh::setChecked(std::size_t field, bool on) {
    const AdoType type = records().fields()[field].type;
    if (type != AdoType::adBoolean && !orvex::isTextType(type)) return;
    const Variant value = type == AdoType::adBoolean ? Variant(on) : Variant(on ? "-1" : "0");
    for (std::size_t n = 1; n <= records().recordCount(); ++n) {
        records().setRecNo(n);
        records().setValue(field, value);
    }
}

void TDBGridEh::takeKindsOf(const Recordset& source) {
    // A source field of several kinds (a blob SQLite keeps in a text or number column) makes the
    // own field one too, so each value is held as the database answered it.
    for (const orvex::FieldDef& field : source.fields()) {
        if (field.type != AdoType::adVariant) continue;
        const int own = records().findField(field.name);
        if (own >= 0 && records().fields()[static_cast<std::size_t>(own)].type != AdoType::adVariant)
            records().holdAnyKind(static_cast<std::size_t>(own));
    }
}

// Copies every row of the source into the grid's record set, matching fields by name. Source
// fields with no own field of that name are dropped.
void TDBGridEh::appendFrom(const Recordset& source, bool appending) {
    takeKindsOf(source);
    std::vector<std::pair<std::size_t, std::size_t>> mapping;  // source field -> own field
    for (std::size_t i = 0; i < source.fieldCount(); ++i) {
        const int own = records().findField(source.fields()[i].name);
        if (own >= 0) mapping.emplace_back(i, static_cast<std::size_t>(own));
    }
    // Each record appended from the source takes these values in place of anything the mapping
    // supplies.
    std::vector<std::pair<std::size_t, Variant>> constants;
    // The check column is never taken from the source: its mapping entry is removed and a constant
    // takes its place. A boolean check field gets false; a text one gets "0" when appending and
    // "False" when loading.
    if (const int check = checkField(); check >= 0) {
        const AdoType type = records().fields()[static_cast<std::size_t>(check)].type;
        std::erase_if(mapping, [&](const auto& m) { return m.second == static_cast<std::size_t>(check); });
        if (type == AdoType::adBoolean) constants.emplace_back(check, Variant(false));
        else if (orvex::isTextType(type)) constants.emplace_back(check, Variant(appending ? "0" : "False"));
    }
    records().appendRowsFrom(source, mapping, constants);
}

// Rebuilds the open record set empty from the current field definitions and refreshes the model
// and current row; a closed set is left alone. The result is false either way.
bool TDBGridEh::RebuildDataSet() {
    if (records().isOpen()) {
        records().reset(fieldDefs());  // keeps the sort text, filter text and filtered state
        leaveEmptyRow();
        gridModel()->columnsChanged();
        syncCurrentRow();
    }
    return false;
}

void TDBGridEh::LoadRecords(const Variant& value) {
    // irmNone ignores the call entirely, before the variant is even checked.
    if (InitRecordMode == irmNone) return;
    const auto source = recordsetOf(value);
    // Clone mode replaces the record set: fields are copied from the source with every one made
    // nullable, the rows appended, the check columns cleared, a sort built from the columns, and
    // the copies set reset with the same fields.
    if (InitRecordMode == irmClone) {
        Freeze freeze(*this);
        std::vector<orvex::FieldDef> defs = source->fields();
        for (auto& def : defs) def.nullable = true;
        records().reset(defs);
        gridModel()->columnsChanged();
        appendFrom(*source, false);
        for (std::size_t c = 0; c < Columns().size(); ++c) {
            const int field = gridModel()->fieldOf(static_cast<int>(c));
            if (Columns()[c]->ColumnType == ctSelected && field >= 0) setChecked(static_cast<std::size_t>(field), false);
        }
        std::string sort;
        for (const auto& c : Columns()) {
            // Columns with no sort mark, with DataType 12, or whose field the record set lacks add
            // nothing to the sort text.
            if (c->OrderFlag == smNoneEh || c->DataType == 12 || records().findField(c->FieldName.toStdString()) < 0) continue;
            if (!sort.empty()) sort += ",";
            // For columns A (up) and B (down) the text becomes "A ASC ,B DESC ", keeping the
            // column order.
            sort += c->FieldName.toStdString() + " " + (c->OrderFlag == smUpEh ? "ASC " : "DESC ");
        }
        records().setSort(sort);
        copies_ = Recordset(defs);
        if (records().recordCount() > 0) gotoAndSelect(1);
        return;
    }
    // Outside clone mode, rows are added to the already open set; a closed set or an empty source
    // changes nothing.
    if (!records().isOpen() || source->recordCount() == 0) return;
    Freeze freeze(*this);
    const std::string sort = records().sort();
    // The sort is lifted for the append and set again afterwards; the first record is then made
    // current and selected.
    if (!sort.empty()) records().setSort({});
    appendFrom(*source, false);
    if (!sort.empty()) records().setSort(sort);
    if (records().recordCount() > 0) gotoAndSelect(1);
}

bool TDBGridEh::AppendRecords(const Variant& value) {
    // A closed record set is loaded instead when in clone mode, and otherwise left alone; the
    // result is false in every case.
    if (!records().isOpen()) {
        if (InitRecordMode == irmClone) LoadRecords(value);
        return false;
    }
    const auto source = recordsetOf(value);
    Freeze freeze(*this);
    const std::string sort = records().sort();
    if (!sort.empty()) records().setSort({});
    appendFrom(*source, true);
    if (!sort.empty()) records().setSort(sort);
    // After appending, the last record becomes current and selected, and the empty row is put back
    // when the grid uses one.
    if (records().recordCount() > 0) gotoAndSelect(records().recordCount());
    if (_UseEmptyRow()) leaveEmptyRow();
    return false;
}

bool TDBGridEh::ReplaceRecord(const Variant& value, int recordNumber) {
    const auto source = recordsetOf(value);
    if (!records().isOpen()) return false;
    Freeze freeze(*this);
    std::size_t number = records().recNo();
    // An explicit record number (-1 means the current one) is honoured only while unsorted; with a
    // sort the current record is replaced. A negative number other than -1 becomes 0.
    if (recordNumber != -1 && records().sort().empty()) number = static_cast<std::size_t>(std::max(recordNumber, 0));
    const bool filtered = records().filtered();
    bool replaced = false;
    try {
        if (records().recordCount() > 0) {
            records().setRecNo(number);
            // With a single record, the filter is lifted and the same record found again by
            // bookmark before writing; the previous filter state comes back afterwards, on errors
            // too.
            if (records().recordCount() == 1) {
                const auto mark = records().bookmark();
                records().setFiltered(false);
                records().gotoBookmark(mark);
            }
            const int check = checkField();
            takeKindsOf(*source);
            for (std::size_t i = 0; i < source->fieldCount(); ++i) {
                const int own = records().findField(source->fields()[i].name);
                if (own >= 0 && own != check) records().setValue(static_cast<std::size_t>(own), source->value(i));
            }
            // Every record's check is cleared after the values are written, which moves the
            // current record, so the position is restored at once.
            if (check >= 0) setChecked(static_cast<std::size_t>(check), false), records().setRecNo(number);
            replaced = true;
        }
    } catch (...) {
        records().setFiltered(filtered);
        throw;
    }
    records().setFiltered(filtered);
    records().setRecNo(number);
    return replaced;
}

bool TDBGridEh::RefreshRecord(const Variant& value) {
    const auto source = recordsetOf(value);
    if (!records().isOpen() || records().recordCount() == 0 || source->recordCount() == 0) return false;
    Freeze freeze(*this);
    // The bookmark, not the record number, brings back the same record once the filter is lifted
    // and again after it is restored.
    const auto mark = records().bookmark();
    const bool filtered = records().filtered();
    const int check = checkField();
    try {
        records().setFiltered(false);
        records().gotoBookmark(mark);
        takeKindsOf(*source);
        for (std::size_t i = 0; i < source->fieldCount(); ++i) {
            const int own = records().findField(source->fields()[i].name);
            if (own >= 0 && own != check) records().setValue(static_cast<std::size_t>(own), source->value(i));
        }
    } catch (...) {
        records().setFiltered(filtered);
        records().gotoBookmark(mark);
        throw;
    }
    records().setFiltered(filtered);
    records().gotoBookmark(mark);
    return true;
}

// With recordNumber -1, or whenever a sort is set, the current record is deleted. A number that
// setRecNo rejects returns without deleting anything.
void TDBGridEh::DeleteRecord(int recordNumber) {
    if (!records().isOpen() || records().recordCount() == 0) return;
    const bool oneSelected = SelectedCount() == 1;
    std::size_t remembered = records().recNo();
    {
        Freeze freeze(*this);
        if (records().sort().empty() && recordNumber != -1) {
            if (!records().setRecNo(static_cast<std::size_t>(std::max(recordNumber, 0)))) return;
        }
        records().deleteCurrent();
        // The position taken before deleting is clamped to the new count: with record 5 of 5
        // current, the fourth of four becomes current.
        if (records().recordCount() > 0) records().setRecNo(std::min(remembered, records().recordCount()));
    }
    clearSelection();
    // The selection is rebuilt only when exactly one row was selected before: that single
    // selection moves to the new current row.
    if (oneSelected && records().recordCount() > 0)
        selectionModel()->select(gridModel()->index(static_cast<int>(records().recNo()) - 1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    raiseDataScroll();
}

bool TDBGridEh::DeleteCheckedRecords() {
    const int check = checkField();
    if (!records().isOpen() || records().recordCount() == 0 || check < 0) return false;
    Freeze freeze(*this);
    const std::size_t remembered = records().recNo();
    const bool filtered = records().filtered();
    // The filter is lifted so hidden checked records are deleted too.
    records().setFiltered(false);
    records().first();
    const std::size_t steps = records().recordCount();
    // Only an unchecked record advances with next(); after a delete the loop stays put. The
    // starting count bounds the iterations.
    for (std::size_t i = 0; i < steps && records().recordCount() > 0; ++i) {
        if (GridModel::isChecked(records().value(static_cast<std::size_t>(check)))) records().deleteCurrent();
        else if (!records().next()) break;
    }
    records().setFiltered(filtered);
    // Falls back to the last record when the remembered position no longer exists.
    if (!records().setRecNo(remembered)) records().last();
    return true;
}

// Nothing moves while the empty row is current (no record is), nor while the records are sorted by
// a column: a neighbour there is no neighbour in the stored order.
bool TDBGridEh::CanMoveUp() const {
    return !_RowIsEmpty() && _RowCount() > 0 && records().sort().empty() && records().recNo() > 1;
}
bool TDBGridEh::CanMoveDown() const {
    return !_RowIsEmpty() && _RowCount() > 0 && records().sort().empty() && records().recNo() < records().recordCount();
}

void TDBGridEh::MoveRecordUp() {
    if (!records().isOpen() || !records().sort().empty() || !CanMoveUp()) return;
    Freeze freeze(*this);
    // row is the zero-based index of the current record (recNo counts from 1). With recNo 3, rows
    // 2 and 1 swap values and recNo becomes 2, so the moved record stays current.
    const std::size_t row = records().recNo() - 1;
    records().swapValues(row, row - 1);
    records().setRecNo(row);
}

void TDBGridEh::MoveRecordDown() {
    if (!records().isOpen() || !records().sort().empty() || !CanMoveDown()) return;
    Freeze freeze(*this);
    const std::size_t row = records().recNo() - 1;
    // With recNo 3, rows 2 and 3 swap and recNo becomes 4, following the record down.
    records().swapValues(row, row + 1);
    records().setRecNo(row + 2);
}

void TDBGridEh::showMovedRecord() {
    leaveEmptyRow();
    syncCurrentRow();
    raiseDataScroll();
}

void TDBGridEh::NextRecord() {
    if (!records().isOpen()) return;
    records().next();
    showMovedRecord();
}

void TDBGridEh::PriorRecord() {
    if (!records().isOpen()) return;
    records().prior();
    showMovedRecord();
}

void TDBGridEh::FirstRecord() {
    if (!records().isOpen()) return;
    records().first();
    showMovedRecord();
}

void TDBGridEh::LastRecord() {
    if (!records().isOpen()) return;
    records().last();
    showMovedRecord();
}

void TDBGridEh::NewRecord() {
    if (!records().isOpen()) return;
    // The new record has one null per field, appended at the end of the set.
    records().appendRow(std::vector<Variant>(records().fields().size(), Variant::null()));
    // While the display is frozen the view learns of the new rows when it is released.
    if (!_Refresh()) return;
    gridModel()->reload();
    syncCurrentRow();
}

void TDBGridEh::PostRecord() {
    // Values are posted as they are set; there is never a pending edit to finish.
}

void TDBGridEh::GetFieldValue(const QString& fieldName, Variant& value) const {
    // The output starts unassigned, and stays so when there is no record, the empty row is
    // current, the field is unknown, or the cell is null, unassigned, empty text or empty bytes.
    value = Variant();
    if (!records().isOpen() || records().recordCount() == 0) return;
    if (emptyRowCurrent()) return;
    const int field = records().findField(fieldName.toStdString());
    if (field < 0) return;
    const Variant& cell = records().value(static_cast<std::size_t>(field));
    if (cell.isNull() || cell.isEmpty() || (cell.isText() && cell.text().empty())) return;
    if (cell.isByteArray() && cell.bytes().empty()) return;
    value = cell;
}

void TDBGridEh::SetFieldValue(const QString& fieldName, const Variant& value) {
    if (!records().isOpen()) return;
    const std::size_t field = records().rows().fieldIndex(fieldName.toStdString());
    // Null and Unassigned are not written on post: the field keeps the value it had.
    if (value.isNull() || value.isEmpty()) return;
    // When the set has no records, a new record is appended holding this value and nulls
    // elsewhere, then the model is reloaded.
    if (records().recordCount() == 0) {
        // Editing an empty set starts a new record, as the data set does.
        std::vector<Variant> values(records().fields().size(), Variant::null());
        values[field] = value;
        records().appendRow(std::move(values));
        gridModel()->reload();
        syncCurrentRow();
        return;
    }
    records().setValue(field, value);
    if (!_Refresh()) return;
    const int row = static_cast<int>(records().recNo()) - 1;
    // Tells the view the whole current row changed, from the first column to the last; with no
    // columns the range is column 0 alone.
    emit gridModel()->dataChanged(gridModel()->index(row, 0), gridModel()->index(row, std::max(0, ColumnCount() - 1)));
}

// ---- Copies handed out ----

void TDBGridEh::GetDataNode(Variant& value) const {
    // The copy has the same fields and, when the grid's set is closed, is closed too. Rows are
    // read with cellAt in the grid's view order, so the current sort and filter shape it.
    auto copy = std::make_shared<Recordset>(records().fields());
    if (!records().isOpen()) copy->close();
    for (std::size_t row = 0; row < records().recordCount(); ++row) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < records().fields().size(); ++f) values.push_back(records().cellAt(row, f));
        copy->appendRow(std::move(values));
    }
    if (copy->isOpen()) copy->first();
    value = Variant(copy);
}

void TDBGridEh::fillCopies(const std::vector<std::size_t>& viewRows) {
    // The copies set is rebuilt from scratch each time, holding only the given view rows in the
    // given order, with its first record current.
    copies_ = Recordset(records().fields());
    for (std::size_t row : viewRows) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < records().fields().size(); ++f) values.push_back(records().cellAt(row, f));
        copies_.appendRow(std::move(values));
    }
    copies_.first();
}

void TDBGridEh::GetSelectedRecords(Variant& value) {
    std::vector<std::size_t> rows;
    for (auto mark : selectedBookmarks())
        if (auto row = records().viewRowOf(mark)) rows.push_back(*row);
    fillCopies(rows);
    // The caller receives its own copy of the copies set; later calls refill copies_ without
    // touching what was handed out.
    value = Variant(std::make_shared<Recordset>(copies_));
}

void TDBGridEh::GetCheckedRecords(Variant& value) {
    std::vector<std::size_t> rows;
    const int check = checkField();
    // Without a check column the result is an empty record set with the grid's fields.
    if (check >= 0)
        for (std::size_t row = 0; row < records().recordCount(); ++row)
            if (GridModel::isChecked(records().cellAt(row, static_cast<std::size_t>(check)))) rows.push_back(row);
    fillCopies(rows);
    value = Variant(std::make_shared<Recordset>(copies_));
}
