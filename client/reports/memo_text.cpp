#include "client/reports/memo_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace {

// The mark that ends a text cut short, as the grid ends a cell's.
const QChar kCutMark(0x2026);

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

QRectF insideOf(const QRectF& memo) { return memo.adjusted(2, 1, -2, -1); }

// The start of a memo's text that its rectangle can show. A line holds no more characters than the
// rectangle's width holds sixteenths of the font's size (the narrowest glyph drawn), and the
// rectangle no more lines than its height holds the font's size; a text longer than that is cut
// there, so that a memo of 65,000 letters is laid out as the few lines it shows. Only characters
// that draw nothing (zero-width marks) could have shown beyond the cut. Nothing when the whole text
// may show.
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

struct Line {
    int start = 0, length = 0;
    double bottom = 0;  // from the text's top
};

// The lines the text breaks into within the width, as QPainter::drawText breaks them.
std::vector<Line> linesOf(const QString& text, const QFont& font, bool wrap, double width) {
    QString laid = text;
    laid.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator)).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    std::vector<Line> lines;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        y += line.height();
        lines.push_back({line.textStart(), line.textLength(), y});
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QFont MemoFont(const TOvMemoView& view) {
    QFont font(view.FontName);
    // Pixel sizes keep the point size right whatever the device's resolution.
    font.setPixelSize(std::max(1, static_cast<int>(view.FontSize * 96.0 / 72.0 + 0.5)));
    font.setBold(view.FontStyle & fsBold);
    font.setItalic(view.FontStyle & fsItalic);
    font.setUnderline(view.FontStyle & fsUnderline);
    font.setStrikeOut(view.FontStyle & fsStrikeOut);
    return font;
}

double MemoTextHeight(const TOvMemoView& view, const QString& text) {
    // A report lays out a memo's text on every record with a few fonts: each is made once.
    static std::map<std::tuple<QString, int, int>, std::pair<QFont, QFontMetricsF>> fonts;
    auto found = fonts.find({view.FontName, view.FontSize, view.FontStyle});
    if (found == fonts.end()) {
        const QFont made = MemoFont(view);
        found = fonts.emplace(std::tuple{view.FontName, view.FontSize, view.FontStyle}, std::pair{made, QFontMetricsF(made)}).first;
    }
    const auto& [font, metrics] = found->second;
    const QRectF inside = insideOf(QRectF(0, 0, view.Width, view.Height));
    // A text more than a tall page could show at half an em a character is measured as that page:
    // the band is held to a page anyway, and the text is not laid out.
    constexpr double kTallestPage = 2000;
    const double size = std::max(1, font.pixelSize());
    if (static_cast<double>(text.size()) > (inside.width() / (size / 2) + 1) * (kTallestPage / size + 1)) return kTallestPage;
    const QString& shown = text;
    // A line of text narrower than the memo, the common case, needs no layout.
    if (!shown.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(shown) <= inside.width())
        return metrics.height() + (view.Height - inside.height());
    const std::vector<Line> lines = linesOf(shown, font, view.WordWrap, inside.width());
    return (lines.empty() ? 0 : lines.back().bottom) + (view.Height - inside.height());
}

void DrawMemoText(QPainter& painter, const TOvMemoView& view, const QString& text, const QRectF& memo) {
    const QFont font = MemoFont(view);
    painter.setFont(font);
    const QRectF inside = insideOf(memo);
    const std::optional<QString> start = shownStart(text, inside, font);
    const QString& shown = start.value_or(text);
    const std::vector<Line> lines = linesOf(shown, font, view.WordWrap, inside.width());
    const QFontMetricsF metrics(font);
    // Half a pixel of room: a line that fits on the page's layout fits on any device.
    const bool fits = !start && (lines.empty() || lines.back().bottom <= inside.height() + 0.5) &&
                      (view.WordWrap || std::all_of(lines.begin(), lines.end(), [&](const Line& l) {
                           return metrics.horizontalAdvance(shown.mid(l.start, l.length)) <= inside.width() + 0.5;
                       }));
    painter.save();
    painter.setClipRect(memo);
    if (fits) {
        QTextOption option(alignmentOf(view.Alignment));
        option.setWrapMode(view.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        painter.drawText(inside, shown, option);
        painter.restore();
        return;
    }
    // The lines that fit whole (one at least), drawn from the first down as they are read; the
    // last of them gives its end to the mark.
    std::size_t count = 1;
    while (count < lines.size() && lines[count].bottom <= inside.height() + 0.5) ++count;
    QStringList rows;
    // A line that does not wrap is marked where it is wider than the memo, too.
    for (std::size_t i = 0; i + 1 < count; ++i)
        rows << metrics.elidedText(shown.mid(lines[i].start, lines[i].length).trimmed(), Qt::ElideRight, inside.width());
    QString rest = shown.mid(lines[count - 1].start);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    rows << metrics.elidedText(rest + kCutMark, Qt::ElideRight, inside.width());
    QTextOption option(alignmentOf(view.Alignment & 3));
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(inside, rows.join(QChar::LineSeparator), option);
    painter.restore();
}
