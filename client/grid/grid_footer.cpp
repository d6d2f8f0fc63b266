/*
 * Paints the grid's bottom strip and passes clicks on it back to the grid. The strip holds an
 * optional empty row on top, one body row tall, and the sum row below it. The footer keeps no
 * state of its own beyond the grid pointer: each repaint reads the flags, colours, texts and
 * column geometry from the grid and its headers. Cells are placed from the horizontal header's
 * viewport positions, shifted past the indicator column, so they follow the columns as they scroll
 * and resize.
 */
#include "client/grid/grid_footer.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "client/grid/custom_dbgrideh.h"
#include "client/grid/grid_header.h"

GridFooter::GridFooter(TCustomDBGridEh* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("sum_row"));
}

// The footer rows take the body rows' height, which is the vertical header's default section size.
int GridFooter::rowHeight() const { return grid_->verticalHeader()->defaultSectionSize(); }

// With a row height of 24 and the empty row shown, the sum row starts at y=24.
int GridFooter::sumRowTop() const { return grid_->_UseEmptyRow() ? rowHeight() : 0; }

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The indicator column's width, or 0 when it is hidden, is where the data columns begin.
    const int left = grid_->verticalHeader()->isHidden() ? 0 : grid_->verticalHeader()->width();
    QHeaderView* header = grid_->horizontalHeader();
    const QColor lines = toQColor(grid_->_GridLineColor());
    const int sumTop = sumRowTop();
    if (grid_->_UseEmptyRow()) {
        const bool current = grid_->isEmptyRow(grid_->MarkedRow());
        // The whole band, indicator part included, gets the button colour; when the row is
        // current, the highlight then covers only the data part.
        painter.fillRect(QRect(0, 0, width(), sumTop), palette().color(QPalette::Button));
        if (current) {
            painter.fillRect(QRect(left, 0, width() - left, sumTop), toQColor(grid_->_HighlightColor()));
            // The current-row mark stands on the empty row alone.
            drawCurrentRowMark(painter, QRect(0, 0, left, sumTop), palette().color(QPalette::WindowText));
        }
    }
    if (grid_->_UseSumRow()) painter.fillRect(QRect(0, sumTop, width(), height() - sumTop), toQColor(grid_->FooterColor));
    painter.setPen(lines);
    painter.drawLine(0, 0, width(), 0);
    if (grid_->_UseEmptyRow() && grid_->_UseSumRow()) painter.drawLine(0, sumTop, width(), sumTop);
    painter.setClipRect(QRect(left, 0, width() - left, height()));
    for (int column = 0; column < grid_->ColumnCount(); ++column) {
        if (header->isSectionHidden(column)) continue;
        // Header positions are relative to its viewport, which starts after the indicator column:
        // left 20 and position 100 put the cell at x=120.
        const int x = left + header->sectionViewportPosition(column);
        // Starting one pixel below sumTop keeps the separating line clear of the cell.
        const QRect cell(x, sumTop + 1, header->sectionSize(column), height() - sumTop - 1);
        if (cell.right() < left || cell.left() > width()) continue;
        painter.setPen(lines);
        // The column's right line runs through both footer rows.
        painter.drawLine(cell.right(), 0, cell.right(), height());
        if (!grid_->_UseSumRow()) continue;
        const QString text = grid_->FooterText(column);
        if (!text.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            // A sum wider than its column is cut with a mark, as the cells cut their texts: cut
            // silently at its first digits, it would read as another amount.
            const QRect room = cell.adjusted(2, 0, -3, 0);
            const QString shown = fontMetrics().elidedText(text, grid_->textElideMode(), room.width());
            painter.drawText(room, static_cast<int>(cellAlignment(grid_->Column(column)->Alignment)), shown);
        }
        if (grid_->OnDrawFooterCell) {
            // Saving and restoring keeps the handler's pen or clip changes out of the next
            // columns.
            painter.save();
            grid_->OnDrawFooterCell(grid_, painter, cell, column);
            painter.restore();
        }
    }
}

void GridFooter::mousePressEvent(QMouseEvent* event) {
    grid_->setFocus(Qt::MouseFocusReason);
    // A press above sumRowTop hits the empty row; without an empty row every press counts as the
    // sum row.
    grid_->bottomRowPressed(grid_->_UseEmptyRow() && event->position().y() < sumRowTop(), false);
    event->accept();  // a right click still reaches the grid's popup menu as a context-menu event
}

void GridFooter::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is hit-tested the same way and passes true as the second argument.
    grid_->bottomRowPressed(grid_->_UseEmptyRow() && event->position().y() < sumRowTop(), true);
}
