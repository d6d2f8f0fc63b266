/*
 * Draws a report page at a chosen zoom and lets the user edit it with the mouse and keyboard:
 * bands are stacked down the paper, each holding views placed in unzoomed page units relative to
 * the band's top-left corner. measureBands caches each band's top, and bandRect, viewRect and
 * bandAt turn those into widget rectangles and back by scaling with zoom_. A press chooses what a
 * drag will do and records the starting geometry in originals_. Moves then write into
 * designer_->editPage() after a single beginChange, and release reports changed(). Keyboard nudges
 * and field drops go through the same designer calls.
 */
#include "client/reports/designer/designer_page.h"

#include <algorithm>
#include <cmath>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "client/reports/designer/new_band_dialog.h"
#include "client/reports/designer/report_designer.h"
#include "client/reports/rept_source.h"

namespace {

// Space above and below the paper and right of it; band and view y coordinates start kMargin below
// the widget's top.
constexpr int kMargin = 20;      // widget pixels around the page
constexpr int kHandle = 6;       // the resize handle's size
// Distance in widget pixels, not page units, so the grip stays the same on screen at any zoom.
constexpr int kEdgeGrip = 3;     // how near a band's lower edge a press resizes it
// Band captions stand in a strip left of the paper, clear of the views and seen wherever the page
// is scrolled to its start, however narrow the window.
constexpr int kCaptionWidth = 150;
constexpr int kPaperLeft = kCaptionWidth;  // widget pixels left of the paper
constexpr int kCaptionMinHeight = 12;      // a caption's height beside a band lower than its line
// A drop payload in this format holds exactly two lines separated by '\n'; dropEvent ignores
// anything else.
const char kFieldMime[] = "application/x-orvex-report-field";

// The low byte is red, the next green and the third blue, so 0x0000FF gives pure red; anything
// above 24 bits is ignored.
QColor colorOf(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

DesignerPage::DesignerPage(TfrDesignerForm* designer) : QWidget(designer), designer_(designer) {
    setObjectName(QStringLiteral("DesignerPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    relayout();
}

void DesignerPage::setZoom(double zoom) {
    // Every page-to-widget conversion scales by zoom_; the clamp keeps it between a quarter and
    // four times.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    relayout();
}

void DesignerPage::setGrid(int size, bool snap) {
    // A size below 1 is raised to 1 so that snap never divides by zero.
    grid_ = std::max(1, size);
    snap_ = snap;
    update();
}

int DesignerPage::snap(int value) const {
    if (!snap_ || grid_ <= 1) return value;
    // Rounds to the nearest grid line: with grid 8, 13 gives 16 (1.625 rounds to 2) and 11 gives
    // 8; -5 gives -8.
    return static_cast<int>(std::lround(static_cast<double>(value) / grid_)) * grid_;
}

void DesignerPage::setSelection(std::vector<DesignerObject> selection) {
    selection_ = std::move(selection);
    update();
    emit selectionChanged();
}

int DesignerPage::originX() const {
    // The widget x of the paper's printable left edge; every band starts here.
    return kPaperLeft + static_cast<int>(std::lround(pixelsOfTenthMm(designer_->reportPage().MarginLeft) * zoom_));
}

void DesignerPage::measureBands() {
    // Each band's top is the sum of the heights above it: summed once per layout and paint, not
    // once per band, so a page of many bands costs time in proportion to them.
    const ReportPage& page = designer_->reportPage();
    // One entry for each band plus a last one holding the bottom of the final band.
    tops_.resize(page.Bands.size() + 1);
    reachBelow_ = reachAbove_ = 0;
    double top = pixelsOfTenthMm(page.MarginTop);
    for (std::size_t i = 0; i < page.Bands.size(); ++i) {
        const TOvSecView& band = page.Bands[i];
        tops_[i] = top;
        top += band.Height;
        // How far a view stands out of its band, so that painting a strip takes the bands above
        // and below whose views reach into it.
        for (const TOvMemoView& view : band.Views) {
            // How far a view extends below its band: a band 20 high with a view at Top 15 and
            // Height 10 gives 5. Both reaches start at 0, so views lying inside their bands add
            // nothing.
            reachBelow_ = std::max<double>(reachBelow_, double(view.Top) + std::max(view.Height, 0) - band.Height);
            reachAbove_ = std::max<double>(reachAbove_, -double(view.Top));
        }
    }
    tops_.back() = top;
}

int DesignerPage::bandTop(int band) const {
    const ReportPage& page = designer_->reportPage();
    // The cache holds only while the band count matches; it is refreshed at every relayout and
    // paint.
    if (tops_.size() == page.Bands.size() + 1) return static_cast<int>(std::lround(tops_[static_cast<std::size_t>(band)]));
    // Bands were added or removed since the last layout: summed here until the next one.
    double top = pixelsOfTenthMm(page.MarginTop);
    for (int i = 0; i < band; ++i) top += page.Bands[i].Height;
    return static_cast<int>(std::lround(top));
}

int DesignerPage::firstBandBelow(int y) const {
    // The bands' widget tops grow with their index: the first band whose strip reaches y.
    const ReportPage& page = designer_->reportPage();
    const int count = static_cast<int>(page.Bands.size());
    int low = 0, high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Relies on band bottoms increasing with index; band heights are at least 1 on screen,
        // which holds that order.
        if (bandRect(middle).bottom() < y) low = middle + 1;
        else high = middle;
    }
    // Equal to the band count when y lies below every band.
    return low;
}

QRect DesignerPage::bandRect(int band) const {
    const ReportPage& page = designer_->reportPage();
    const double width = pixelsOfTenthMm(page.Width - page.MarginLeft - page.MarginRight);
    // The band's unzoomed top is rounded first and then scaled, so neighbouring bands can meet a
    // pixel apart at some zooms.
    return QRect(originX(), kMargin + static_cast<int>(std::lround(bandTop(band) * zoom_)),
                 static_cast<int>(std::lround(width * zoom_)),
                 std::max(1, static_cast<int>(std::lround(page.Bands[band].Height * zoom_))));
}

QRect DesignerPage::viewRect(int band, int view) const {
    const TOvMemoView& v = designer_->reportPage().Bands[band].Views[view];
    const QRect b = bandRect(band);
    return QRect(b.left() + static_cast<int>(std::lround(v.Left * zoom_)),
                 b.top() + static_cast<int>(std::lround(v.Top * zoom_)),
                 std::max(1, static_cast<int>(std::lround(v.Width * zoom_))),
                 std::max(1, static_cast<int>(std::lround(v.Height * zoom_))));
}

QRect DesignerPage::handleRect(int band, int view) const {
    const QRect r = viewRect(band, view);
    // A kHandle square centred on the view's bottom-right corner.
    return QRect(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle);
}

int DesignerPage::bandAt(QPoint point, QPoint* local) const {
    const int count = static_cast<int>(designer_->reportPage().Bands.size());
    // The binary search skips the bands above the point; the loop stops at the first band that
    // starts below it.
    for (int i = firstBandBelow(point.y()); i < count; ++i) {
        const QRect r = bandRect(i);
        if (r.top() > point.y()) break;
        if (point.y() >= r.top() && point.y() <= r.bottom()) {
            if (local)
                *local = QPoint(static_cast<int>(std::lround((point.x() - r.left()) / zoom_)),
                                static_cast<int>(std::lround((point.y() - r.top()) / zoom_)));
            return i;
        }
    }
    // -1 when the point is in a margin or between bands; local is left as it was.
    return -1;
}

namespace {

// One line beside a band: its name, type and data set, or without the type where the strip is too
// narrow for it, cut at the end as the last resort.
QString captionText(const TOvSecView& band, const QFontMetrics& metrics, int width) {
    const QString dataSet = band.DataSet.isEmpty() ? QString() : QStringLiteral(" [") + band.DataSet + QStringLiteral("]");
    const QString full = band.Name + QStringLiteral(": ") + bandTypeCaption(band.Type) + dataSet;
    // The type is dropped before anything is elided, so the name and the data set last longest.
    if (metrics.horizontalAdvance(full) <= width) return full;
    return metrics.elidedText(band.Name + dataSet, Qt::ElideRight, width);
}

}  // namespace

QRect DesignerPage::captionRect(int band) const {
    const QRect r = bandRect(band);
    // Right-aligned in the caption strip left of the paper and at least kCaptionMinHeight tall, so
    // a very low band still gets a line.
    return QRect(4, r.top(), kPaperLeft - 10, std::max(r.height(), kCaptionMinHeight));
}

void DesignerPage::relayout() {
    measureBands();
    const ReportPage& page = designer_->reportPage();
    // The caption strip, the scaled paper and a right margin across; the paper plus a margin above
    // and below it down.
    setMinimumSize(kPaperLeft + static_cast<int>(pixelsOfTenthMm(page.Width) * zoom_) + kMargin,
                   static_cast<int>(pixelsOfTenthMm(page.Height) * zoom_) + 2 * kMargin);
    // The widget takes its minimum size exactly, so the scroll area around it sees each change of
    // zoom or band height.
    resize(minimumSize());
    update();
}

void DesignerPage::paintEvent(QPaintEvent* event) {
    // Refreshed here as well, because bands may have changed since the last relayout.
    measureBands();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    const ReportPage& page = designer_->reportPage();
    const QRect paper(kPaperLeft, kMargin, static_cast<int>(pixelsOfTenthMm(page.Width) * zoom_),
                      static_cast<int>(pixelsOfTenthMm(page.Height) * zoom_));
    p.fillRect(paper, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(paper.adjusted(0, 0, -1, -1));
    // Only the bands in the part to paint: from the first one whose strip, caption (at least
    // kCaptionMinHeight tall) or views reach it, down to the first one below it whose views do not.
    const QRect exposed = event->rect();
    // Caps the reaches before they are converted to int, so a huge view offset cannot overflow the
    // subtraction from exposed.top().
    constexpr double kFar = 1 << 28;  // beyond any widget, so the sums below stay in range
    // Bands above the exposed area whose views reach down into it must still be painted, so the
    // search begins that far higher.
    const int above = static_cast<int>(std::min(std::ceil(reachBelow_ * zoom_), kFar)) + 1;
    const int below = static_cast<int>(std::min(std::ceil(reachAbove_ * zoom_), kFar)) + 1;
    for (int b = firstBandBelow(exposed.top() - std::max(kCaptionMinHeight, above)); b < static_cast<int>(page.Bands.size()); ++b) {
        const TOvSecView& band = page.Bands[b];
        const QRect r = bandRect(b);
        // A band below the area is skipped only once even views reaching upward (below) could not
        // touch it; later bands lie lower still.
        if (r.top() - below > exposed.bottom()) break;
        // Grid dots are drawn only when snapping is on and adjacent dots would be at least 4
        // widget pixels apart.
        if (snap_ && grid_ * zoom_ >= 4) {
            p.setPen(QColor(0xD8, 0xD8, 0xD8));
            for (double x = r.left(); x < r.right(); x += grid_ * zoom_)
                for (double y = r.top(); y < r.bottom(); y += grid_ * zoom_) p.drawPoint(QPointF(x, y));
        }
        // A band counts as selected through the entry {band, -1}; views are selected through their
        // own index.
        const bool bandSelected =
            std::find(selection_.begin(), selection_.end(), DesignerObject{b, -1}) != selection_.end();
        p.setPen(QPen(bandSelected ? QColor(0, 0, 200) : QColor(160, 160, 160), 1, Qt::DashLine));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QFont captionFont(QStringLiteral("WenQuanYi Micro Hei"), 8);
        p.setFont(captionFont);
        p.setPen(QColor(120, 120, 120));
        p.drawText(captionRect(b), Qt::AlignRight | Qt::AlignTop, captionText(band, p.fontMetrics(), captionRect(b).width()));
        for (int v = 0; v < static_cast<int>(band.Views.size()); ++v) {
            const TOvMemoView& view = band.Views[v];
            const QRect vr = viewRect(b, v);
            if (view.kind == ViewKind::Line) {
                p.setPen(QPen(colorOf(view.FrameColor), std::max(1.0, view.FrameWidth * zoom_)));
                // A line is drawn horizontally when it is at least as wide as it is tall, and
                // vertically otherwise.
                p.drawLine(vr.topLeft(), view.Width >= view.Height ? vr.topRight() : vr.bottomLeft());
            } else {
                // A negative FillColor means no fill.
                if (view.FillColor >= 0) p.fillRect(vr, colorOf(static_cast<std::uint32_t>(view.FillColor)));
                QFont font(view.FontName, 1);
                // The font size is scaled with the zoom so the text keeps its proportion to the
                // views.
                font.setPointSizeF(std::max(1.0, view.FontSize * zoom_));
                font.setBold(view.FontStyle & fsBold);
                font.setItalic(view.FontStyle & fsItalic);
                font.setUnderline(view.FontStyle & fsUnderline);
                font.setStrikeOut(view.FontStyle & fsStrikeOut);
                p.setFont(font);
                p.setPen(colorOf(view.FontColor));
                int flags = Qt::TextWordWrap;
                // The low two bits of Alignment hold the horizontal setting and the next two (mask
                // 12) the vertical one.
                switch (view.Alignment & 3) {
                    case frtaRight: flags |= Qt::AlignRight; break;
                    case frtaCenter: flags |= Qt::AlignHCenter; break;
                    case frtaJustify: flags |= Qt::AlignJustify; break;
                    default: flags |= Qt::AlignLeft;
                }
                flags |= (view.Alignment & 12) == frtaMiddle ? Qt::AlignVCenter
                         : (view.Alignment & 12) == frtaBottom ? Qt::AlignBottom : Qt::AlignTop;
                p.drawText(vr.adjusted(2, 1, -2, -1), flags, view.Memo);
                p.setPen(QPen(colorOf(view.FrameColor), std::max(1.0, view.FrameWidth * zoom_)));
                if (view.FrameTyp & frameLeft) p.drawLine(vr.topLeft(), vr.bottomLeft());
                if (view.FrameTyp & frameTop) p.drawLine(vr.topLeft(), vr.topRight());
                if (view.FrameTyp & frameRight) p.drawLine(vr.topRight(), vr.bottomRight());
                if (view.FrameTyp & frameBottom) p.drawLine(vr.bottomLeft(), vr.bottomRight());
                // A view with no frame lines gets a light dotted outline so it can still be seen
                // and grabbed.
                if (!view.FrameTyp) {
                    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
                    p.drawRect(vr.adjusted(0, 0, -1, -1));
                }
            }
        }
    }
    // Selection outlines and handles are painted after every band, so neighbouring views never
    // cover them.
    for (const DesignerObject& o : selection_) {
        if (o.view < 0) continue;
        p.setPen(QPen(QColor(0, 0, 200), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(viewRect(o.band, o.view).adjusted(-1, -1, 0, 0));
        p.fillRect(handleRect(o.band, o.view), QColor(0, 0, 200));
    }
}

void DesignerPage::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    pressPos_ = pos;
    dragChanged_ = false;
    drag_ = Drag::None;
    const ReportPage& page = designer_->reportPage();
    QPoint local;
    const int band = bandAt(pos, &local);

    // A placing tool acts on one press and then goes back to Select, even when the press missed
    // every band.
    if (tool_ != Tool::Select) {
        if (band >= 0) {
            const QPoint at(snap(local.x()), snap(local.y()));
            if (tool_ == Tool::Memo) designer_->insertView(band, ViewKind::Memo, QRect(at, QSize(100, 24)));
            else if (tool_ == Tool::Line) designer_->insertView(band, ViewKind::Line, QRect(at, QSize(100, 0)));
            else if (tool_ == Tool::DBField) designer_->showDbFields();
        }
        tool_ = Tool::Select;
        return;
    }
    // The handle of a selected view first, then views from the top-most, then a band's lower edge.
    for (const DesignerObject& o : selection_)
        if (o.view >= 0 && handleRect(o.band, o.view).adjusted(-1, -1, 1, 1).contains(pos)) {
            drag_ = Drag::ResizeView;
            originals_ = {{o, viewRect(o.band, o.view)}};
            const TOvMemoView& v = page.Bands[o.band].Views[o.view];
            // The widget rectangle stored just before is replaced with the view's page geometry,
            // which mouseMoveEvent works from.
            originals_[0].rect = QRect(v.Left, v.Top, v.Width, v.Height);
            return;
        }
    // Searched from the last band upward; the grip reaches kMargin past the band's right edge.
    for (int b = static_cast<int>(page.Bands.size()) - 1; b >= 0; --b)
        if (std::abs(pos.y() - bandRect(b).bottom()) <= kEdgeGrip && bandRect(b).left() <= pos.x() &&
            pos.x() <= bandRect(b).right() + kMargin) {
            bool onView = false;
            for (int v = 0; v < static_cast<int>(page.Bands[b].Views.size()); ++v)
                onView = onView || viewRect(b, v).contains(pos);
            // A view lying over the edge takes the press, and the search falls through to
            // selection.
            if (onView) break;
            drag_ = Drag::ResizeBand;
            // Only the original height is recorded, in the rectangle's height.
            originals_ = {{{b, -1}, QRect(0, 0, 0, page.Bands[b].Height)}};
            setSelection({{b, -1}});
            return;
        }
    DesignerObject hit;
    if (band >= 0) {
        hit.band = band;
        const auto& views = page.Bands[band].Views;
        for (int v = static_cast<int>(views.size()) - 1; v >= 0; --v)
            if (viewRect(band, v).adjusted(-2, -2, 2, 2).contains(pos)) {
                hit.view = v;
                break;
            }
    }
    std::vector<DesignerObject> selection = selection_;
    const auto found = std::find(selection.begin(), selection.end(), hit);
    // A press on no band clears the selection; Shift toggles the hit in or out; a plain press on
    // something already selected leaves a multiple selection in place so all of it can be dragged.
    if (hit.band < 0) selection.clear();
    else if (event->modifiers() & Qt::ShiftModifier) {
        if (found != selection.end()) selection.erase(found);
        else selection.push_back(hit);
    } else if (found == selection.end()) selection = {hit};
    setSelection(std::move(selection));
    // A move begins only when the hit is a view that is still selected after the toggle, and it
    // carries every selected view.
    if (hit.view >= 0 && std::find(selection_.begin(), selection_.end(), hit) != selection_.end()) {
        drag_ = Drag::Move;
        originals_.clear();
        for (const DesignerObject& o : selection_)
            if (o.view >= 0) {
                const TOvMemoView& v = page.Bands[o.band].Views[o.view];
                originals_.push_back({o, QRect(v.Left, v.Top, v.Width, v.Height)});
            }
    }
}

void DesignerPage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::None) {
        bool overHandle = false;
        for (const DesignerObject& o : selection_)
            overHandle = overHandle || (o.view >= 0 && handleRect(o.band, o.view).contains(pos));
        setCursor(overHandle ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        return;
    }
    // Offsets from the press point in page units, so a 20-pixel drag at zoom 2 moves 10.
    const int dx = static_cast<int>(std::lround((pos.x() - pressPos_.x()) / zoom_));
    const int dy = static_cast<int>(std::lround((pos.y() - pressPos_.y()) / zoom_));
    if (!dragChanged_) {
        // Movement totalling under 2 widget pixels is ignored, so a plain click makes no edit.
        if (std::abs(pos.x() - pressPos_.x()) + std::abs(pos.y() - pressPos_.y()) < 2) return;
        // Called once per drag, before the first write through editPage.
        designer_->beginChange();
        dragChanged_ = true;
    }
    ReportPage& page = designer_->editPage();
    // New values are taken from the originals each time rather than added up, so rounding and
    // snapping never accumulate: Left 40 dragged 13 with grid 8 gives snap(53) = 56.
    for (const Original& o : originals_) {
        TOvSecView& band = page.Bands[o.object.band];
        if (drag_ == Drag::ResizeBand) {
            band.Height = std::max(snap(o.rect.height() + dy), 1);
            continue;
        }
        TOvMemoView& v = band.Views[o.object.view];
        if (drag_ == Drag::Move) {
            v.Left = snap(o.rect.left() + dx);
            v.Top = snap(o.rect.top() + dy);
        } else {
            // The right and bottom edges are snapped rather than the size; a line may reach width
            // 0 and a memo keeps at least 1.
            v.Width = std::max(snap(o.rect.left() + o.rect.width() + dx) - o.rect.left(), v.kind == ViewKind::Line ? 0 : 1);
            v.Height = std::max(snap(o.rect.top() + o.rect.height() + dy) - o.rect.top(), 0);
        }
    }
    // A band's new height moves everything below it and resizes the page.
    if (drag_ == Drag::ResizeBand) relayout();
    update();
}

void DesignerPage::mouseReleaseEvent(QMouseEvent*) {
    // changed() comes only for a drag that edited something, matching the beginChange made in
    // mouseMoveEvent.
    if (drag_ != Drag::None && dragChanged_) designer_->changed();
    drag_ = Drag::None;
    dragChanged_ = false;
    originals_.clear();
}

void DesignerPage::nudge(int dx, int dy, bool resize) {
    bool any = false;
    for (const DesignerObject& o : selection_) any = any || o.view >= 0;
    // Bands in the selection are left alone; with no view selected nothing is begun or reported.
    if (!any) return;
    designer_->beginChange();
    ReportPage& page = designer_->editPage();
    for (const DesignerObject& o : selection_) {
        if (o.view < 0) continue;
        TOvMemoView& v = page.Bands[o.band].Views[o.view];
        if (resize) {
            // Nudges move by one page unit and skip the grid; sizes stop at 0.
            v.Width = std::max(v.Width + dx, 0);
            v.Height = std::max(v.Height + dy, 0);
        } else {
            v.Left += dx;
            v.Top += dy;
        }
    }
    designer_->changed();
}

void DesignerPage::keyPressEvent(QKeyEvent* event) {
    // Shift with an arrow resizes instead of moving.
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Left: nudge(-1, 0, resize); return;
        case Qt::Key_Right: nudge(1, 0, resize); return;
        case Qt::Key_Up: nudge(0, -1, resize); return;
        case Qt::Key_Down: nudge(0, 1, resize); return;
        case Qt::Key_Delete: designer_->deleteSelection(); return;
        case Qt::Key_Escape: setSelection({}); return;
        default: QWidget::keyPressEvent(event);
    }
}

void DesignerPage::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kFieldMime)) event->acceptProposedAction();
}

void DesignerPage::dragMoveEvent(QDragMoveEvent* event) {
    // A drag is accepted only while it is over a band, so a drop always has a band to go into.
    if (event->mimeData()->hasFormat(kFieldMime) && bandAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerPage::dropEvent(QDropEvent* event) {
    QPoint local;
    const int band = bandAt(event->position().toPoint(), &local);
    // The payload is read as UTF-8 and split into its two lines, which are handed to dropField in
    // order.
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(kFieldMime)).split('\n');
    if (band < 0 || parts.size() != 2) return;
    designer_->dropField(band, QPoint(snap(local.x()), snap(local.y())), parts[0], parts[1]);
    event->acceptProposedAction();
}
