#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include <QAbstractScrollArea>

#include "client/reports/prepared_report.h"

class QTimer;

// The pages of a prepared report one under the other, each painted only while it is in view: a
// preview of many pages or of long texts shows its first page at once and keeps no picture of a
// page beyond the prepared report itself. A laid-out report's page is written when it comes into
// view and let go when it leaves it, so the report holds the objects of the pages in view only.
// A page that takes long to write is written in slices between which the event loop runs, shown as
// being written meanwhile: the view repaints, scrolls and answers keys while it is written. Zoom,
// whole page and page width as a print preview has them; opens at the page's width; Home, End,
// PgUp and PgDn go to the first, last, previous and next page. Does not own the report, which must
// outlive it. Main thread only.
class TPreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPreviewPages(PreparedReport& report, QWidget* parent = nullptr);

    int pageCount() const { return static_cast<int>(report_.pages.size()); }
    // The page in the middle of the view, 1-based; 0 without pages.
    int currentPage() const;
    // Scrolls the page (1-based, held within the pages) to the top of the view.
    void setCurrentPage(int page);
    double zoomFactor() const { return zoom_; }
    void fitInView();
    void fitToWidth();
    void zoomIn();
    void zoomOut();
    // The pages (0-based: the first and one past the last) that meet the view.
    std::pair<int, int> pagesInView() const;
    // How many of the pages have been painted since the view was made: a page never in view is not.
    int pagesPainted() const { return static_cast<int>(std::count(painted_.begin(), painted_.end(), true)); }

signals:
    // The zoom, the size or the page in view changed.
    void previewChanged();
    // A page in view could not be written; raised once per page, after the paint.
    void pageFailed(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { None, Page, Width };
    void setZoom(double zoom, Fit fit);
    // Places the pages at the zoom and sets the scroll bars' ranges.
    void layoutPages();
    // The page's rectangle in the view's content, at the zoom.
    QRectF pageRect(int index) const;
    double widestPage() const;
    // Paints the page at the painter's origin (the objects reaching into `shown`, in the page's
    // pixels), writing it first while `stop` lets it; a page not written yet is painted as being
    // written and goes on in the next slices, a page that cannot be written is painted blank with
    // the reason. True when the writing failed now.
    bool paintPage(QPainter& painter, int index, const QRectF& shown, const std::function<bool()>& stop);
    // Writes a slice of the pages in view that are not written yet, telling a page that cannot be.
    void writeSlice();
    // Whether a page among from..to (0-based, the last excluded) could not be written.
    bool failureInView(int from, int to) const;

    PreparedReport& report_;
    double zoom_ = 1;
    Fit fit_ = Fit::Width;
    std::vector<double> tops_;  // each page's top in the content, at the zoom
    double contentWidth_ = 0, contentHeight_ = 0;
    std::vector<bool> painted_;
    std::vector<QString> failed_;  // why a page in view could not be written, by page
    QTimer* writing_;              // the next slice of the pages in view still to write
};
