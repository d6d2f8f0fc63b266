#include "client/grid/custom_dbgrideh.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>

#include "client/grid/grid_cell_delegate.h"
#include "client/grid/grid_footer.h"
#include "client/grid/grid_header.h"
#include "client/grid/number_text.h"

namespace {

// Lets the grid choose the colour of the lines between its data cells.
class GridLineStyle : public QProxyStyle {
public:
    explicit GridLineStyle(TCustomDBGridEh* grid) : grid_(grid) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_Table_GridLineColor && widget == grid_) {
            // On a silver grid, silver lines would vanish: they are drawn grey there.
            const QColor base = grid_->palette().color(QPalette::Base);
            return static_cast<int>((base == QColor(192, 192, 192) ? QColor(128, 128, 128)
                                                                     : toQColor(grid_->_GridLineColor())).rgba());
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    TCustomDBGridEh* grid_;
};

// Texts sort in the order the grid's users know from their dictionaries (pinyin for Chinese), not
// by code point. Each text is turned into its collation key once; ranks are then compared as
// numbers by the record set view.
std::vector<std::uint32_t> chineseTextRanks(const std::vector<std::string_view>& texts) {
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const std::string_view text : texts)
        keys.push_back(collator.sortKey(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    std::vector<std::uint32_t> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), std::uint32_t{0});
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> ranks(texts.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0) ++rank;
        ranks[byKey[i]] = rank;
    }
    return ranks;
}

}  // namespace

TCustomDBGridEh::TCustomDBGridEh(QWidget* parent)
    : QTableView(parent), model_(new GridModel(columns_, _MoneyIndicate, this)), records_(model_->records()), header_(new GridHeaderView(this)),
      footer_(new GridFooter(this)) {
    records_.setTextOrder(chineseTextRanks);
    setHorizontalHeader(header_);
    setVerticalHeader(new GridIndicatorView(this));
    setModel(model_);
    setItemDelegate(new GridCellDelegate(this));
    auto* lineStyle = new GridLineStyle(this);
    lineStyle->setParent(this);
    setStyle(lineStyle);
    footer_->hide();
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { placeEmptyRow(); });
    connect(model_, &QAbstractItemModel::dataChanged, footer_, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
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

void TCustomDBGridEh::set_ReadOnly(bool on) {
    model_->setEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void TCustomDBGridEh::set_UseEmptyRow(bool on) {
    model_->setEmptyRow(on);
    syncCurrentRow();
}

void TCustomDBGridEh::placeEmptyRow() {
    // The model keeps the empty row below the records so that it can be the current row; on
    // screen it stands at the bottom edge above the sum row, whatever the number of records.
    if (hiddenEmptyRow_ >= 0 && hiddenEmptyRow_ < model_->rowCount()) setRowHidden(hiddenEmptyRow_, false);
    hiddenEmptyRow_ = model_->emptyRow() ? static_cast<int>(records_.recordCount()) : -1;
    if (hiddenEmptyRow_ >= 0) setRowHidden(hiddenEmptyRow_, true);
    footer_->setVisible(useSumRow_ || model_->emptyRow());
    updateGeometries();
}

void TCustomDBGridEh::bottomRowPressed(bool onEmptyRow, bool doubleClick) {
    Q_UNUSED(doubleClick);
    rowIsEmpty_ = onEmptyRow;
    syncCurrentRow();
    if (onEmptyRow) raiseDataScroll();
    repaintAll();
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
    return model_->data(model_->index(row, column), GridModel::ValueTextRole).toString();
}

void TCustomDBGridEh::raiseDataScroll() {
    if (_OnDataScroll) _OnDataScroll(this);
}

void TCustomDBGridEh::syncCurrentRow() {
    if (!refresh_) return;
    const QScopedValueRollback syncing(syncing_, true);
    const int column = std::max(0, currentIndex().column());
    int row = -1;
    if (_UseEmptyRow() && (rowIsEmpty_ || records_.recordCount() == 0)) row = static_cast<int>(records_.recordCount());
    else if (records_.recordCount() > 0) row = static_cast<int>(records_.recNo()) - 1;
    if (row >= 0 && model_->columnCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
}

void TCustomDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();  // the current-row mark moves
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
    // Down from the last record enters the empty row at the bottom edge; Up leaves it for the
    // last record again.
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (plain && _UseEmptyRow() && records_.isOpen() && records_.recordCount() > 0 &&
        (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        if (event->key() == Qt::Key_Down && rowIsEmpty_) return event->accept();
        if (event->key() == Qt::Key_Down && records_.recNo() == records_.recordCount()) {
            set_RowIsEmpty(true);
            repaintAll();
            return event->accept();
        }
        if (event->key() == Qt::Key_Up && rowIsEmpty_) {
            records_.last();
            set_RowIsEmpty(false);
            selectionModel()->select(model_->index(static_cast<int>(records_.recNo()) - 1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            repaintAll();
            return event->accept();
        }
    }
    QTableView::keyPressEvent(event);
}

int TCustomDBGridEh::DataLinkRecordCount() const {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int fitting = std::max(1, viewport()->height() / rowHeight);
    return std::min(fitting, static_cast<int>(records_.recordCount()));
}

// ---- Drawing ----

void TCustomDBGridEh::repaintAll() {
    viewport()->update();
    header_->viewport()->update();
    verticalHeader()->viewport()->update();
    footer_->update();
}

void TCustomDBGridEh::set_SingleRowColor(TColor color) {
    if (!colorsWritable()) return;
    singleRowColor_ = color;
    repaintAll();
}

void TCustomDBGridEh::set_DoubleRowColor(TColor color) {
    if (!colorsWritable()) return;
    doubleRowColor_ = color;
    repaintAll();
}

void TCustomDBGridEh::set_GridLineColor(TColor color) {
    gridLineColor_ = color;
    repaintAll();
}

void TCustomDBGridEh::set_HighlightColor(TColor color) {
    highlightColor_ = color;
    if (highlighted_ >= 0 && highlighted_ < ColumnCount()) Column(highlighted_)->Color = color;
    model_->setHighlightedColumn(highlighted_, toQColor(color));
    repaintAll();
}

void TCustomDBGridEh::set_Flat(bool on) {
    flat_ = on;
    repaintAll();
}

void TCustomDBGridEh::set_MultiColor(bool on) {
    multiColor_ = on;
    singleRowColor_ = on ? 0xEBF2EB : clWindow;
    repaintAll();
}

void TCustomDBGridEh::set_UseSumRow(bool on) {
    useSumRow_ = on;
    footer_->setVisible(on || _UseEmptyRow());
    updateGeometries();
    repaintAll();
}

void TCustomDBGridEh::set_UseMultiTitle(bool on) {
    useMultiTitle_ = on;
    updateGeometries();
    repaintAll();
}

void TCustomDBGridEh::SetHighlightedColumn(int index) {
    const bool valid = index >= 0 && index < ColumnCount();
    if (valid && index == highlighted_) return;
    if (highlighted_ >= 0 && highlighted_ < ColumnCount()) Column(highlighted_)->Color = clWindow;
    highlighted_ = valid ? index : -1;
    if (valid) Column(index)->Color = highlightColor_;
    model_->setHighlightedColumn(highlighted_, toQColor(highlightColor_));
    repaintAll();
}

QString TCustomDBGridEh::numberDisplay(const TColumnEh& column, const QString& text) const {
    return model_->numberDisplay(column, text);
}

GridCellLook TCustomDBGridEh::cellLook(int row, int column, int screenRow) const {
    return cellLook(row, column, screenRow, model_->data(model_->index(row, column), Qt::DisplayRole).toString());
}

GridCellLook TCustomDBGridEh::cellLook(int row, int column, int screenRow, const QString& shown) const {
    GridCellLook look;
    if (isEmptyRow(row)) {
        // Its colour says whether it is the current row, which is the view's.
        look.emptyRow = true;
        look.background = toQColor(emptyRowCurrent() ? highlightColor_ : clBtnFace);
        return look;
    }
    const QModelIndex index = model_->index(row, column);
    look.text = shown;
    // Row colours alternate by screen row, counted from the first visible one: the view's.
    const QVariant background = model_->data(index, Qt::BackgroundRole);
    look.background = background.isValid() ? background.value<QColor>()
                                           : toQColor(screenRow % 2 == 0 ? singleRowColor_ : doubleRowColor_);
    look.font = font();
    // The window's event is told the grid as its sender, so it is raised here; the colour
    // converters still have the last word on the text colour.
    if (OnGetCellParams)
        OnGetCellParams(const_cast<TCustomDBGridEh*>(this), column, look.font, look.foreground, look.background);
    const QVariant foreground = model_->data(index, Qt::ForegroundRole);
    if (foreground.isValid()) look.foreground = foreground.value<QColor>();
    return look;
}

void TCustomDBGridEh::raiseDrawDataCell(QPainter& painter, const QRect& rect, int column, bool selected) {
    if (column < 0 || column >= ColumnCount()) return;
    if (OnDrawDataCell) OnDrawDataCell(this, painter, rect, Column(column)->FieldName, selected);
    if (OnDrawColumnCell) OnDrawColumnCell(this, painter, rect, column, selected);
}

QString TCustomDBGridEh::FooterText(int column) const {
    if (!refresh_ || column < 0 || column >= ColumnCount()) return {};
    QString text = model_->footerValue(column);
    // The window's event is told the grid as its sender, so it is raised here.
    if (OnGetFooterParams) OnGetFooterParams(const_cast<TCustomDBGridEh*>(this), column, text);
    return model_->numberDisplay(*Column(column), text);
}

void TCustomDBGridEh::updateGeometries() {
    QTableView::updateGeometries();
    if (placingFooter_) return;
    const QScopedValueRollback placing(placingFooter_, true);
    const int footerHeight = ((useSumRow_ ? 1 : 0) + (_UseEmptyRow() ? 1 : 0)) * footer_->rowHeight();
    const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    setViewportMargins(left, header_->isHidden() ? 0 : header_->sizeHint().height(), 0, footerHeight);
    if (!header_->isHidden()) header_->setGeometry(header_->x(), header_->y(), header_->width(), header_->sizeHint().height());
    const QRect area = viewport()->geometry();
    footer_->setGeometry(area.left() - left, area.bottom() + 1, area.width() + left, footerHeight);
}

void TCustomDBGridEh::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Row parity is by screen row: every row changes colour on a vertical scroll.
    if (dy != 0) viewport()->update();
    footer_->update();
}

void TCustomDBGridEh::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    const int rows = model_->rowCount();
    int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    // A closed or empty grid still shows one blank row of cells above the filler, so the titles
    // never stand over bare space.
    if (!records_.isOpen() || records_.recordCount() == 0) bottom = std::max(bottom, paintBlankRow(painter));
    // Below the last row, the highlighted column's colour runs down to the bottom edge.
    if (highlighted_ < 0 || highlighted_ >= ColumnCount() || isColumnHidden(highlighted_)) return;
    if (rows > 0 && rowViewportPosition(rows - 1) < 0 && rowAt(viewport()->height() - 1) >= 0) return;
    if (bottom >= viewport()->height()) return;
    painter.fillRect(QRect(columnViewportPosition(highlighted_), bottom, columnWidth(highlighted_) - 1,
                           viewport()->height() - bottom),
                     toQColor(Column(highlighted_)->Color));
}

int TCustomDBGridEh::paintBlankRow(QPainter& painter) {
    const int height = verticalHeader()->defaultSectionSize();
    const QColor lines = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this)));
    painter.save();
    for (int column = 0; column < ColumnCount(); ++column) {
        if (isColumnHidden(column)) continue;
        const QRect cell(columnViewportPosition(column), 0, columnWidth(column), height);
        // The first screen row's colour, or the highlighted column's.
        painter.fillRect(cell, toQColor(column == highlighted_ ? highlightColor_ : singleRowColor_));
        if (!showGrid()) continue;
        painter.setPen(lines);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    }
    painter.restore();
    return height;
}
