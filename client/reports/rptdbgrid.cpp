/*
 * Adds row capture and its own colours to the data grid: a left-button release on a data cell
 * moves data set 1 to that row, CaptureRowValues copies the row into parms_ and raises
 * _OnRowClick, and then OnCellClick follows. The colour setters return at once on an unchanged
 * value; otherwise they store it and push it into the base grid or the palette.
 */
#include "client/reports/rptdbgrid.h"

#include <QMouseEvent>
#include <QPalette>

// Pushes the default green line colour and the selection colours into the base grid directly,
// because the setters would skip these values as equal to the stored ones.
TRptCustomDBGrid::TRptCustomDBGrid(QWidget* parent) : TCustomDBGridEh(parent) {
    FooterColor = clWindow;
    set_GridLineColor(lineColor_);
    applySelectionColours();
}

void TRptCustomDBGrid::SetDataSource2(orvex::RecordsetView* view) { dataSet2_ = view; }

void TRptCustomDBGrid::CaptureRowValues(TRptColumn* column, TRptParms& list) {
    if (records().isOpen() && dataSet2_ && dataSet2_->isOpen()) {
        // An empty set returns before _OnRowClick, so no event is raised; with set 2 unbound or
        // closed, the event still fires with the bag left as it was.
        if (records().recordCount() == 0 || dataSet2_->recordCount() == 0) return;
        list.Clear();
        dataSet2_->gotoBookmark(records().bookmark());
        const auto& names = records().fields();
        // Fields are paired by position: with 5 fields in set 1 and 3 in set 2, only the first 3
        // names get values.
        const std::size_t count = std::min(names.size(), dataSet2_->fields().size());
        for (std::size_t i = 0; i < count; ++i) list.SetValue(QString::fromStdString(names[i].name), dataSet2_->value(i));
    }
    if (_OnRowClick) _OnRowClick(column, list);
}

void TRptCustomDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    TCustomDBGridEh::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || isEmptyRow(index.row())) return;
    // Clicks on the titles and the indicator column land on the headers, not here.
    TRptColumn* column = index.column() < ColumnCount() ? Column(index.column()) : nullptr;
    // Qt rows count from 0 and record numbers from 1, so row 0 selects record 1.
    records().setRecNo(static_cast<std::size_t>(index.row()) + 1);
    CaptureRowValues(column, parms_);
    if (OnCellClick) OnCellClick(this);
}

void TRptCustomDBGrid::paintEvent(QPaintEvent* event) {
    if (color_ == 0xC0C0C0 && lineColor_ != 0x808080) setLineColor(0x808080);
    TCustomDBGridEh::paintEvent(event);
}

void TRptCustomDBGrid::setLineColor(TColor color) {
    if (color == lineColor_) return;
    lineColor_ = color;
    set_GridLineColor(color);
}

void TRptCustomDBGrid::setSelectedColor(TColor color) {
    if (color == selectedColor_) return;
    selectedColor_ = color;
    applySelectionColours();
}

void TRptCustomDBGrid::setSelectedFontColor(TColor color) {
    if (color == selectedFontColor_) return;
    selectedFontColor_ = color;
    applySelectionColours();
}

void TRptCustomDBGrid::setColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(color));
    setPalette(p);
    viewport()->update();
}

void TRptCustomDBGrid::setDefaultColumnState(bool on) {
    defaultColumnState_ = on;
    viewport()->update();
}

void TRptCustomDBGrid::setVrkStyle(bool on) {
    vrkStyle_ = on;
    viewport()->update();
}

// Both the Active and Inactive groups get the colours, so selected cells look the same whether or
// not the grid has focus.
void TRptCustomDBGrid::applySelectionColours() {
    set_HighlightColor(selectedColor_);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, toQColor(selectedColor_));
        p.setColor(group, QPalette::HighlightedText, toQColor(selectedFontColor_));
    }
    setPalette(p);
    viewport()->update();
}
