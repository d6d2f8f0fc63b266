/*
 * Draws the grid's title row and its indicator column. A title caption is split on '|' into
 * levels, and levels() takes the deepest split across all columns; the header's height scales with
 * it. paintSection draws one slice per section of every upper-level cell it shares with its
 * neighbours. The base paintEvent paints the sections first, and then the fixed lines are drawn
 * over them. The indicator view caches its size hint per font and adds the current-row mark to the
 * marked record's row.
 */
#include "client/grid/grid_header.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionHeader>

#include "client/grid/custom_dbgrideh.h"

namespace {

// "A|B|C" gives three levels; a caption without '|' gives one.
QStringList captionLevels(const QString& caption) { return caption.split(QLatin1Char('|')); }

// The indicator column's fixed lines: below each row's cell and along the edge towards the data.
void drawIndicatorLines(QHeaderView& view, const QColor& colour) {
    QPainter painter(view.viewport());
    painter.setPen(colour);
    const QRect area = view.viewport()->rect();
    for (int visual = 0; visual < view.count(); ++visual) {
        const int logical = view.logicalIndex(visual);
        if (view.isSectionHidden(logical)) continue;
        // This is the last pixel row of the section. Sections above the view are skipped, and the
        // loop stops at the first one past the bottom, because visual order keeps positions
        // increasing.
        const int end = view.sectionViewportPosition(logical) + view.sectionSize(logical) - 1;
        if (end < 0) continue;
        if (end > area.bottom()) break;
        painter.drawLine(area.left(), end, area.right(), end);
    }
    painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
}

}  // namespace

GridHeaderView::GridHeaderView(TCustomDBGridEh* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

int GridHeaderView::levels() const {
    if (!grid_->_UseMultiTitle()) return 1;
    int most = 1;
    for (int i = 0; i < grid_->ColumnCount(); ++i)
        most = std::max(most, static_cast<int>(captionLevels(grid_->Column(i)->TitleCaption).size()));
    return most;
}

QSize GridHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Each level is at least the font height plus 8, and stacked levels overlap by 2 pixels: a
    // font 16 tall over 3 levels gives 24*3-2*2=68.
    size.setHeight(std::max(size.height(), fontMetrics().height() + 8) * levels() - (levels() - 1) * 2);
    return size;
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const {
    // Sections past the grid's columns are left blank.
    if (section < 0 || section >= grid_->ColumnCount()) return;
    const TColumnEh& column = *grid_->Column(section);
    const int levelCount = levels();
    // Without multi-level titles only the last part shows: "A|B" is drawn as "B".
    const QStringList parts = grid_->_UseMultiTitle() ? captionLevels(column.TitleCaption) : QStringList{column.TitleCaption.section(QLatin1Char('|'), -1)};
    // Integer division; the own level's rectangle absorbs the remainder.
    const int levelHeight = rect.height() / levelCount;

    QStyleOptionHeader option;
    initStyleOption(&option);
    option.textAlignment = Qt::AlignCenter;
    option.iconAlignment = Qt::AlignVCenter;
    option.position = QStyleOptionHeader::Middle;
    option.orientation = Qt::Horizontal;
    // Upper levels: the cell spans the neighbours whose caption starts with the same levels.
    for (int level = 0; level + 1 < parts.size(); ++level) {
        // For "A|B|C" at level 0 the prefix is "A|". The trailing '|' keeps "AB|C" from matching,
        // while "A|D" does match.
        const QString prefix = QStringList(parts.mid(0, level + 1)).join(QLatin1Char('|')) + QLatin1Char('|');
        int first = visualIndex(section), last = first;
        auto shares = [&](int visual) {
            const int logical = logicalIndex(visual);
            return logical >= 0 && !isSectionHidden(logical) && grid_->Column(logical)->TitleCaption.startsWith(prefix);
        };
        while (first > 0 && shares(first - 1)) --first;
        while (last + 1 < count() && shares(last + 1)) ++last;
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        option.rect = QRect(left, rect.top() + level * levelHeight, right - left, levelHeight);
        option.text = parts[level];
        option.sortIndicator = QStyleOptionHeader::None;
        painter->save();
        // Each section draws the whole spanned cell but clips it to itself, so together the
        // sections show one cell with its text centred over the span.
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
    }
    // The column's own level takes the rest of the height.
    const int top = rect.top() + (static_cast<int>(parts.size()) - 1) * levelHeight;
    option.rect = QRect(rect.left(), top, rect.width(), rect.bottom() - top + 1);
    option.text = parts.last();
    option.section = section;
    option.sortIndicator = column.SortMarker == smUpEh     ? QStyleOptionHeader::SortUp
                           : column.SortMarker == smDownEh ? QStyleOptionHeader::SortDown
                                                           : QStyleOptionHeader::None;
    // The highlighted column's own level is drawn pressed.
    if (grid_->HighlightedColumn() == section) option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void GridHeaderView::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    // The fixed lines follow the title cells: a line between two columns starts below the upper
    // levels they share, and every upper-level cell has its line below it.
    QPainter painter(viewport());
    painter.setPen(grid_->FixedLineColor());
    const int bottom = viewport()->height() - 1;
    const int levelHeight = viewport()->height() / levels();
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (logical >= grid_->ColumnCount() || isSectionHidden(logical)) continue;
        const int start = sectionViewportPosition(logical), end = start + sectionSize(logical) - 1;
        const QString caption = grid_->Column(logical)->TitleCaption;
        const QStringList parts = grid_->_UseMultiTitle() ? captionLevels(caption) : QStringList{caption};
        int next = visual + 1;
        while (next < count() && isSectionHidden(logicalIndex(next))) ++next;
        const QString nextCaption = next < count() && logicalIndex(next) < grid_->ColumnCount()
                                        ? grid_->Column(logicalIndex(next))->TitleCaption : QString();
        // This counts the upper levels this column shares with the next one; "A|B" beside "A|C"
        // shares 1, so their line starts one level down.
        int shared = 0;
        while (shared + 1 < parts.size() &&
               nextCaption.startsWith(QStringList(parts.mid(0, shared + 1)).join(QLatin1Char('|')) + QLatin1Char('|')))
            ++shared;
        painter.drawLine(end, shared * levelHeight, end, bottom);
        // This draws a line under each upper-level slice of this column.
        for (int level = 0; level + 1 < parts.size(); ++level)
            painter.drawLine(start, (level + 1) * levelHeight - 1, end, (level + 1) * levelHeight - 1);
    }
    painter.drawLine(0, bottom, viewport()->width(), bottom);
}

GridIndicatorView::GridIndicatorView(TCustomDBGridEh* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {}

QSize GridIndicatorView::sizeHint() const {
    // A cached hint is reused only when it is non-empty and was measured with the current font.
    if (sizeHint_.isValid() && !sizeHint_.isEmpty() && sizeHintFont_ == font()) return sizeHint_;
    // Before any row is shown Qt measures nothing (an empty size), which is not kept.
    sizeHint_ = QHeaderView::sizeHint();
    sizeHintFont_ = font();
    return sizeHint_;
}

void GridIndicatorView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // The empty row's section gets no mark, because the footer draws it there.
    if (grid_->MarkedRow() != logicalIndex || grid_->isEmptyRow(logicalIndex)) return;
    drawCurrentRowMark(*painter, rect, palette().color(QPalette::WindowText));
}

void GridIndicatorView::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    drawIndicatorLines(*this, grid_->FixedLineColor());
}

void drawCurrentRowMark(QPainter& painter, const QRect& cell, const QColor& colour) {
    const QPoint c = cell.center();
    painter.save();
    painter.setClipRect(cell);  // the style may leave a narrower clip behind
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A right-pointing triangle 4 wide and 8 tall around the cell's centre.
    const QPoint points[] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
    painter.drawPolygon(points, 3);
    painter.restore();
}
