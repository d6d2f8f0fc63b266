#pragma once

#include <functional>

#include <QString>
#include <QTableView>

#include <vector>

#include <QColor>
#include <QFont>

#include "client/controls/controls_common.h"
#include "client/grid/grid_model.h"
#include "client/grid/layout_reader.h"
#include "platform/recordset_view.h"

using TNotifyEvent = std::function<void(QObject* sender)>;
class QPainter;
class QRect;

// A window's last word on a data cell's look (column index, the cell's font, text colour and
// background), and on a sum-row cell's text.
using TGetCellParamsEvent =
    std::function<void(QObject* sender, int column, QFont& font, QColor& foreground, QColor& background)>;
using TGetFooterParamsEvent = std::function<void(QObject* sender, int column, QString& text)>;
// A window's own drawing over a cell the grid has just drawn: the painter, the cell's rectangle
// and which cell. A data cell is named by its column's field (OnDrawDataCell) or by the column
// index (OnDrawColumnCell), with whether the cell shows the selection.
using TDrawDataCellEvent =
    std::function<void(QObject* sender, QPainter& painter, const QRect& rect, const QString& fieldName, bool selected)>;
using TDrawColumnCellEvent =
    std::function<void(QObject* sender, QPainter& painter, const QRect& rect, int column, bool selected)>;
using TDrawFooterCellEvent = std::function<void(QObject* sender, QPainter& painter, const QRect& rect, int column)>;

// The base of the data grid: a table view over its own record set view and columns, with the
// empty row below the data, the current row kept in step with the record set, the row and line
// colours and the row-menu switches. Drawing details, the sum row and the menus build on the hooks
// here (cellText(), titleClicked(), columnMoved()). Main thread only; owned by its parent widget.
class GridFooter;
class GridHeaderView;

// What one data cell shows: its text and colours after rounding, money marks, row colours, the
// highlighted column and the converters.
struct GridCellLook {
    QString text;
    QColor background;
    QColor foreground;  // invalid: the palette's text colour
    QFont font;
    bool emptyRow = false;
};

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
    virtual void set_UseSumRow(bool on);
    bool _UseMultiTitle() const { return useMultiTitle_; }
    void set_UseMultiTitle(bool on);
    bool _Active() const { return records_.isOpen(); }
    // Read-only grids (the default) take no typing; an editable one lets the operator change the
    // texts of its records' cells in place.
    bool _ReadOnly() const { return !model_->editable(); }
    void set_ReadOnly(bool on);

    // Display settings. Row colours take effect only on a grid showing records (a form's stored
    // colours arrive before the data and leave the built-in ones in place).
    QString _MoneyIndicate;
    TColor _SingleRowColor() const { return singleRowColor_; }
    void set_SingleRowColor(TColor color);
    TColor _DoubleRowColor() const { return doubleRowColor_; }
    void set_DoubleRowColor(TColor color);
    TColor _GridLineColor() const { return gridLineColor_; }
    void set_GridLineColor(TColor color);
    TColor _HighlightColor() const { return highlightColor_; }
    void set_HighlightColor(TColor color);
    bool _MultiColor() const { return multiColor_; }
    void set_MultiColor(bool on);
    TColor FooterColor = 0xC0DCC0;
    // A flat grid draws the lines of its titles and indicator column grey instead of black.
    bool Flat() const { return flat_; }
    void set_Flat(bool on);
    QColor FixedLineColor() const { return flat_ ? QColor(128, 128, 128) : QColor(0, 0, 0); }
    bool _DelMuVisible = false, _CopyMuVisible = false, _MoveUpMuVisible = false, _MoveDownMuVisible = false,
         _NavMuVisible = false;
    bool _OrderVisible() const { return _MoveUpMuVisible || _MoveDownMuVisible; }
    void set_OrderVisible(bool on) { _MoveUpMuVisible = _MoveDownMuVisible = on; }
    // Multi-selection of rows (off unless a window asks for it).
    void setMultiSelect(bool on);

    TNotifyEvent _OnDataScroll;
    TGetCellParamsEvent OnGetCellParams;
    TGetFooterParamsEvent OnGetFooterParams;  // raised only while _Refresh is on
    // Raised after each data cell of a record is drawn (not the empty row), data cell first.
    TDrawDataCellEvent OnDrawDataCell;
    TDrawColumnCellEvent OnDrawColumnCell;
    // Raised after each sum-row cell is drawn, values or not.
    TDrawFooterCellEvent OnDrawFooterCell;
    void raiseDrawDataCell(QPainter& painter, const QRect& rect, int column, bool selected);

    // Rows the grid shows at once: the smaller of the rows that fit the viewport and the records.
    int DataLinkRecordCount() const;

    // The text a cell's value shows before rounding and converters (the model's ValueTextRole).
    QString cellText(int row, int column) const;
    // What a data cell shows: the model's text, text colour and highlighted column, with the row
    // colours by `screenRow` (counted from the first visible row) and the window's OnGetCellParams.
    GridCellLook cellLook(int row, int column, int screenRow) const;
    // The text a number column shows for a value text: rounded at the displayed precision, money
    // grouped with _MoneyIndicate.
    QString numberDisplay(const TColumnEh& column, const QString& text) const;
    // The sum row's text of a column (empty while _Refresh is off).
    QString FooterText(int column) const;
    // The highlighted column (-1 for none): its cells and filler show _HighlightColor.
    int HighlightedColumn() const { return highlighted_; }
    void SetHighlightedColumn(int index);
    // Whether the row of the view is the empty row below the records.
    bool isEmptyRow(int row) const { return _UseEmptyRow() && row == static_cast<int>(records_.recordCount()); }
    // The empty row is current: no data cell shows the selection.
    bool emptyRowCurrent() const { return _UseEmptyRow() && _RowIsEmpty(); }
    GridFooter* footer() const { return footer_; }
    // A press on the rows at the bottom edge: the empty row (when shown) or the sum row.
    virtual void bottomRowPressed(bool onEmptyRow, bool doubleClick);
    // Whether selected cells keep the highlight colour while the grid has no focus (report grids).
    virtual bool highlightsWithoutFocus() const { return false; }

protected:
    void raiseDataScroll();
    // Moves the view's current row to the record set's current record (or the empty row).
    void syncCurrentRow();
    // Title clicked / column dragged by the operator; the subclass gives them meaning.
    virtual void titleClicked(int column) { Q_UNUSED(column); }
    virtual void columnMoved(int from, int to) { Q_UNUSED(from); Q_UNUSED(to); }
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void repaintAll();

    GridColumns columns_;
    GridModel* model_;
    orvex::RecordsetView& records_;  // the model's
    bool rowIsEmpty_ = false;
    bool refresh_ = true;
    bool useSumRow_ = false;
    bool useMultiTitle_ = false;
    bool syncing_ = false;  // while the program moves the current row

private:
    friend class GridCellDelegate;  // passes the shown text it already has from the model
    GridCellLook cellLook(int row, int column, int screenRow, const QString& shown) const;
    void placeEmptyRow();
    // Draws the blank row of a grid without records; returns its height.
    int paintBlankRow(QPainter& painter);
    bool colorsWritable() const { return records_.isOpen() && records_.recordCount() > 0; }

    TColor singleRowColor_ = 0xEBF2EB, doubleRowColor_ = clWindow, gridLineColor_ = 0xC0C0C0,
           highlightColor_ = 0x808080;
    bool multiColor_ = true;
    bool flat_ = false;
    int highlighted_ = -1;
    GridHeaderView* header_;
    GridFooter* footer_;
    bool placingFooter_ = false;
    int hiddenEmptyRow_ = -1;  // the model's empty row, drawn at the bottom edge instead
};
