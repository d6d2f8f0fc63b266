#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QScopedValueRollback>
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
class TCustomDBGridEhPrivate;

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
    ~TCustomDBGridEh() override;

    GridModel* gridModel() const;
    const GridColumns& Columns() const;
    TColumnEh* Column(int i) const;
    int ColumnCount() const;

    bool _UseEmptyRow() const;
    void set_UseEmptyRow(bool on);
    // True when the empty row is current, or the grid is inactive or has no records.
    bool _RowIsEmpty() const;
    void set_RowIsEmpty(bool empty);
    bool _Refresh() const;
    void set_Refresh(bool on);
    bool _UseSumRow() const;
    virtual void set_UseSumRow(bool on);
    bool _UseMultiTitle() const;
    void set_UseMultiTitle(bool on);
    bool _Active() const;
    // Read-only grids (the default) take no typing; an editable one lets the operator change the
    // texts of its records' cells in place.
    bool _ReadOnly() const;
    void set_ReadOnly(bool on);

    // Display settings. Row colours take effect only on a grid showing records (a form's stored
    // colours arrive before the data and leave the built-in ones in place).
    QString _MoneyIndicate;
    TColor _SingleRowColor() const;
    void set_SingleRowColor(TColor color);
    TColor _DoubleRowColor() const;
    void set_DoubleRowColor(TColor color);
    TColor _GridLineColor() const;
    void set_GridLineColor(TColor color);
    TColor _HighlightColor() const;
    void set_HighlightColor(TColor color);
    bool _MultiColor() const;
    void set_MultiColor(bool on);
    TColor FooterColor = 0xC0DCC0;
    // A flat grid draws the lines of its titles and indicator column grey instead of black.
    bool Flat() const;
    void set_Flat(bool on);
    QColor FixedLineColor() const { return Flat() ? QColor(128, 128, 128) : QColor(0, 0, 0); }
    bool _DelMuVisible = false, _CopyMuVisible = false, _MoveUpMuVisible = false, _MoveDownMuVisible = false,
         _NavMuVisible = false;
    bool _OrderVisible() const { return _MoveUpMuVisible || _MoveDownMuVisible; }
    void set_OrderVisible(bool on) { _MoveUpMuVisible = _MoveDownMuVisible = on; }
    // Multi-selection of rows (off unless a window asks for it).
    void setMultiSelect(bool on);

    // The current row changed (a click, a key, a navigation call), heard by one handler that the
    // grid's owner gives; a later one replaces it.
    void set_OnDataScroll(TNotifyEvent handler);
    // While the returned guard lives, the grid raises no data-scroll event: a window running the
    // grid through rows of its own (a count, say) hears nothing of it.
    [[nodiscard]] QScopedValueRollback<bool> HoldDataScroll();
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
    int HighlightedColumn() const;
    void SetHighlightedColumn(int index);
    // Whether the row of the view is the empty row below the records.
    bool isEmptyRow(int row) const;
    // The empty row is current: no data cell shows the selection.
    bool emptyRowCurrent() const { return _UseEmptyRow() && _RowIsEmpty(); }
    // The row of the view the current-row mark stands on: the current record's, the empty row
    // (numbered after the records) while it is current, or -1 for none. The mark is drawn there,
    // and every change of it reaches the data-scroll handler.
    int MarkedRow() const;
    GridFooter* footer() const;
    // A press on the rows at the bottom edge: the empty row (when shown) or the sum row.
    virtual void bottomRowPressed(bool onEmptyRow, bool doubleClick);
    // Whether selected cells keep the highlight colour while the grid has no focus (report grids).
    virtual bool highlightsWithoutFocus() const { return false; }

protected:
    void raiseDataScroll();
    // The flag of the empty row as the current row; the mark may move with it.
    void setEmptyRowFlag(bool empty);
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

    // What subclasses reach of the grid's own state. The record set view is the model's: changes
    // made to its rows are announced with gridModel()->reload() or the model's signals.
    orvex::RecordsetView& records();
    const orvex::RecordsetView& records() const;
    // The columns to add, remove or reorder (a column's own settings change through Column());
    // gridModel()->columnsChanged() follows.
    GridColumns& editColumns();
    // The current row is a record again, not the empty row; the view follows at the next
    // syncCurrentRow() and nothing is raised.
    void leaveEmptyRow();
    // Sets the sum-row switch alone, as a stored layout does: the footer stays as it is.
    void setSumRowFlag(bool on);
    // While the returned guard lives, moves of the view's current row are the program's: the
    // record set does not follow them and _OnDataScroll is not raised.
    [[nodiscard]] QScopedValueRollback<bool> programMovesCurrentRow();

private:
    friend class GridCellDelegate;  // passes the shown text it already has from the model
    GridCellLook cellLook(int row, int column, int screenRow, const QString& shown) const;
    void placeEmptyRow();
    // What the mark stands on: nothing (-1), the empty row (0) or a record (1, with its bookmark).
    std::pair<int, orvex::RecordsetView::Bookmark> currentRowShown() const;
    void lookAtCurrentRow();
    // Draws the blank row of a grid without records; returns its height.
    int paintBlankRow(QPainter& painter);
    bool colorsWritable() const;

    const std::unique_ptr<TCustomDBGridEhPrivate> d_;
};
