#pragma once

#include <functional>

#include <QRectF>
#include <QString>

#include "client/reports/prepared_report.h"

class QPainter;
class QPrinter;

// Painting prepared pages: on any painter in 96-dpi pixels, on a printer page by page, and into a
// PDF file. Main thread only (fonts, and the report's own functions that pages are written with).

// Why a report without pages is neither previewed, printed nor exported.
inline constexpr char kNoPagesMessage[] = "报表没有页面，没有可以预览、打印或导出的内容";

// Paints one page; the painter's coordinates are pixels at 96 dots per inch. Given a part of the
// page (`shown`, in the page's pixels), only the objects that reach into it are painted.
void paintPreparedPage(QPainter& painter, const PreparedPage& page, const QRectF& shown = {});

// Sets the printer's paper to the report's first page, without margins.
void setUpPrinter(QPrinter& printer, const PreparedReport& report);

// Told how far a long print or export has come, between slices of its work (a page may take
// several): the pages finished and the pages in all. Its answer goes on (true) or cancels (false);
// the caller runs the event loop in it, so that the windows answer while a page is written.
using OutputProgress = std::function<bool(int done, int total)>;

// Paints pages from..to (1-based, inclusive; 0 for all) on a printer already set up and begun by
// the caller's painter, a new printer page before each page but the first. Each page is written
// for the paper apart from the report's own pages and let go after, in slices of a few hundredths
// of a second with `progress` told after each; false when it cancelled. Throws ReportError for a
// page that cannot be written.
bool paintPages(QPainter& painter, QPrinter& printer, PreparedReport& report, int from = 0, int to = 0,
                const OutputProgress& progress = {});

// Prints the report on the printer, or into the printer's output file: written under a temporary
// name beside it and put in its place only when whole, so that a failed or cancelled output leaves
// the file that was there, or none. False with the reason when the report has no pages
// (kNoPagesMessage, nothing written), the printer cannot be started or a page cannot be written;
// false with an empty reason when `progress` cancelled.
bool printReport(PreparedReport& report, QPrinter& printer, QString* error, int from = 0, int to = 0,
                 const OutputProgress& progress = {});

// Writes the report as a PDF file, as printReport() does; false with the reason when the file
// cannot be written, with an empty one when cancelled.
bool exportPdf(PreparedReport& report, const QString& fileName, QString* error, const OutputProgress& progress = {});
