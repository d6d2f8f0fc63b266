#pragma once

#include <QFont>
#include <QHeaderView>
#include <QSize>

class TCustomDBGridEh;

// The grid's title row: a caption "A|B|C" stands on three levels, and neighbouring columns that
// share the upper levels share one cell there; each column's sort marker shows on its own level.
// Owned by its grid; main thread only.
class GridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeaderView(TCustomDBGridEh* grid);

    // The number of title levels the columns need (1 without multi-level titles).
    int levels() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TCustomDBGridEh* grid_;
};

// The grid's indicator column: the current-row mark on the current record's row, and on no row
// while the empty row is current (the bottom rows draw its mark then). Owned by its grid.
class GridIndicatorView : public QHeaderView {
    Q_OBJECT
public:
    explicit GridIndicatorView(TCustomDBGridEh* grid);

    // The rows' titles are all empty, so the column's width never depends on the rows: it is
    // measured once per font, not over a few hundred rows after every reset of the model.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TCustomDBGridEh* grid_;
    mutable QSize sizeHint_;
    mutable QFont sizeHintFont_;
};

// Draws the current-row mark centred in a cell of the indicator column.
void drawCurrentRowMark(QPainter& painter, const QRect& cell, const QColor& colour);
