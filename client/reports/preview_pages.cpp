/*
 * Stacks the report's pages vertically in a scroll area at a zoom factor, which comes from the fit
 * mode or is set directly, and finds pages from scroll positions by binary search over `tops_`.
 * Each paint event releases the pages that left the view, then writes and paints the pages that
 * meet the dirty area. A page whose writing is stopped part-way is shown as a placeholder, and a
 * zero-interval single-shot timer resumes it in `writeSlice`. Write failures are kept per page in
 * `failed_`, cleared when the page leaves the view so it is tried again, and reported through
 * `pageFailed` once while the same pages stay in view.
 */
#include "client/reports/preview_pages.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

#include "client/reports/report_engine.h"
#include "client/reports/report_printer.h"

namespace {
// The grey between and around the pages, in view pixels whatever the zoom.
constexpr double kGap = 10;
// Zoom steps multiply: from 1, one `zoomIn` gives 1.25 and one `zoomOut` gives 0.8, and every
// result is clamped to 0.1..8.
constexpr double kMinZoom = 0.1, kMaxZoom = 8, kZoomStep = 1.25;
}  // namespace

// `fit_` starts as Width, so this first layout fits the widest page to the view. `painted_` and
// `failed_` are sized once here and indexed by page everywhere, so the report's page count must
// not change afterwards.
TPreviewPages::TPreviewPages(PreparedReport& report, QWidget* parent) : QAbstractScrollArea(parent), report_(report) {
    // `paintEvent` fills the whole dirty area itself, so Qt's own fill would only be painted over.
    viewport()->setAutoFillBackground(false);
    painted_.assign(report_.pages.size(), false);
    failed_.resize(report_.pages.size());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // Single-shot with interval 0: each `start` re-arms one pending `writeSlice`, which runs once
    // the event loop has handled what is queued, so repeated starts coalesce.
    writing_ = new QTimer(this);
    writing_->setSingleShot(true);
    writing_->setInterval(0);
    connect(writing_, &QTimer::timeout, this, &TPreviewPages::writeSlice);
    layoutPages();
}

double TPreviewPages::widestPage() const {
    double widest = 0;
    for (const PreparedPage& page : report_.pages) widest = std::max(widest, page.size.width());
    return widest;
}

void TPreviewPages::layoutPages() {
    // A fit follows the view's size.
    const QSize view = viewport()->size();
    // Example: an A4 page is 2100 × 96 / 254 ≈ 793.7 px wide and 1122.5 px high. In an 820 × 600
    // view, Width gives 800 / 793.7 ≈ 1.008, and Page lowers that to 580 / 1122.5 ≈ 0.517.
    if (fit_ != Fit::None && !report_.pages.empty()) {
        const double width = std::max(1.0, view.width() - 2 * kGap);
        zoom_ = width / std::max(1.0, widestPage());
        if (fit_ == Fit::Page) {
            const QSizeF first = report_.pages.front().size;
            zoom_ = std::min(zoom_, std::max(1.0, view.height() - 2 * kGap) / std::max(1.0, first.height()));
        }
        zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
    }
    // `tops_` is ascending, which the binary searches need. Two A4 pages at zoom 0.5 get tops 10
    // and 581.25 and a content height of 1152.5, counting the trailing gap.
    tops_.clear();
    double y = kGap;
    for (const PreparedPage& page : report_.pages) {
        tops_.push_back(y);
        y += page.size.height() * zoom_ + kGap;
    }
    contentHeight_ = y;
    contentWidth_ = widestPage() * zoom_ + 2 * kGap;
    verticalScrollBar()->setPageStep(view.height());
    // Rounded, so that a page fitted to the width does not scroll by a fraction of a pixel.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::lround(contentHeight_)) - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    // When the content is no wider than the view, the range is 0..0 and the bar cannot move.
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::lround(contentWidth_)) - view.width()));
    viewport()->update();
}

QRectF TPreviewPages::pageRect(int index) const {
    const QSizeF size = report_.pages[static_cast<std::size_t>(index)].size * zoom_;
    // Pages narrower than the widest stand in the middle.
    const double left = std::max(kGap, (std::max(contentWidth_, double(viewport()->width())) - size.width()) / 2);
    return QRectF(QPointF(left, tops_[static_cast<std::size_t>(index)]), size);
}

// `upper_bound` counts the pages whose top is at or above the view's middle, which is the 1-based
// number of the page holding the middle (or of the page above the gap it falls in). `max` maps a
// middle above the first top to page 1.
int TPreviewPages::currentPage() const {
    if (tops_.empty()) return 0;
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0;
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), middle);
    return std::max(1, static_cast<int>(after - tops_.begin()));
}

void TPreviewPages::setCurrentPage(int page) {
    if (tops_.empty()) return;
    page = std::clamp(page, 1, pageCount());
    // `QScrollBar::setValue` clamps to the range, so the last pages may stop short of the view's
    // top.
    verticalScrollBar()->setValue(static_cast<int>(tops_[static_cast<std::size_t>(page - 1)] - kGap));
    emit previewChanged();
}

void TPreviewPages::setZoom(double zoom, Fit fit) {
    // The page in view stays in view.
    const int page = currentPage();
    fit_ = fit;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    layoutPages();
    if (page > 0) setCurrentPage(page);
    emit previewChanged();
}

// A fit ignores the zoom passed here: `layoutPages` recomputes it from the view whenever there are
// pages.
void TPreviewPages::fitInView() { setZoom(zoom_, Fit::Page); }
void TPreviewPages::fitToWidth() { setZoom(zoom_, Fit::Width); }
// Fit::None makes a later resize keep this zoom instead of refitting.
void TPreviewPages::zoomIn() { setZoom(zoom_ * kZoomStep, Fit::None); }
void TPreviewPages::zoomOut() { setZoom(zoom_ / kZoomStep, Fit::None); }

void TPreviewPages::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize refits the zoom in a fit mode and always resets the scroll ranges and page steps.
    layoutPages();
    emit previewChanged();
}

void TPreviewPages::scrollContentsBy(int dx, int dy) {
    // What stays in view is moved, and only what comes into view is painted.
    viewport()->scroll(dx, dy);
    emit previewChanged();
}

// Example: with tops 10 and 581.25, page height 561.25 and a 600 px view scrolled to 575, the
// search starts at page 0. Page 0 ends at 571.25 above the view, so from = 1; page 1 starts above
// 1175, so to = 2. Without pages it gives {0, 0}.
std::pair<int, int> TPreviewPages::pagesInView() const {
    const double top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    int from = std::max(0, static_cast<int>(first - tops_.begin()) - 1);
    while (from < pageCount() && pageRect(from).bottom() <= top) ++from;
    int to = from;
    while (to < pageCount() && pageRect(to).top() <= bottom) ++to;
    return {from, to};
}

void TPreviewPages::keyPressEvent(QKeyEvent* event) {
    // Only the keypad and Ctrl modifiers are allowed; Shift+PgDn and the like get the base class's
    // ordinary scrolling.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Home: setCurrentPage(1); break;
        case Qt::Key_End: setCurrentPage(pageCount()); break;
        // `setCurrentPage` clamps, so PgUp on page 1 and PgDn on the last page stay where they
        // are.
        case Qt::Key_PageUp: setCurrentPage(currentPage() - 1); break;
        case Qt::Key_PageDown: setCurrentPage(currentPage() + 1); break;
        // Other keys scroll as the base class handles them; returning here leaves the event's
        // acceptance to the base class.
        default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

// The painter is already translated and scaled, so this draws in the page's own pixels. Writing is
// attempted only while no failure is recorded for the page.
bool TPreviewPages::paintPage(QPainter& painter, int index, const QRectF& shown, const std::function<bool()>& stop) {
    const auto at = static_cast<std::size_t>(index);
    const QRectF page(QPointF(0, 0), report_.pages[at].size);
    bool failedNow = false;
    if (failed_[at].isEmpty()) {
        try {
            if (report_.writePage(at, stop)) {
                paintPreparedPage(painter, report_.pages[at], shown);
                return false;
            }
            painter.fillRect(page, Qt::white);
            painter.drawText(page.adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("正在生成第 %1 页……").arg(index + 1));
            // Writing was stopped part-way; `writeSlice` continues it from the event loop, and its
            // updates repaint the real page.
            writing_->start();
            return false;
        } catch (const ReportError& e) {
            // Kept so later paints show the reason without trying again, until the page leaves the
            // view.
            failed_[at] = QString::fromUtf8(e.what());
            failedNow = true;
        }
    }
    painter.fillRect(page, Qt::white);
    painter.drawText(page.adjusted(20, 20, -20, -20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, failed_[at]);
    // True only for a failure met in this call, so `paintEvent` reports new failures and not ones
    // already shown.
    return failedNow;
}

bool TPreviewPages::failureInView(int from, int to) const {
    return std::any_of(failed_.begin() + from, failed_.begin() + to, [](const QString& reason) { return !reason.isEmpty(); });
}

// `stop` is checked only after a whole page, so one slice may finish several short pages. A page
// still unfinished reschedules the timer and ends the slice.
void TPreviewPages::writeSlice() {
    const auto stop = writingSliceFromNow();
    const auto [from, to] = pagesInView();
    for (int index = from; index < to; ++index) {
        const auto at = static_cast<std::size_t>(index);
        if (report_.pages[at].written || !failed_[at].isEmpty()) continue;
        try {
            if (!report_.writePage(at, stop)) {
                writing_->start();
                return;
            }
        } catch (const ReportError& e) {
            // Checked before this failure is recorded, so the new failure does not count as one
            // already reported.
            const bool told = failureInView(from, to);
            failed_[at] = QString::fromUtf8(e.what());
            if (!told) emit pageFailed(failed_[at]);
        }
        // Repaints with the page now written or its reason shown.
        viewport()->update();
        if (stop()) {
            writing_->start();
            return;
        }
    }
}

void TPreviewPages::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (tops_.empty()) return;
    const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // `shown` is the dirty area in content coordinates.
    const QRectF shown = QRectF(event->rect()).translated(scrolled);
    // Pages out of view are let go; those that meet the area to paint are written and painted.
    const auto [from, to] = pagesInView();
    for (int index = 0; index < pageCount(); ++index)
        if (index < from || index >= to) {
            report_.forgetPage(static_cast<std::size_t>(index));
            // Clearing the reason means a failed page is written again when it returns to view.
            failed_[static_cast<std::size_t>(index)].clear();  // tried again when it comes back
        }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A failure is told once while the pages in view stay: the first that failed now, after the
    // paint, unless one in view failed before.
    const bool toldBefore = failureInView(from, to);
    QString failure;
    const auto stop = writingSliceFromNow();
    for (int index = from; index < to; ++index) {
        const QRectF rect = pageRect(index);
        // A page in view but outside the dirty area is neither painted nor counted in `painted_`.
        if (!rect.intersects(shown)) continue;
        const QRectF onView = rect.translated(-scrolled);
        // Drawn before the page, so only a 3 px strip shows at the page's right and bottom edges.
        painter.fillRect(onView.translated(3, 3), palette().color(QPalette::Shadow));
        painter.save();
        painter.setClipRect(onView.intersected(QRectF(event->rect())));
        painter.translate(onView.topLeft());
        painter.scale(zoom_, zoom_);
        // The part of the page that the area to paint shows, in the page's pixels.
        const QRectF part = onView.intersected(QRectF(event->rect())).translated(-onView.topLeft());
        // Example: at zoom 2, a part at (100, 40) of 200 × 80 view pixels becomes (50, 20) of 100
        // × 40 page pixels.
        const QRectF shownPart(part.topLeft() / zoom_, part.size() / zoom_);
        if (paintPage(painter, index, shownPart, stop) && failure.isEmpty()) failure = failed_[static_cast<std::size_t>(index)];
        painter.restore();
        painted_[static_cast<std::size_t>(index)] = true;
    }
    // Queued so handlers run after this paint event returns, not inside it.
    if (!failure.isEmpty() && !toldBefore) QMetaObject::invokeMethod(this, [this, failure] { emit pageFailed(failure); }, Qt::QueuedConnection);
}
