#pragma once

#include <QString>

#include "client/reports/prepared_report.h"

class QPainter;
class QPrinter;

// Painting prepared pages: on any painter in 96-dpi pixels, on a printer page by page, and into a
// PDF file. Main thread only (fonts).

// Paints one page; the painter's coordinates are pixels at 96 dots per inch.
void paintPreparedPage(QPainter& painter, const PreparedPage& page);

// Sets the printer's paper to the report's first page, without margins.
void setUpPrinter(QPrinter& printer, const PreparedReport& report);

// Paints pages from..to (1-based, inclusive; 0 for all) on a printer already set up and begun by
// the caller's painter, a new printer page before each page but the first. A page of a laid-out
// report is written for it and let go after, unless it was in use; throws ReportError for a page
// that cannot be written.
void paintPages(QPainter& painter, QPrinter& printer, PreparedReport& report, int from = 0, int to = 0);

// Prints the report on the printer (or into the printer's output file); false with the reason
// when the printer cannot be started or a page cannot be written (a half-written file is removed).
bool printReport(PreparedReport& report, QPrinter& printer, QString* error, int from = 0, int to = 0);

// Writes the report as a PDF file; false with the reason when the file cannot be written.
bool exportPdf(PreparedReport& report, const QString& fileName, QString* error);
