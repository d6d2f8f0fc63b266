// The row operations of the data grid: loading, appending, replacing, deleting and moving records,
// field access and the copies of chosen rows.
#include <stdexcept>

#include <QItemSelectionModel>

#include "client/grid/dbgrideh.h"

using orvex::AdoType;
using orvex::Recordset;
using orvex::Variant;

namespace {

std::shared_ptr<Recordset> recordsetOf(const Variant& value) {
    if (!value.isRecordset()) throw std::invalid_argument("传入数据集错误!\u3000请检查!");
    return value.recordset();
}

// Freezes the display for the length of an operation and releases it on the way out, errors too.
class Freeze {
public:
    explicit Freeze(TCustomDBGridEh& grid) : grid_(grid), was_(grid._Refresh()) { grid_.set_Refresh(false); }
    ~Freeze() { grid_.set_Refresh(was_); }

private:
    TCustomDBGridEh& grid_;
    bool was_;
};

}  // namespace

void TDBGridEh::setChecked(std::size_t field, bool on) {
    const AdoType type = records_.fields()[field].type;
    if (type != AdoType::adBoolean && !orvex::isTextType(type)) return;
    const Variant value = type == AdoType::adBoolean ? Variant(on) : Variant(on ? "-1" : "0");
    for (std::size_t n = 1; n <= records_.recordCount(); ++n) {
        records_.setRecNo(n);
        records_.setValue(field, value);
    }
}

void TDBGridEh::appendFrom(const Recordset& source, bool appending) {
    std::vector<std::pair<std::size_t, std::size_t>> mapping;  // source field -> own field
    for (std::size_t i = 0; i < source.fieldCount(); ++i) {
        const int own = records_.findField(source.fields()[i].name);
        if (own >= 0) mapping.emplace_back(i, static_cast<std::size_t>(own));
    }
    std::vector<std::pair<std::size_t, Variant>> constants;
    if (const int check = checkField(); check >= 0) {
        const AdoType type = records_.fields()[static_cast<std::size_t>(check)].type;
        std::erase_if(mapping, [&](const auto& m) { return m.second == static_cast<std::size_t>(check); });
        if (type == AdoType::adBoolean) constants.emplace_back(check, Variant(false));
        else if (orvex::isTextType(type)) constants.emplace_back(check, Variant(appending ? "0" : "False"));
    }
    records_.appendRowsFrom(source, mapping, constants);
}

bool TDBGridEh::RebuildDataSet() {
    if (records_.isOpen()) {
        records_.reset(fieldDefs());  // keeps the sort text, filter text and filtered state
        rowIsEmpty_ = false;
        model_->columnsChanged();
        syncCurrentRow();
    }
    return false;
}

void TDBGridEh::LoadRecords(const Variant& value) {
    if (InitRecordMode == irmNone) return;
    const auto source = recordsetOf(value);
    if (InitRecordMode == irmClone) {
        Freeze freeze(*this);
        std::vector<orvex::FieldDef> defs = source->fields();
        for (auto& def : defs) def.nullable = true;
        records_.reset(defs);
        model_->columnsChanged();
        appendFrom(*source, false);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const int field = model_->fieldOf(static_cast<int>(c));
            if (columns_[c]->ColumnType == ctSelected && field >= 0) setChecked(static_cast<std::size_t>(field), false);
        }
        std::string sort;
        for (const auto& c : columns_) {
            if (c->OrderFlag == smNoneEh || c->DataType == 12 || records_.findField(c->FieldName.toStdString()) < 0) continue;
            if (!sort.empty()) sort += ",";
            sort += c->FieldName.toStdString() + " " + (c->OrderFlag == smUpEh ? "ASC " : "DESC ");
        }
        records_.setSort(sort);
        copies_ = Recordset(defs);
        if (records_.recordCount() > 0) gotoAndSelect(1);
        return;
    }
    if (!records_.isOpen() || source->recordCount() == 0) return;
    Freeze freeze(*this);
    const std::string sort = records_.sort();
    if (!sort.empty()) records_.setSort({});
    appendFrom(*source, false);
    if (!sort.empty()) records_.setSort(sort);
    if (records_.recordCount() > 0) gotoAndSelect(1);
}

bool TDBGridEh::AppendRecords(const Variant& value) {
    if (!records_.isOpen()) {
        if (InitRecordMode == irmClone) LoadRecords(value);
        return false;
    }
    const auto source = recordsetOf(value);
    Freeze freeze(*this);
    const std::string sort = records_.sort();
    if (!sort.empty()) records_.setSort({});
    appendFrom(*source, true);
    if (!sort.empty()) records_.setSort(sort);
    if (records_.recordCount() > 0) gotoAndSelect(records_.recordCount());
    if (_UseEmptyRow()) rowIsEmpty_ = false;
    return false;
}

bool TDBGridEh::ReplaceRecord(const Variant& value, int recordNumber) {
    const auto source = recordsetOf(value);
    if (!records_.isOpen()) return false;
    Freeze freeze(*this);
    std::size_t number = records_.recNo();
    if (recordNumber != -1 && records_.sort().empty()) number = static_cast<std::size_t>(std::max(recordNumber, 0));
    const bool filtered = records_.filtered();
    bool replaced = false;
    try {
        if (records_.recordCount() > 0) {
            records_.setRecNo(number);
            if (records_.recordCount() == 1) {
                const auto mark = records_.bookmark();
                records_.setFiltered(false);
                records_.gotoBookmark(mark);
            }
            const int check = checkField();
            for (std::size_t i = 0; i < source->fieldCount(); ++i) {
                const int own = records_.findField(source->fields()[i].name);
                if (own >= 0 && own != check) records_.setValue(static_cast<std::size_t>(own), source->value(i));
            }
            if (check >= 0) setChecked(static_cast<std::size_t>(check), false), records_.setRecNo(number);
            replaced = true;
        }
    } catch (...) {
        records_.setFiltered(filtered);
        throw;
    }
    records_.setFiltered(filtered);
    records_.setRecNo(number);
    return replaced;
}

void TDBGridEh::DeleteRecord(int recordNumber) {
    if (!records_.isOpen() || records_.recordCount() == 0) return;
    const bool oneSelected = SelectedCount() == 1;
    std::size_t remembered = records_.recNo();
    {
        Freeze freeze(*this);
        if (records_.sort().empty() && recordNumber != -1) {
            if (!records_.setRecNo(static_cast<std::size_t>(std::max(recordNumber, 0)))) return;
        }
        records_.deleteCurrent();
        if (records_.recordCount() > 0) records_.setRecNo(std::min(remembered, records_.recordCount()));
    }
    clearSelection();
    if (oneSelected && records_.recordCount() > 0)
        selectionModel()->select(model_->index(static_cast<int>(records_.recNo()) - 1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    raiseDataScroll();
}

bool TDBGridEh::DeleteCheckedRecords() {
    const int check = checkField();
    if (!records_.isOpen() || records_.recordCount() == 0 || check < 0) return false;
    Freeze freeze(*this);
    const std::size_t remembered = records_.recNo();
    const bool filtered = records_.filtered();
    records_.setFiltered(false);
    records_.first();
    const std::size_t steps = records_.recordCount();
    for (std::size_t i = 0; i < steps && records_.recordCount() > 0; ++i) {
        if (GridModel::isChecked(records_.value(static_cast<std::size_t>(check)))) records_.deleteCurrent();
        else if (!records_.next()) break;
    }
    records_.setFiltered(filtered);
    if (!records_.setRecNo(remembered)) records_.last();
    return true;
}

// Nothing moves while the empty row is current: no record is.
bool TDBGridEh::CanMoveUp() const { return !_RowIsEmpty() && _RowCount() > 0 && records_.recNo() > 1; }
bool TDBGridEh::CanMoveDown() const {
    return !_RowIsEmpty() && _RowCount() > 0 && records_.recNo() < records_.recordCount();
}

void TDBGridEh::MoveRecordUp() {
    if (!records_.isOpen() || !records_.sort().empty() || !CanMoveUp()) return;
    Freeze freeze(*this);
    const std::size_t row = records_.recNo() - 1;
    records_.swapValues(row, row - 1);
    records_.setRecNo(row);
}

void TDBGridEh::MoveRecordDown() {
    if (!records_.isOpen() || !records_.sort().empty() || !CanMoveDown()) return;
    Freeze freeze(*this);
    const std::size_t row = records_.recNo() - 1;
    records_.swapValues(row, row + 1);
    records_.setRecNo(row + 2);
}

void TDBGridEh::showMovedRecord() {
    rowIsEmpty_ = false;
    syncCurrentRow();
    raiseDataScroll();
}

void TDBGridEh::NextRecord() {
    if (!records_.isOpen()) return;
    records_.next();
    showMovedRecord();
}

void TDBGridEh::PriorRecord() {
    if (!records_.isOpen()) return;
    records_.prior();
    showMovedRecord();
}

void TDBGridEh::FirstRecord() {
    if (!records_.isOpen()) return;
    records_.first();
    showMovedRecord();
}

void TDBGridEh::LastRecord() {
    if (!records_.isOpen()) return;
    records_.last();
    showMovedRecord();
}

void TDBGridEh::NewRecord() {
    if (!records_.isOpen()) return;
    records_.appendRow(std::vector<Variant>(records_.fields().size(), Variant::null()));
    // While the display is frozen the view learns of the new rows when it is released.
    if (!refresh_) return;
    model_->reload();
    syncCurrentRow();
}

void TDBGridEh::PostRecord() {
    // Values are posted as they are set; there is never a pending edit to finish.
}

void TDBGridEh::GetFieldValue(const QString& fieldName, Variant& value) const {
    value = Variant();
    if (!records_.isOpen() || records_.recordCount() == 0) return;
    if (_UseEmptyRow() && rowIsEmpty_) return;
    const int field = records_.findField(fieldName.toStdString());
    if (field < 0) return;
    const Variant& cell = records_.value(static_cast<std::size_t>(field));
    if (cell.isNull() || cell.isEmpty() || (cell.isText() && cell.text().empty())) return;
    if (cell.isByteArray() && cell.bytes().empty()) return;
    value = cell;
}

void TDBGridEh::SetFieldValue(const QString& fieldName, const Variant& value) {
    if (!records_.isOpen()) return;
    const std::size_t field = records_.rows().fieldIndex(fieldName.toStdString());
    // Null and Unassigned are not written on post: the field keeps the value it had.
    if (value.isNull() || value.isEmpty()) return;
    if (records_.recordCount() == 0) {
        // Editing an empty set starts a new record, as the data set does.
        std::vector<Variant> values(records_.fields().size(), Variant::null());
        values[field] = value;
        records_.appendRow(std::move(values));
        model_->reload();
        syncCurrentRow();
        return;
    }
    records_.setValue(field, value);
    if (!refresh_) return;
    const int row = static_cast<int>(records_.recNo()) - 1;
    emit model_->dataChanged(model_->index(row, 0), model_->index(row, std::max(0, ColumnCount() - 1)));
}

// ---- Copies handed out ----

void TDBGridEh::GetDataNode(Variant& value) const {
    auto copy = std::make_shared<Recordset>(records_.fields());
    if (!records_.isOpen()) copy->close();
    for (std::size_t row = 0; row < records_.recordCount(); ++row) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < records_.fields().size(); ++f) values.push_back(records_.cellAt(row, f));
        copy->appendRow(std::move(values));
    }
    if (copy->isOpen()) copy->first();
    value = Variant(copy);
}

void TDBGridEh::fillCopies(const std::vector<std::size_t>& viewRows) {
    copies_ = Recordset(records_.fields());
    for (std::size_t row : viewRows) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < records_.fields().size(); ++f) values.push_back(records_.cellAt(row, f));
        copies_.appendRow(std::move(values));
    }
    copies_.first();
}

void TDBGridEh::GetSelectedRecords(Variant& value) {
    std::vector<std::size_t> rows;
    for (auto mark : selectedBookmarks())
        if (auto row = records_.viewRowOf(mark)) rows.push_back(*row);
    fillCopies(rows);
    value = Variant(std::make_shared<Recordset>(copies_));
}

void TDBGridEh::GetCheckedRecords(Variant& value) {
    std::vector<std::size_t> rows;
    const int check = checkField();
    if (check >= 0)
        for (std::size_t row = 0; row < records_.recordCount(); ++row)
            if (GridModel::isChecked(records_.cellAt(row, static_cast<std::size_t>(check)))) rows.push_back(row);
    fillCopies(rows);
    value = Variant(std::make_shared<Recordset>(copies_));
}
