#include "client/reports/report_printer.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QTextOption>

#include "client/controls/controls_common.h"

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
    painter.setFont(fontOf(view));
    painter.setPen(colourOf(view.FontColor));
    QTextOption option(alignmentOf(view.Alignment));
    option.setWrapMode(view.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    painter.save();
    painter.setClipRect(r);
    painter.drawText(r.adjusted(2, 1, -2, -1), object.text, option);
    painter.restore();
}

}  // namespace

void paintPreparedPage(QPainter& painter, const PreparedPage& page) {
    painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
    for (const PreparedObject& object : page.objects) paintObject(painter, object);
}

void setUpPrinter(QPrinter& printer, const PreparedReport& report) {
    printer.setFullPage(true);
    if (report.pages.empty()) return;
    const PreparedPage& first = report.pages.front();
    const QPageSize size(first.sizeMm, QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

void paintPages(QPainter& painter, QPrinter& printer, const PreparedReport& report, int from, int to) {
    const int last = static_cast<int>(report.pages.size());
    const int first = from > 0 ? from : 1;
    const int end = to > 0 ? std::min(to, last) : last;
    const double scale = printer.resolution() / 96.0;
    for (int n = first; n <= end; ++n) {
        if (n > first) printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        paintPreparedPage(painter, report.pages[static_cast<std::size_t>(n - 1)]);
        painter.restore();
    }
}

bool printReport(const PreparedReport& report, QPrinter& printer, QString* error, int from, int to) {
    setUpPrinter(printer, report);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("无法开始打印: %1").arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
        return false;
    }
    paintPages(painter, printer, report, from, to);
    return painter.end();
}

bool exportPdf(const PreparedReport& report, const QString& fileName, QString* error) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setCreator(QStringLiteral("Orvex"));
    if (report.document) printer.setDocName(report.document->Info.Name);
    return printReport(report, printer, error);
}
