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

QString quotedPart(const QString& text, int maxChars) {
    maxChars = std::max(maxChars, 1);
    if (text.size() <= maxChars) return text;
    return cutQuote(text, maxChars);
}

QString quotedPart(std::string_view utf8, int maxChars) {
    maxChars = std::max(maxChars, 1);
    // A character takes at most three UTF-8 bytes per UTF-16 unit, so these bytes hold more units
    // than the bound and its boundary window.
    const std::size_t enough = static_cast<std::size_t>(maxChars + kBoundaryWindow) * 3 + 4;
    if (utf8.size() <= enough) return quotedPart(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), maxChars);
    std::size_t end = enough;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return cutQuote(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)), maxChars);
}

}  // namespace orvex::client
