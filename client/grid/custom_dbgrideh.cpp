#include "client/grid/custom_dbgrideh.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

TCustomDBGridEh::TCustomDBGridEh(QWidget* parent)
    : QTableView(parent), model_(new GridModel(records_, columns_, this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);  // row select, always shown
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // read-only
    setWordWrap(false);
    // Fixed row heights: the view then never asks rows outside the viewport for their size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { titleClicked(logical); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { columnMoved(from, to); });
}

void TCustomDBGridEh::set_UseEmptyRow(bool on) {
    model_->setEmptyRow(on);
    syncCurrentRow();
}

bool TCustomDBGridEh::_RowIsEmpty() const {
    return !records_.isOpen() || records_.recordCount() == 0 || rowIsEmpty_;
}

void TCustomDBGridEh::set_RowIsEmpty(bool empty) {
    rowIsEmpty_ = empty;
    if (!records_.isOpen()) return;
    syncCurrentRow();
    raiseDataScroll();
}

void TCustomDBGridEh::set_Refresh(bool on) {
    const bool was = refresh_;
    refresh_ = on;
    if (!records_.isOpen()) return;
    setUpdatesEnabled(on);
    if (on && !was) {
        // The rows changed while frozen; show them again with the current row selected.
        model_->reload();
        syncCurrentRow();
        if (records_.recordCount() > 0 && !rowIsEmpty_ && model_->columnCount() > 0)
            selectionModel()->select(model_->index(static_cast<int>(records_.recNo()) - 1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TCustomDBGridEh::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QString TCustomDBGridEh::cellText(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

void TCustomDBGridEh::raiseDataScroll() {
    if (_OnDataScroll) _OnDataScroll(this);
}

void TCustomDBGridEh::syncCurrentRow() {
    if (!refresh_) return;
    ++syncing_;
    const int column = std::max(0, currentIndex().column());
    int row = -1;
    if (_UseEmptyRow() && (rowIsEmpty_ || records_.recordCount() == 0)) row = static_cast<int>(records_.recordCount());
    else if (records_.recordCount() > 0) row = static_cast<int>(records_.recNo()) - 1;
    if (row >= 0 && model_->columnCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
    --syncing_;
}

void TCustomDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || current.row() == previous.row()) return;
    // The operator moved: onto a data row, or onto the empty row below them.
    if (current.row() < static_cast<int>(records_.recordCount())) {
        records_.setRecNo(static_cast<std::size_t>(current.row()) + 1);
        rowIsEmpty_ = false;
    } else {
        rowIsEmpty_ = true;
    }
    raiseDataScroll();
}

void TCustomDBGridEh::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

int TCustomDBGridEh::DataLinkRecordCount() const {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int fitting = std::max(1, viewport()->height() / rowHeight);
    return std::min(fitting, static_cast<int>(records_.recordCount()));
}
