/*
 * Adds stored layouts, query text, sorting, filtering and navigation to the base grid. LoadLayout
 * reads layout bytes into the columns and the grid's switches, then rebuilds the menus, the model
 * and the view; any exception goes to failLayout, which empties the grid and tells the window.
 * Column changes go through editColumns(), then gridModel()->columnsChanged() and
 * applyColumnsToView(). Record changes (sort, filter, position) are followed by reload() and
 * syncCurrentRow(), so the view's rows and current row match the record set. layout_ keeps the
 * loaded document, and columnMoved keeps its column elements in the grid's order for SaveLayout.
 */
#include "client/grid/dbgrideh.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>

using orvex::AdoType;
using orvex::FieldDef;
using orvex::Variant;

TDBGridEh::TDBGridEh(QWidget* parent) : TCustomDBGridEh(parent) { buildMenus(); }

// ---- Layout ----

void TDBGridEh::LoadLayout(const Variant& bytes) {
    try {
        if (!bytes.isByteArray()) throw GridLayoutDocument::Error("布局数据不是字节数组");
        const auto& raw = bytes.bytes();
        layout_.load(QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size())));
        LayoutSettings settings;
        // readLayout fills the columns in place and gathers the window-level switches into
        // settings; the optional ones apply only when the layout names them.
        readLayout(layout_, editColumns(), settings);
        setSumRowFlag(settings.sumRowFlag);  // the flag only; queryview's word switches the footer
        sqlTemplate_ = settings.sqlTemplate;
        // Goes through the virtual set_UseSumRow, which may switch the footer; setSumRowFlag above
        // sets only the flag.
        if (settings.useSumRow) set_UseSumRow(*settings.useSumRow);
        queryAfterInit_ = settings.queryAfterInit;
        if (settings.useEmptyRow) gridModel()->setEmptyRow(*settings.useEmptyRow);
        set_UseMultiTitle(true);
        // In copy mode the record set is reset to the columns' field definitions, and copies_
        // holds one row with a null for each field.
        if (InitRecordMode == irmCopy) {
            records().reset(fieldDefs());
            auto defs = fieldDefs();
            copies_ = orvex::Recordset(defs);
            copies_.appendRow(std::vector<Variant>(defs.size(), Variant::null()));
        }
        BuildNavigateMenu();
        // The model learns the new columns before their widths and hidden states are pushed to the
        // view's sections.
        gridModel()->columnsChanged();
        applyColumnsToView();
        // The query is requested only after columns, menus and view are all in place.
        if (queryAfterInit_ && _OnQueryAfterInit) _OnQueryAfterInit(this);
    } catch (const std::exception& e) {
        failLayout(QString::fromUtf8(e.what()));
    }
}

// Leaves the grid with no columns, a closed record set, no copy row and no navigate entries, then
// lets the window hear the message.
void TDBGridEh::failLayout(const QString& message) {
    editColumns().clear();
    records().close();
    copies_ = orvex::Recordset();
    events_.Clear();
    gridModel()->columnsChanged();
    if (_OnXMLInitError) _OnXMLInitError(this, message);
}

void TDBGridEh::SaveLayout(Variant& bytes) {
    // A hidden column shows no width; it keeps the one it had.
    for (std::size_t i = 0; i < Columns().size(); ++i)
        if (!isColumnHidden(static_cast<int>(i))) Columns()[i]->Width = columnWidth(static_cast<int>(i));
    // Without a loaded document there is nothing to write into, so the result is an empty byte
    // array.
    if (layout_.isEmpty()) {
        bytes = Variant(orvex::ByteArray{});
        return;
    }
    // The columns are written over the loaded document, which columnMoved keeps in the same column
    // order.
    writeLayout(layout_, Columns(), _UseSumRow());
    const QByteArray out = layout_.save();
    bytes = Variant(orvex::ByteArray(out.begin(), out.end()));
}

// Column i of Columns() is view column i: the model keeps them in grid order.
void TDBGridEh::applyColumnsToView() {
    for (std::size_t i = 0; i < Columns().size(); ++i) {
        setColumnWidth(static_cast<int>(i), Columns()[i]->Width);
        setColumnHidden(static_cast<int>(i), !Columns()[i]->Visible);
    }
}

void TDBGridEh::columnMoved(int from, int to) {
    // The model keeps columns in grid order, so the header goes back to identity and the column
    // and its layout element move instead; the n-th element then always describes the n-th column.
    QHeaderView* header = horizontalHeader();
    // Signals stay off so that putting the section back raises no second move notice.
    header->blockSignals(true);
    header->moveSection(to, from);
    header->blockSignals(false);
    // The header is restored before this check, so even a rejected move leaves the header at
    // identity.
    if (from == to || from < 0 || to < 0 || from >= ColumnCount() || to >= ColumnCount()) return;
    GridColumns& columns = editColumns();
    // Example: columns A,B,C moved from 0 to 2: erasing gives B,C, inserting at 2 gives B,C,A; the
    // layout elements follow the same way, with the last one appended because 2 is past the
    // shortened list.
    auto moving = std::move(columns[static_cast<std::size_t>(from)]);
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, std::move(moving));
    if (!layout_.isEmpty()) {
        QDomElement parent = layout_.child(layout_.root(), "columns");
        QList<QDomElement> elements = childElements(parent);
        if (from < elements.size() && to < elements.size()) {
            QDomElement element = elements[from];
            parent.removeChild(element);
            elements.removeAt(from);
            if (to < elements.size()) parent.insertBefore(element, elements[to]);
            else parent.appendChild(element);
        }
    }
    gridModel()->columnsChanged();
    applyColumnsToView();
    // The model was rebuilt, so the view's current row is set again from the record set.
    syncCurrentRow();
}

// ---- Query text ----

QString TDBGridEh::_SQLStr() const { return buildGridSql(sqlTemplate_, Columns(), InitRecordMode, attachedWhere_); }

void TDBGridEh::SetColumnParam(const QString& fieldName, const Variant& value) {
    // Empty, null or empty-text values leave every column's condition as it was.
    if (value.isEmpty() || value.isNull()) return;
    if (value.isText() && value.text().empty()) return;
    for (auto& column : Columns()) {
        // Only the first column with that field name (case ignored) and a QueryWhere takes the
        // condition.
        if (column->FieldName.compare(fieldName, Qt::CaseInsensitive) != 0 || column->QueryWhere.isEmpty()) continue;
        column->Param = columnCondition(*column, value);
        return;
    }
}

void TDBGridEh::ClearColumnParams() {
    for (auto& column : Columns()) column->Param.clear();
    attachedWhere_.clear();
}

// ---- Field definitions ----

std::vector<FieldDef> TDBGridEh::fieldDefs() const {
    // Definitions given by UseOwnDataSet take precedence over those built from the columns.
    if (!ownFieldDefs_.empty()) return ownFieldDefs_;
    std::vector<FieldDef> defs;
    for (const auto& column : Columns()) {
        const std::string name = column->FieldName.toStdString();
        // Columns sharing a field name give one definition, typed by the first of them.
        if (std::any_of(defs.begin(), defs.end(), [&](const FieldDef& d) { return d.name == name; })) continue;
        // Each field starts as nullable wide text; the column's DataType code picks another type
        // below.
        FieldDef def{name, AdoType::adVarWChar, 0, true};
        switch (column->DataType) {
            case 0: case 2: case 4: case 5: def.type = AdoType::adInteger; break;
            // An amount is held as the currency it is, a count of ten-thousandths: a double
            // would round one of more than fifteen digits.
            case 8: def.type = AdoType::adCurrency; break;
            case 11: def.type = AdoType::adDouble; break;
            case 9: def.type = AdoType::adBoolean; break;
            case 12: def.type = AdoType::adLongVarBinary; break;
            case 13: def.type = AdoType::adLongVarWChar; break;
            // Any other code keeps wide text sized by the column's Length, never below zero.
            default: def.type = AdoType::adVarWChar; def.definedSize = std::max(0, column->Length);
        }
        defs.push_back(def);
    }
    return defs;
}

// Returns the record-set field of the first ctSelected column, or -1 when there is none.
int TDBGridEh::checkField() const {
    for (std::size_t i = 0; i < Columns().size(); ++i)
        if (Columns()[i]->ColumnType == ctSelected) return gridModel()->fieldOf(static_cast<int>(i));
    return -1;
}

// ---- Sorting ----

void TDBGridEh::resortKeeping(const std::string& sort) {
    // View rows move in a re-sort but bookmarks do not, so the selection is kept as bookmarks and
    // each is selected again at its new row; one no longer in view is dropped.
    const std::vector<orvex::RecordsetView::Bookmark> selected = selectedBookmarks();
    const std::size_t number = records().recNo();
    records().setSort(sort);
    // The record number, not the record, is restored: after the sort the current row may be
    // another record.
    records().setRecNo(number);
    gridModel()->reload();
    for (auto mark : selected)
        if (auto row = records().viewRowOf(mark))
            selectionModel()->select(gridModel()->index(static_cast<int>(*row), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    syncCurrentRow();
}

void TDBGridEh::titleClicked(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    TColumnEh& column = *Column(index);
    if (column.IsCheckColumn()) {
        // The first click on the check column's title checks every record, the next unchecks them;
        // checkAll_ flips even when the record set is closed.
        const bool check = !checkAll_;
        checkAll_ = !checkAll_;
        if (!records().isOpen()) return;
        // _Refresh and the record number are put back after every record is set.
        const bool was = _Refresh();
        set_Refresh(false);
        const std::size_t number = records().recNo();
        for (std::size_t c = 0; c < Columns().size(); ++c) {
            const int field = gridModel()->fieldOf(static_cast<int>(c));
            if (Columns()[c]->ColumnType == ctSelected && field >= 0) setChecked(static_cast<std::size_t>(field), check);
        }
        records().setRecNo(number);
        set_Refresh(was);
        gridModel()->reload();
        syncCurrentRow();
        return;
    }
    const int field = gridModel()->fieldOf(index);
    if (field < 0 || orvex::isBinaryType(records().fields()[static_cast<std::size_t>(field)].type)) return;
    // Clicks cycle none, ascending, descending, none; marks on all other columns are cleared, so
    // one column sorts at a time.
    const TSortMarkerEh next = column.OrderFlag == smNoneEh ? smUpEh : column.OrderFlag == smUpEh ? smDownEh : smNoneEh;
    for (auto& c : Columns()) c->OrderFlag = c->SortMarker = smNoneEh;
    column.OrderFlag = column.SortMarker = next;
    emit gridModel()->headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
    // The marker changes even with no records, but then nothing is re-sorted and _OnSortChanged is
    // not raised.
    if (!records().isOpen() || records().recordCount() == 0) return;
    const std::string name = column.FieldName.toStdString();
    // Example: column Name ascending gives "Name ASC"; the cleared state gives an empty sort.
    resortKeeping(next == smUpEh ? name + " ASC" : next == smDownEh ? name + " DESC" : std::string());
    if (_OnSortChanged) _OnSortChanged(this, column.FieldName, next);
}

void TDBGridEh::ApplyColumnsSort() {
    std::string sort;
    for (const auto& c : Columns()) {
        // Every marked column joins in column order, skipping DataType 12 (held as long binary); A
        // up and B down give "A ASC ,B DESC ".
        if (c->OrderFlag == smNoneEh || c->DataType == 12) continue;
        if (!sort.empty()) sort += ",";
        sort += c->FieldName.toStdString() + " " + (c->OrderFlag == smUpEh ? "ASC " : "DESC ");
    }
    if (records().isOpen() && records().recordCount() > 0) resortKeeping(sort);
    emit gridModel()->headerDataChanged(Qt::Horizontal, 0, std::max(0, ColumnCount() - 1));
    // Raised even when nothing was re-sorted.
    raiseDataScroll();
}

void TDBGridEh::ClearSortMarks() {
    for (auto& c : Columns()) c->OrderFlag = c->SortMarker = smNoneEh;
    if (records().isOpen()) resortKeeping({});
    emit gridModel()->headerDataChanged(Qt::Horizontal, 0, std::max(0, ColumnCount() - 1));
}

// ---- Filter ----

void TDBGridEh::SetFilter(const QString& filter) {
    if (!records().isOpen()) return;
    records().setFilter(filter.toStdString());
    gridModel()->reload();
    syncCurrentRow();
    raiseDataScroll();
}

void TDBGridEh::SetFiltered(bool on) {
    if (!records().isOpen()) return;
    // The data-scroll event is raised only when the filter switch actually changed.
    const bool changed = on != records().filtered();
    records().setFiltered(on);
    gridModel()->reload();
    syncCurrentRow();
    if (changed) raiseDataScroll();
}

// ---- Position and selection ----

void TDBGridEh::gotoAndSelect(std::size_t number) {
    // A number the record set rejects changes nothing; numbers count from 1, so the selected view
    // row is number - 1.
    if (!records().isOpen() || !records().setRecNo(number)) return;
    leaveEmptyRow();
    clearSelection();
    syncCurrentRow();
    if (_Refresh() && gridModel()->columnCount() > 0)
        selectionModel()->select(gridModel()->index(static_cast<int>(number) - 1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    raiseDataScroll();
}

void TDBGridEh::set_row(int number) {
    if (number < 1) return;
    gotoAndSelect(static_cast<std::size_t>(number));
}

int TDBGridEh::SelectedCount() const {
    int count = 0;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        count += index.row() < static_cast<int>(records().recordCount());
    return count;
}

std::vector<orvex::RecordsetView::Bookmark> TDBGridEh::selectedBookmarks() const {
    // The selection list is ordered by bookmark, that is by the order the rows were added.
    std::vector<orvex::RecordsetView::Bookmark> marks;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (index.row() < static_cast<int>(records().recordCount()))
            marks.push_back(records().bookmarkAt(static_cast<std::size_t>(index.row())));
    // Sorted ascending, so SelectedBookmark(i) follows bookmark order, not the order of clicking;
    // an index outside the list gives 0.
    std::sort(marks.begin(), marks.end());
    return marks;
}

orvex::RecordsetView::Bookmark TDBGridEh::SelectedBookmark(int i) const {
    const auto marks = selectedBookmarks();
    return i >= 0 && i < static_cast<int>(marks.size()) ? marks[static_cast<std::size_t>(i)] : 0;
}

bool TDBGridEh::GotoBookmark(orvex::RecordsetView::Bookmark mark) {
    if (!records().gotoBookmark(mark)) return false;
    showMovedRecord();
    return true;
}

bool TDBGridEh::Locate(const QString& fieldName, const Variant& value) {
    if (!records().isOpen() || !records().locate(fieldName.toStdString(), value)) return false;
    showMovedRecord();
    return true;
}

void TDBGridEh::RunNavigateEntry(int index) {
    if (index < 0 || index >= events_.Count()) return;
    const TOVEvent& entry = events_[index];
    // Entries without a program name raise nothing.
    if (_OnNavigate && !entry.PgmName.isEmpty()) _OnNavigate(this, entry.PgmLabel, entry.PgmName, entry.PgmParam);
}

// Each source column is copied through Assign into a new column the grid owns.
void TDBGridEh::AssignColumns(const GridColumns& columns) {
    GridColumns& own = editColumns();
    own.clear();
    for (const auto& source : columns) {
        auto column = std::make_unique<TColumnEh>();
        column->Assign(*source);
        own.push_back(std::move(column));
    }
    gridModel()->columnsChanged();
    applyColumnsToView();
}

void TDBGridEh::UseOwnDataSet(const std::vector<FieldDef>& defs) {
    ownFieldDefs_ = defs;
    for (auto& def : ownFieldDefs_) def.nullable = true;  // imported rows may leave any field empty
    ResetDataSet();
}

void TDBGridEh::ResetDataSet() {
    // fieldDefs() gives the own definitions when set, else those built from the columns; the
    // current row returns to a record.
    records().reset(fieldDefs());
    leaveEmptyRow();
    gridModel()->columnsChanged();
    applyColumnsToView();
    syncCurrentRow();
}
