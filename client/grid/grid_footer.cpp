#include "client/grid/grid_footer.h"

#include <QHeaderView>
#include <QPainter>

#include "client/grid/custom_dbgrideh.h"

GridFooter::GridFooter(TCustomDBGridEh* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("sum_row"));
}

int GridFooter::rowHeight() const { return grid_->verticalHeader()->defaultSectionSize(); }

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor fill = toQColor(grid_->FooterColor);
    painter.fillRect(rect(), fill);
    const int left = grid_->verticalHeader()->isHidden() ? 0 : grid_->verticalHeader()->width();
    QHeaderView* header = grid_->horizontalHeader();
    painter.setPen(toQColor(grid_->_GridLineColor()));
    painter.drawLine(0, 0, width(), 0);
    painter.setClipRect(QRect(left, 0, width() - left, height()));
    for (int column = 0; column < grid_->ColumnCount(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QRect cell(left + header->sectionViewportPosition(column), 1, header->sectionSize(column), height() - 1);
        if (cell.right() < left || cell.left() > width()) continue;
        painter.setPen(toQColor(grid_->_GridLineColor()));
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        const QString text = grid_->FooterText(column);
        if (text.isEmpty()) continue;
        const TAlignment alignment = grid_->Column(column)->Alignment;
        const Qt::Alignment flags = Qt::AlignVCenter | (alignment == taRightJustify ? Qt::AlignRight
                                                        : alignment == taCenter     ? Qt::AlignHCenter
                                                                                    : Qt::AlignLeft);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(cell.adjusted(2, 0, -3, 0), static_cast<int>(flags), text);
    }
}
