#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "client/reports/report_document.h"

// The prepared report: pages of placed objects with their computed texts, in pixels at 96 dots per
// inch from the page's top-left corner. Tests read it; the preview, printing and PDF export paint
// it. A value; it keeps the template it was prepared from alive, so `view` stays valid.
//
// A report only laid out (ReportEngine::layOut) knows its pages' sizes and where each band goes,
// and computes a page's objects when the page is asked for: a report of many pages or long texts
// shows its first page without computing the others, and holds the objects of the pages in use
// only.

struct PreparedObject {
    const TOvMemoView* view = nullptr;  // style: font, frame, colours, alignment
    const TOvSecView* band = nullptr;   // the band that placed it
    QRectF rect;
    QString text;      // as shown: values through the memo's display format
    QString computed;  // values as they are
};

struct PreparedPage {
    QSizeF size;  // pixels
    QSizeF sizeMm;
    bool landscape = false;
    std::vector<PreparedObject> objects;
    bool written = true;          // false while a laid-out page's objects are not computed
    std::size_t heldBytes = 0;    // what its objects and their texts hold
    std::size_t bandsWritten = 0; // of a page being written: the bands whose objects are all placed

    // The objects placed by memos of that name, in placing order.
    std::vector<const PreparedObject*> byName(const QString& memoName) const;
    // The first object whose shown text equals the text, or none.
    const PreparedObject* findText(const QString& text) const;
};

// Computes the objects of a laid-out report's pages: the engine's, kept by the report.
class PageWriter {
public:
    virtual ~PageWriter() = default;
    // Places the page's objects with their texts, going on from those it holds already, until the
    // page is written or `stop` (none: never) answers true, asked after each memo; true when the
    // page is written. Counts the objects in `page.heldBytes`, refusing (ReportError) a page that
    // would take what the report holds besides it (`held`) together with `heldElsewhere` past the
    // bound the report was laid out under; a refused page holds nothing. Pages may be written in
    // turns, a slice of one after a slice of another.
    virtual bool write(std::size_t index, PreparedPage& page, std::size_t held, std::size_t heldElsewhere,
                       const std::function<bool()>& stop) = 0;
};

// How long a page is written, or painted for paper, before the event loop runs again, unless one
// memo's text takes longer: short enough for the windows to answer while a long page is written.
inline constexpr std::chrono::milliseconds kWritingSlice{40};
// A `stop` for PreparedReport::writePage(): true once a writing slice from now is spent.
std::function<bool()> writingSliceFromNow();

struct PreparedReport {
    std::shared_ptr<const ReportDocument> document;
    std::vector<PreparedPage> pages;
    // What the report holds now: the layout, the pages written and their texts.
    std::size_t heldBytes = 0;
    // A laid-out report's writer; none once every page is written for good.
    std::shared_ptr<PageWriter> writer;
    // What others hold towards the same bound, asked each time a page is written (the open
    // previews); none for nothing.
    std::function<std::size_t()> heldElsewhere;

    bool empty() const { return pages.empty(); }
    // The page (0-based) with its objects, written now when it was not; throws ReportError.
    const PreparedPage& page(std::size_t index);
    // Writes more of the page (0-based) until it is written or `stop` answers true, asked after
    // each memo, so that a long page can be written in slices between which the event loop runs;
    // true when the page is written. Throws ReportError; the page then holds nothing.
    bool writePage(std::size_t index, const std::function<bool()>& stop);
    // Drops the objects of a page of a laid-out report, written or begun; it is written again when
    // asked.
    void forgetPage(std::size_t index);
    // The page (0-based) for an output that keeps it apart from the report's own pages (printing
    // and export): a copy of a written page, sharing its texts, or the page still to write with
    // writeApart(), which the report's own writing and letting go of pages cannot touch.
    PreparedPage pageApart(std::size_t index) const;
    // As writePage(), into a page from pageApart(); what it holds counts towards the bound with
    // what the report holds, but not in heldBytes.
    bool writeApart(std::size_t index, PreparedPage& page, const std::function<bool()>& stop);
};
