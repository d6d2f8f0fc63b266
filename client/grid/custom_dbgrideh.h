#pragma once

#include <functional>

#include <QString>
#include <QTableView>

#include "client/controls/controls_common.h"
#include "client/grid/grid_model.h"
#include "client/grid/layout_reader.h"
#include "platform/recordset_view.h"

using TNotifyEvent = std::function<void(QObject* sender)>;

// The base of the data grid: a table view over its own record set view and columns, with the
// empty row below the data, the current row kept in step with the record set, the row and line
// colours and the row-menu switches. Drawing details, the sum row and the menus build on the hooks
// here (cellText(), titleClicked(), columnMoved()). Main thread only; owned by its parent widget.
class TCustomDBGridEh : public QTableView {
    Q_OBJECT
public:
    explicit TCustomDBGridEh(QWidget* parent = nullptr);

    GridModel* gridModel() const { return model_; }
    const GridColumns& Columns() const { return columns_; }
    TColumnEh* Column(int i) const { return columns_.at(static_cast<std::size_t>(i)).get(); }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    bool _UseEmptyRow() const { return model_->emptyRow(); }
    void set_UseEmptyRow(bool on);
    // True when the empty row is current, or the grid is inactive or has no records.
    bool _RowIsEmpty() const;
    void set_RowIsEmpty(bool empty);
    bool _Refresh() const { return refresh_; }
    void set_Refresh(bool on);
    bool _UseSumRow() const { return useSumRow_; }
    virtual void set_UseSumRow(bool on) { useSumRow_ = on; }
    bool _UseMultiTitle() const { return useMultiTitle_; }
    void set_UseMultiTitle(bool on) { useMultiTitle_ = on; }
    bool _Active() const { return records_.isOpen(); }

    // Display settings kept for drawing and menus.
    QString _MoneyIndicate;
    TColor _SingleRowColor = clWindow, _DoubleRowColor = 15780518, _GridLineColor = 12632256,
           _HighlightColor = clHighlight;
    bool _MultiColor = false;
    bool _DelMuVisible = false, _CopyMuVisible = true, _MoveUpMuVisible = false, _MoveDownMuVisible = false,
         _NavMuVisible = false;
    bool _OrderVisible() const { return _MoveUpMuVisible || _MoveDownMuVisible; }
    void set_OrderVisible(bool on) { _MoveUpMuVisible = _MoveDownMuVisible = on; }
    // Multi-selection of rows (off unless a window asks for it).
    void setMultiSelect(bool on);

    TNotifyEvent _OnDataScroll;

    // Rows the grid shows at once: the smaller of the rows that fit the viewport and the records.
    int DataLinkRecordCount() const;

    // The text a cell shows; the drawing may convert it further.
    virtual QString cellText(int row, int column) const;

protected:
    void raiseDataScroll();
    // Moves the view's current row to the record set's current record (or the empty row).
    void syncCurrentRow();
    // Title clicked / column dragged by the operator; the subclass gives them meaning.
    virtual void titleClicked(int column) { Q_UNUSED(column); }
    virtual void columnMoved(int from, int to) { Q_UNUSED(from); Q_UNUSED(to); }
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    orvex::RecordsetView records_;
    GridColumns columns_;
    GridModel* model_;
    bool rowIsEmpty_ = false;
    bool refresh_ = true;
    bool useSumRow_ = false;
    bool useMultiTitle_ = false;
    int syncing_ = 0;  // >0 while the program moves the current row
};
