#include "client/grid/custom_dbgrideh.h"
#include "client/grid/custom_dbgrideh_p.h"

#include <algorithm>
#include <numeric>
#include <utility>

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

TCustomDBGridEh::TCustomDBGridEh(QWidget* parent) : QTableView(parent), d_(std::make_unique<TCustomDBGridEhPrivate>()) {
    d_->model = new GridModel(d_->columns, _MoneyIndicate, this);
    d_->header = new GridHeaderView(this);
    d_->footer = new GridFooter(this);
    records().setTextOrder(chineseTextRanks);
    setHorizontalHeader(d_->header);
    setVerticalHeader(new GridIndicatorView(this));
    setModel(d_->model);
    setItemDelegate(new GridCellDelegate(this));
    auto* lineStyle = new GridLineStyle(this);
    lineStyle->setParent(this);
    setStyle(lineStyle);
    d_->footer->hide();
    connect(d_->model, &QAbstractItemModel::modelReset, this, [this] {
        placeEmptyRow();
        lookAtCurrentRow();  // the records may have come or gone under the mark
    });
    connect(d_->model, &QAbstractItemModel::dataChanged, d_->footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, d_->footer, qOverload<>(&QWidget::update));
    connect(d_->header, &QHeaderView::sectionResized, d_->footer, qOverload<>(&QWidget::update));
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
    d_->told = currentRowShown();
}

TCustomDBGridEh::~TCustomDBGridEh() = default;

GridModel* TCustomDBGridEh::gridModel() const { return d_->model; }
const GridColumns& TCustomDBGridEh::Columns() const { return d_->columns; }
TColumnEh* TCustomDBGridEh::Column(int i) const { return d_->columns.at(static_cast<std::size_t>(i)).get(); }
int TCustomDBGridEh::ColumnCount() const { return static_cast<int>(d_->columns.size()); }
bool TCustomDBGridEh::_UseEmptyRow() const { return d_->model->emptyRow(); }
bool TCustomDBGridEh::_Refresh() const { return d_->refresh; }
bool TCustomDBGridEh::_UseSumRow() const { return d_->useSumRow; }
bool TCustomDBGridEh::_UseMultiTitle() const { return d_->useMultiTitle; }
bool TCustomDBGridEh::_Active() const { return records().isOpen(); }
bool TCustomDBGridEh::_ReadOnly() const { return !d_->model->editable(); }
TColor TCustomDBGridEh::_SingleRowColor() const { return d_->singleRowColor; }
TColor TCustomDBGridEh::_DoubleRowColor() const { return d_->doubleRowColor; }
TColor TCustomDBGridEh::_GridLineColor() const { return d_->gridLineColor; }
TColor TCustomDBGridEh::_HighlightColor() const { return d_->highlightColor; }
bool TCustomDBGridEh::_MultiColor() const { return d_->multiColor; }
bool TCustomDBGridEh::Flat() const { return d_->flat; }
int TCustomDBGridEh::HighlightedColumn() const { return d_->highlighted; }
bool TCustomDBGridEh::isEmptyRow(int row) const {
    return _UseEmptyRow() && row == static_cast<int>(records().recordCount());
}
GridFooter* TCustomDBGridEh::footer() const { return d_->footer; }
bool TCustomDBGridEh::colorsWritable() const { return records().isOpen() && records().recordCount() > 0; }

orvex::RecordsetView& TCustomDBGridEh::records() { return d_->model->records(); }
const orvex::RecordsetView& TCustomDBGridEh::records() const { return d_->model->records(); }
GridColumns& TCustomDBGridEh::editColumns() { return d_->columns; }
void TCustomDBGridEh::leaveEmptyRow() { setEmptyRowFlag(false); }
void TCustomDBGridEh::setSumRowFlag(bool on) { d_->useSumRow = on; }
QScopedValueRollback<bool> TCustomDBGridEh::programMovesCurrentRow() { return QScopedValueRollback<bool>(d_->syncing, true); }

void TCustomDBGridEh::set_ReadOnly(bool on) {
    d_->model->setEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void TCustomDBGridEh::set_UseEmptyRow(bool on) {
    d_->model->setEmptyRow(on);
    syncCurrentRow();
}

void TCustomDBGridEh::placeEmptyRow() {
    // The model keeps the empty row below the records so that it can be the current row; on
    // screen it stands at the bottom edge above the sum row, whatever the number of records.
    if (d_->hiddenEmptyRow >= 0 && d_->hiddenEmptyRow < d_->model->rowCount()) setRowHidden(d_->hiddenEmptyRow, false);
    d_->hiddenEmptyRow = d_->model->emptyRow() ? static_cast<int>(records().recordCount()) : -1;
    if (d_->hiddenEmptyRow >= 0) setRowHidden(d_->hiddenEmptyRow, true);
    d_->footer->setVisible(d_->useSumRow || d_->model->emptyRow());
    updateGeometries();
}

void TCustomDBGridEh::bottomRowPressed(bool onEmptyRow, bool doubleClick) {
    Q_UNUSED(doubleClick);
    setEmptyRowFlag(onEmptyRow);
    syncCurrentRow();
    if (onEmptyRow) raiseDataScroll();
    repaintAll();
}

bool TCustomDBGridEh::_RowIsEmpty() const {
    return !records().isOpen() || records().recordCount() == 0 || d_->rowIsEmpty;
}

int TCustomDBGridEh::MarkedRow() const {
    // The same flag and record the windows read through _RowIsEmpty and the field values.
    if (emptyRowCurrent()) return static_cast<int>(records().recordCount());
    if (!records().isOpen() || records().recordCount() == 0) return -1;
    return static_cast<int>(records().recNo()) - 1;
}

void TCustomDBGridEh::setEmptyRowFlag(bool empty) {
    if (d_->rowIsEmpty == empty) return;
    d_->rowIsEmpty = empty;
    lookAtCurrentRow();
}

std::pair<int, orvex::RecordsetView::Bookmark> TCustomDBGridEh::currentRowShown() const {
    const int row = MarkedRow();
    if (row < 0) return {-1, 0};
    if (isEmptyRow(row)) return {0, 0};
    return {1, records().bookmark()};
}

void TCustomDBGridEh::lookAtCurrentRow() {
    // Whatever moved the mark (a press anywhere in the grid, a key, the program), the handler
    // hears of it once the grid has settled, so a window's buttons stand where the mark stands.
    // Moves the program announces itself are told already; a frozen grid is looked at again
    // when it is released and reloaded.
    if (std::exchange(d_->lookDue, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            d_->lookDue = false;
            if (!d_->refresh || currentRowShown() == d_->told) return;
            syncCurrentRow();
            repaintAll();
            raiseDataScroll();
        },
        Qt::QueuedConnection);
}

void TCustomDBGridEh::set_RowIsEmpty(bool empty) {
    setEmptyRowFlag(empty);
    if (!records().isOpen()) return;
    syncCurrentRow();
    raiseDataScroll();
}

void TCustomDBGridEh::set_Refresh(bool on) {
    const bool was = d_->refresh;
    d_->refresh = on;
    if (!records().isOpen()) return;
    setUpdatesEnabled(on);
    if (on && !was) {
        // The rows changed while frozen; show them again with the current row selected.
        d_->model->reload();
        syncCurrentRow();
        if (records().recordCount() > 0 && !d_->rowIsEmpty && d_->model->columnCount() > 0)
            selectionModel()->select(d_->model->index(static_cast<int>(records().recNo()) - 1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TCustomDBGridEh::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QString TCustomDBGridEh::cellText(int row, int column) const {
    return d_->model->data(d_->model->index(row, column), GridModel::ValueTextRole).toString();
}

void TCustomDBGridEh::set_OnDataScroll(TNotifyEvent handler) { d_->onDataScroll = std::move(handler); }

QScopedValueRollback<bool> TCustomDBGridEh::HoldDataScroll() {
    return QScopedValueRollback<bool>(d_->dataScrollHeld, true);
}

void TCustomDBGridEh::raiseDataScroll() {
    if (d_->dataScrollHeld) return;
    d_->told = currentRowShown();
    if (d_->onDataScroll) d_->onDataScroll(this);
}

void TCustomDBGridEh::syncCurrentRow() {
    if (!d_->refresh) return;
    const QScopedValueRollback syncing(d_->syncing, true);
    const int column = std::max(0, currentIndex().column());
    int row = -1;
    if (_UseEmptyRow() && (d_->rowIsEmpty || records().recordCount() == 0)) row = static_cast<int>(records().recordCount());
    else if (records().recordCount() > 0) row = static_cast<int>(records().recNo()) - 1;
    if (row >= 0 && d_->model->columnCount() > 0)
        selectionModel()->setCurrentIndex(d_->model->index(row, column), QItemSelectionModel::NoUpdate);
}

void TCustomDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();  // the current-row mark moves
    lookAtCurrentRow();
    if (d_->syncing || !current.isValid() || current.row() == previous.row()) return;
    // The operator moved: onto a data row, or onto the empty row below them.
    if (current.row() < static_cast<int>(records().recordCount())) {
        records().setRecNo(static_cast<std::size_t>(current.row()) + 1);
        setEmptyRowFlag(false);
    } else {
        setEmptyRowFlag(true);
    }
    raiseDataScroll();
}

void TCustomDBGridEh::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return in a cell's editor reaches the grid too: the delegate ends the edit itself, and
        // moving the focus away here would close the editor under it.
        if (state() == QAbstractItemView::EditingState) return event->accept();
        focusNextChild();
        event->accept();
        return;
    }
    // Down from the last record enters the empty row at the bottom edge; Up leaves it for the
    // last record again.
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (plain && _UseEmptyRow() && records().isOpen() && records().recordCount() > 0 &&
        (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        if (event->key() == Qt::Key_Down && d_->rowIsEmpty) return event->accept();
        if (event->key() == Qt::Key_Down && records().recNo() == records().recordCount()) {
            set_RowIsEmpty(true);
            repaintAll();
            return event->accept();
        }
        if (event->key() == Qt::Key_Up && d_->rowIsEmpty) {
            records().last();
            set_RowIsEmpty(false);
            selectionModel()->select(d_->model->index(static_cast<int>(records().recNo()) - 1, 0),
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
    return std::min(fitting, static_cast<int>(records().recordCount()));
}

// ---- Drawing ----

void TCustomDBGridEh::repaintAll() {
    viewport()->update();
    d_->header->viewport()->update();
    verticalHeader()->viewport()->update();
    d_->footer->update();
}

void TCustomDBGridEh::set_SingleRowColor(TColor color) {
    if (!colorsWritable()) return;
    d_->singleRowColor = color;
    repaintAll();
}

void TCustomDBGridEh::set_DoubleRowColor(TColor color) {
    if (!colorsWritable()) return;
    d_->doubleRowColor = color;
    repaintAll();
}

void TCustomDBGridEh::set_GridLineColor(TColor color) {
    d_->gridLineColor = color;
    repaintAll();
}

void TCustomDBGridEh::set_HighlightColor(TColor color) {
    d_->highlightColor = color;
    if (d_->highlighted >= 0 && d_->highlighted < ColumnCount()) Column(d_->highlighted)->Color = color;
    d_->model->setHighlightedColumn(d_->highlighted, toQColor(color));
    repaintAll();
}

void TCustomDBGridEh::set_Flat(bool on) {
    d_->flat = on;
    repaintAll();
}

void TCustomDBGridEh::set_MultiColor(bool on) {
    d_->multiColor = on;
    d_->singleRowColor = on ? 0xEBF2EB : clWindow;
    repaintAll();
}

void TCustomDBGridEh::set_UseSumRow(bool on) {
    d_->useSumRow = on;
    d_->footer->setVisible(on || _UseEmptyRow());
    updateGeometries();
    repaintAll();
}

void TCustomDBGridEh::set_UseMultiTitle(bool on) {
    d_->useMultiTitle = on;
    updateGeometries();
    repaintAll();
}

void TCustomDBGridEh::SetHighlightedColumn(int index) {
    const bool valid = index >= 0 && index < ColumnCount();
    if (valid && index == d_->highlighted) return;
    if (d_->highlighted >= 0 && d_->highlighted < ColumnCount()) Column(d_->highlighted)->Color = clWindow;
    d_->highlighted = valid ? index : -1;
    if (valid) Column(index)->Color = d_->highlightColor;
    d_->model->setHighlightedColumn(d_->highlighted, toQColor(d_->highlightColor));
    repaintAll();
}

QString TCustomDBGridEh::numberDisplay(const TColumnEh& column, const QString& text) const {
    return d_->model->numberDisplay(column, text);
}

GridCellLook TCustomDBGridEh::cellLook(int row, int column, int screenRow) const {
    return cellLook(row, column, screenRow, d_->model->data(d_->model->index(row, column), Qt::DisplayRole).toString());
}

GridCellLook TCustomDBGridEh::cellLook(int row, int column, int screenRow, const QString& shown) const {
    GridCellLook look;
    if (isEmptyRow(row)) {
        // Its colour says whether it is the current row, which is the view's.
        look.emptyRow = true;
        look.background = toQColor(emptyRowCurrent() ? d_->highlightColor : clBtnFace);
        return look;
    }
    const QModelIndex index = d_->model->index(row, column);
    look.text = shown;
    // Row colours alternate by screen row, counted from the first visible one: the view's.
    const QVariant background = d_->model->data(index, Qt::BackgroundRole);
    look.background = background.isValid() ? background.value<QColor>()
                                           : toQColor(screenRow % 2 == 0 ? d_->singleRowColor : d_->doubleRowColor);
    look.font = font();
    // The window's event is told the grid as its sender, so it is raised here; the colour
    // converters still have the last word on the text colour.
    if (OnGetCellParams)
        OnGetCellParams(const_cast<TCustomDBGridEh*>(this), column, look.font, look.foreground, look.background);
    const QVariant foreground = d_->model->data(index, Qt::ForegroundRole);
    if (foreground.isValid()) look.foreground = foreground.value<QColor>();
    return look;
}

void TCustomDBGridEh::raiseDrawDataCell(QPainter& painter, const QRect& rect, int column, bool selected) {
    if (column < 0 || column >= ColumnCount()) return;
    if (OnDrawDataCell) OnDrawDataCell(this, painter, rect, Column(column)->FieldName, selected);
    if (OnDrawColumnCell) OnDrawColumnCell(this, painter, rect, column, selected);
}

QString TCustomDBGridEh::FooterText(int column) const {
    if (!d_->refresh || column < 0 || column >= ColumnCount()) return {};
    QString text = d_->model->footerValue(column);
    // The window's event is told the grid as its sender, so it is raised here.
    if (OnGetFooterParams) OnGetFooterParams(const_cast<TCustomDBGridEh*>(this), column, text);
    return d_->model->numberDisplay(*Column(column), text);
}

void TCustomDBGridEh::updateGeometries() {
    QTableView::updateGeometries();
    if (d_->placingFooter) return;
    const QScopedValueRollback placing(d_->placingFooter, true);
    const int footerHeight = ((d_->useSumRow ? 1 : 0) + (_UseEmptyRow() ? 1 : 0)) * d_->footer->rowHeight();
    const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    setViewportMargins(left, d_->header->isHidden() ? 0 : d_->header->sizeHint().height(), 0, footerHeight);
    if (!d_->header->isHidden()) d_->header->setGeometry(d_->header->x(), d_->header->y(), d_->header->width(), d_->header->sizeHint().height());
    const QRect area = viewport()->geometry();
    d_->footer->setGeometry(area.left() - left, area.bottom() + 1, area.width() + left, footerHeight);
}

void TCustomDBGridEh::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Row parity is by screen row: every row changes colour on a vertical scroll.
    if (dy != 0) viewport()->update();
    d_->footer->update();
}

void TCustomDBGridEh::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    const int rows = d_->model->rowCount();
    int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    // A closed or empty grid still shows one blank row of cells above the filler, so the titles
    // never stand over bare space.
    if (!records().isOpen() || records().recordCount() == 0) bottom = std::max(bottom, paintBlankRow(painter));
    // Below the last row, the highlighted column's colour runs down to the bottom edge.
    if (d_->highlighted < 0 || d_->highlighted >= ColumnCount() || isColumnHidden(d_->highlighted)) return;
    if (rows > 0 && rowViewportPosition(rows - 1) < 0 && rowAt(viewport()->height() - 1) >= 0) return;
    if (bottom >= viewport()->height()) return;
    painter.fillRect(QRect(columnViewportPosition(d_->highlighted), bottom, columnWidth(d_->highlighted) - 1,
                           viewport()->height() - bottom),
                     toQColor(Column(d_->highlighted)->Color));
}

int TCustomDBGridEh::paintBlankRow(QPainter& painter) {
    const int height = verticalHeader()->defaultSectionSize();
    const QColor lines = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this)));
    painter.save();
    for (int column = 0; column < ColumnCount(); ++column) {
        if (isColumnHidden(column)) continue;
        const QRect cell(columnViewportPosition(column), 0, columnWidth(column), height);
        // The first screen row's colour, or the highlighted column's.
        painter.fillRect(cell, toQColor(column == d_->highlighted ? d_->highlightColor : d_->singleRowColor));
        if (!showGrid()) continue;
        painter.setPen(lines);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    }
    painter.restore();
    return height;
}
