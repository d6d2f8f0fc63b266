#pragma once

#include <functional>

#include "client/grid/custom_dbgrideh.h"
#include "client/reports/rptparms.h"

// The report grid: the data grid's base (its model over the grid's own record set view, the
// columns, titles and footer) with a second data link, the capture of a clicked row's values into
// a TRptParms bag followed by _OnRowClick, and its own colours for lines and selected cells. Data
// set 1 is the grid's own view; data set 2 is a view the owner keeps alive while it is linked.
// Main thread only; owned by its parent widget.
using TRptColumn = TColumnEh;
using TGetRowValueEvent = std::function<void(TRptColumn* column, const TRptParms& list)>;

class TRptCustomDBGrid : public TCustomDBGridEh {
    Q_OBJECT
public:
    explicit TRptCustomDBGrid(QWidget* parent = nullptr);

    orvex::RecordsetView& DataSet1() { return records(); }
    // Binds the second data link; nothing happens when it is already bound to that view.
    void SetDataSource2(orvex::RecordsetView* view);
    orvex::RecordsetView* DataSource2() const { return dataSet2_; }
    // The bag handed to _OnRowClick; it lives as long as the grid.
    const TRptParms& Parms() const { return parms_; }

    // Captures the current row: names from data set 1's fields, values from data set 2's fields at
    // the same positions, data set 2 moved to data set 1's bookmark; then raises _OnRowClick.
    virtual void CaptureRowValues(TRptColumn* column, TRptParms& list);

    TColor lineColor() const { return lineColor_; }
    void setLineColor(TColor color);
    TColor SelectedColor() const { return selectedColor_; }
    void setSelectedColor(TColor color);
    TColor SelectedFontColor() const { return selectedFontColor_; }
    void setSelectedFontColor(TColor color);
    bool DefaultColumnState() const { return defaultColumnState_; }
    void setDefaultColumnState(bool on);
    bool VrkStyle() const { return vrkStyle_; }
    void setVrkStyle(bool on);
    // The grid's background colour; silver makes the lines grey at the next paint.
    TColor Color() const { return color_; }
    void setColor(TColor color);

    TGetRowValueEvent _OnRowClick;
    TNotifyEvent OnCellClick;
    bool highlightsWithoutFocus() const override { return true; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applySelectionColours();

    orvex::RecordsetView* dataSet2_ = nullptr;
    TRptParms parms_;
    TColor lineColor_ = 0x008000;
    TColor selectedColor_ = clHighlight;
    TColor selectedFontColor_ = clWhite;
    TColor color_ = clWindow;
    bool defaultColumnState_ = false;
    bool vrkStyle_ = false;
};

// The published report grid.
class TRptDBGrid : public TRptCustomDBGrid {
    Q_OBJECT
public:
    explicit TRptDBGrid(QWidget* parent = nullptr) : TRptCustomDBGrid(parent) {}
};
