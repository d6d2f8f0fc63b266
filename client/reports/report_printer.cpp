#include "client/reports/report_printer.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTextOption>

#include "client/controls/controls_common.h"
#include "client/reports/memo_text.h"
#include "client/reports/report_engine.h"

namespace {

QColor colourOf(std::uint32_t bgr) { return toQColor(static_cast<TColor>(bgr)); }

void paintObject(QPainter& painter, const PreparedObject& object) {
    const TOvMemoView& view = *object.view;
    if (!view.Visible) return;
    const QRectF& r = object.rect;
    QPen pen(colourOf(view.FrameColor));
    pen.setWidthF(std::max(0.5, static_cast<double>(view.FrameWidth)));
    if (view.kind == ViewKind::Line) {
        painter.setPen(pen);
        painter.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    if (view.FillColor >= 0) painter.fillRect(r, colourOf(static_cast<std::uint32_t>(view.FillColor)));
    painter.setPen(pen);
    if (view.FrameTyp & frameLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (view.FrameTyp & frameTop) painter.drawLine(r.topLeft(), r.topRight());
    if (view.FrameTyp & frameRight) painter.drawLine(r.topRight(), r.bottomRight());
    if (view.FrameTyp & frameBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (object.text.isEmpty()) return;
    painter.setPen(colourOf(view.FontColor));
    DrawMemoText(painter, view, object.text, r);
}

}  // namespace

void paintPreparedPage(QPainter& painter, const PreparedPage& page, const QRectF& shown) {
    painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
    for (const PreparedObject& object : page.objects) {
        // Laying a text out costs the same whether it is clipped or not: what is not shown is left.
        if (!shown.isNull()) {
            const double pad = std::max(1, object.view->FrameWidth) + 1.0;
            if (!object.rect.normalized().adjusted(-pad, -pad, pad, pad).intersects(shown)) continue;
        }
        paintObject(painter, object);
    }
}

void setUpPrinter(QPrinter& printer, const PreparedReport& report) {
    printer.setFullPage(true);
    if (report.pages.empty()) return;
    const PreparedPage& first = report.pages.front();
    const QPageSize size(first.sizeMm, QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

bool paintPages(QPainter& painter, QPrinter& printer, PreparedReport& report, int from, int to,
                const OutputProgress& progress) {
    const int last = static_cast<int>(report.pages.size());
    const int first = from > 0 ? from : 1;
    const int end = to > 0 ? std::min(to, last) : last;
    const int total = std::max(0, end - first + 1);
    const double scale = printer.resolution() / 96.0;
    // The work between two tellings of the progress: a slice of a page's writing or painting.
    std::function<bool()> slice = writingSliceFromNow();
    const auto sliceOver = [&] { return progress && slice(); };
    const auto goOn = [&](int done) {
        if (!progress) return true;
        const bool on = progress(done, total);
        slice = writingSliceFromNow();
        return on;
    };
    for (int n = first; n <= end; ++n) {
        const auto index = static_cast<std::size_t>(n - 1);
        const int done = n - first;
        if (!goOn(done)) return false;
        // Written for the paper apart from the pages the preview shows, and let go after: a long
        // report holds one page at a time, and the preview may let go of its pages meanwhile.
        PreparedPage page = report.pageApart(index);
        while (!report.writeApart(index, page, sliceOver))
            if (!goOn(done)) return false;
        if (n > first) printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
        for (const PreparedObject& object : page.objects) {
            paintObject(painter, object);
            if (sliceOver() && !goOn(done)) {
                painter.restore();
                return false;
            }
        }
        painter.restore();
    }
    return goOn(total);
}

bool printReport(PreparedReport& report, QPrinter& printer, QString* error, int from, int to,
                 const OutputProgress& progress) {
    // No page is no document: a printer would still put out one blank sheet.
    if (report.empty()) {
        if (error) *error = QString::fromUtf8(kNoPagesMessage);
        return false;
    }
    setUpPrinter(printer, report);
    const QString target = printer.outputFileName();
    const QString cannotStart =
        QStringLiteral("无法开始打印: %1").arg(target.isEmpty() ? printer.printerName() : target);
    if (error) error->clear();
    // A file is written under a name of its own beside the one asked for, removed unless whole.
    std::optional<QTemporaryFile> part;
    if (!target.isEmpty()) {
        part.emplace(target + QStringLiteral(".XXXXXX"));
        if (!part->open()) {
            if (error) *error = cannotStart;
            return false;
        }
        part->close();
        printer.setOutputFileName(part->fileName());
    }
    // The printer names the file asked for again, whatever the outcome.
    const auto named = qScopeGuard([&] { printer.setOutputFileName(target); });
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = cannotStart;
        return false;
    }
    bool whole = false;
    try {
        whole = paintPages(painter, printer, report, from, to, progress);
    } catch (const ReportError& e) {
        // A page that cannot be written ends the printing.
        if (error) *error = QString::fromUtf8(e.what());
    }
    if (!whole) {
        printer.abort();
        painter.end();
        return false;
    }
    if (!painter.end()) {
        if (error) *error = cannotStart;
        return false;
    }
    if (part) {
        // The finished file takes the place of the one asked for in one step.
        part->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
        if (std::rename(QFile::encodeName(part->fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
            if (error) *error = cannotStart;
            return false;
        }
        part->setAutoRemove(false);
    }
    return true;
}

bool exportPdf(PreparedReport& report, const QString& fileName, QString* error, const OutputProgress& progress) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setCreator(QStringLiteral("Orvex"));
    if (report.document) printer.setDocName(report.document->Info.Name);
    return printReport(report, printer, error, 0, 0, progress);
}
