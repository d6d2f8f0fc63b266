#include "client/controls/quoted_text.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace orvex::client {

namespace {

// A grapheme boundary depends on the characters next to it only, so a window a little longer than
// the bound tells it without the finder reading (and keeping attributes for) the whole text.
constexpr int kBoundaryWindow = 32;

// The text is longer than maxChars: its cut beginning with the mark.
QString cutQuote(const QString& text, int maxChars) {
    const QString window = text.left(maxChars + kBoundaryWindow);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, window);
    graphemes.setPosition(maxChars);
    qsizetype end = graphemes.isAtBoundary() ? maxChars : graphemes.toPreviousBoundary();
    if (end <= 0) {
        // One sequence of combining marks longer than the bound: cut inside it, but never
        // between the two halves of a surrogate pair.
        end = maxChars;
        if (end > 0 && text[end - 1].isHighSurrogate()) --end;
    }
    return text.left(end) + quotedCutMark();
}

}  // namespace

QString quotedCutMark() { return QStringLiteral("…（已截断）"); }

QString boundedText(const QString& text, int maxChars) {
    maxChars = std::max(maxChars, 1);
    if (text.size() <= maxChars) return text;
    return cutQuote(text, maxChars);
}

namespace {

// Shows what a quote may not carry as U+FFFD and isolates a quote that could reorder its
// surroundings.
QString neutralised(const QString& quote) {
    QString shown;
    shown.reserve(quote.size() + 2);
    bool rightToLeft = false;
    for (qsizetype i = 0; i < quote.size(); ++i) {
        const QChar c = quote[i];
        if (c.isHighSurrogate() && i + 1 < quote.size() && quote[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, quote[i + 1]);
            const auto direction = QChar::direction(code);
            rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL;
            if (QChar::category(code) == QChar::Other_Format) shown += QChar(QChar::ReplacementCharacter);
            else shown.append(c).append(quote[i + 1]);
            ++i;
            continue;
        }
        const auto category = c.category();
        if (c.isSurrogate() || category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            shown += QChar(QChar::ReplacementCharacter);
            continue;
        }
        const auto direction = c.direction();
        rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
        shown += c;
    }
    if (!rightToLeft) return shown;
    return QChar(0x2068) + shown + QChar(0x2069);
}

}  // namespace

QString quotedPart(const QString& text, int maxChars) { return neutralised(boundedText(text, maxChars)); }

QString quotedPart(std::string_view utf8, int maxChars) {
    maxChars = std::max(maxChars, 1);
    // A character takes at most three UTF-8 bytes per UTF-16 unit, so these bytes hold more units
    // than the bound and its boundary window.
    const std::size_t enough = static_cast<std::size_t>(maxChars + kBoundaryWindow) * 3 + 4;
    if (utf8.size() <= enough) return quotedPart(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), maxChars);
    std::size_t end = enough;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return neutralised(cutQuote(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)), maxChars));
}

}  // namespace orvex::client
