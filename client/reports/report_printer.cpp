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
#include "client/reports/report_engine.h"

namespace {

QColor colourOf(std::uint32_t bgr) { return toQColor(static_cast<TColor>(bgr)); }

QFont fontOf(const TOvMemoView& view) {
    QFont font(view.FontName);
    // Pixel sizes keep the point size right whatever the device's resolution.
    font.setPixelSize(std::max(1, static_cast<int>(view.FontSize * 96.0 / 72.0 + 0.5)));
    font.setBold(view.FontStyle & fsBold);
    font.setItalic(view.FontStyle & fsItalic);
    font.setUnderline(view.FontStyle & fsUnderline);
    font.setStrikeOut(view.FontStyle & fsStrikeOut);
    return font;
}

Qt::Alignment alignmentOf(std::int32_t alignment) {
    Qt::Alignment a;
    switch (alignment & 3) {
        case frtaRight: a = Qt::AlignRight; break;
        case frtaCenter: a = Qt::AlignHCenter; break;
        case frtaJustify: a = Qt::AlignJustify; break;
        default: a = Qt::AlignLeft;
    }
    return a | ((alignment & 12) == frtaMiddle ? Qt::AlignVCenter : (alignment & 12) == frtaBottom ? Qt::AlignBottom : Qt::AlignTop);
}

// The start of a memo's text that its rectangle can show. A line holds no more characters than the
// rectangle's width holds sixteenths of the font's size (the narrowest glyph drawn), and the
// rectangle no more lines than its height holds the font's size; a text longer than that is cut
// there, so that a memo of 65,000 letters is laid out as the few lines it shows, on screen, on
// paper and in a PDF alike. Only characters that draw nothing (zero-width marks) could have shown
// beyond the cut. Nothing when the whole text may show.
std::optional<QString> shownStart(const QString& text, const QRectF& rect, const QFont& font) {
    const double size = std::max(1, font.pixelSize());
    const double perLine = std::ceil(std::max(0.0, rect.width()) * 16 / size) + 1;
    const double lines = std::ceil(std::max(0.0, rect.height()) / size) + 1;
    const double most = perLine * lines;
    if (static_cast<double>(text.size()) <= most) return std::nullopt;
    qsizetype cut = static_cast<qsizetype>(most);
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut);
}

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
    const QFont font = fontOf(view);
    painter.setFont(font);
    painter.setPen(colourOf(view.FontColor));
    const QRectF inside = r.adjusted(2, 1, -2, -1);
    const std::optional<QString> start = shownStart(object.text, inside, font);
    // A text cut to what the memo shows is drawn from its first line down, as it is read.
    QTextOption option(start ? alignmentOf(view.Alignment & 3) : alignmentOf(view.Alignment));
    option.setWrapMode(view.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    painter.save();
    painter.setClipRect(r);
    painter.drawText(inside, start.value_or(object.text), option);
    painter.restore();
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
