/*
 * Decides which characters a text entry keeps and words the notices about a paste that changed.
 * HoldsInText combines IsControlCharacter and IsNonCharacter. WithoutControlCharacters scans for
 * the first refused character and only then builds a copy through KeptText, which judges each
 * surrogate pair as a whole. TEntryTextValidator applies that filter to every text and then the
 * GBK byte limit.
 */
#include "client/controls/input_rules.h"

#include "client/controls/controls_common.h"

namespace orvex::client {

bool IsControlCharacter(QChar character) {
    const char16_t c = character.unicode();
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    switch (c) {
        case 0x061C: case 0x200E: case 0x200F: case 0x2028: case 0x2029: case 0xFEFF: return true;
        default: return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    }
}

bool IsNonCharacter(char32_t codePoint) {
    // Masking with 0xFFFE catches the last two code points of every plane: 0x1FFFF & 0xFFFE gives
    // 0xFFFE.
    return (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

bool HoldsInText(QChar character, bool multiLine) {
    if (IsNonCharacter(character.unicode())) return false;
    if (!IsControlCharacter(character)) return true;
    const char16_t c = character.unicode();
    return multiLine && (c == u'\t' || c == u'\n' || c == u'\r');
}

QString KeptText(const QString& text, const std::function<bool(QChar)>& takes) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // takes() sees only the high half of a pair, and the low half is skipped with it; a
        // surrogate with no partner fails both branches and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!IsNonCharacter(QChar::surrogateToUcs4(c, text[i + 1])) && takes(c)) kept.append(c).append(text[i + 1]);
            ++i;
        } else if (!c.isSurrogate() && !IsNonCharacter(c.unicode()) && takes(c)) {
            kept += c;
        }
    }
    return kept;
}

QString WithoutControlCharacters(const QString& text, bool multiLine) {
    qsizetype i = 0;
    while (i < text.size() && HoldsInText(text[i], multiLine) && !text[i].isSurrogate()) ++i;
    if (i == text.size()) return text;
    return KeptText(text, [multiLine](QChar c) { return HoldsInText(c, multiLine); });
}

QString WithoutFinalLineBreak(const QString& text) {
    if (text.endsWith(QLatin1String("\r\n"))) return text.chopped(2);
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) return text.chopped(1);
    return text;
}

QString PasteLeftOutText(const QString& hint) {
    QString text = QStringLiteral("粘贴的内容中有本栏不接受的字符，已略去。");
    if (!hint.isEmpty()) text += QLatin1Char('\n') + hint;
    return text;
}

void TellPasteLeftOut(const QString& hint) { ShowHintWarning(PasteLeftOutText(hint)); }

QString PasteCutText(const QString& hint) {
    QString text = QStringLiteral("粘贴的内容超过本栏的长度，只保留了前面的部分。");
    if (!hint.isEmpty()) text += QLatin1Char('\n') + hint;
    return text;
}

void TellPasteChanged(bool leftOut, bool cut, const QString& hint) {
    // When both happen, the hint is given only once, after the cut notice, so one box carries both
    // messages.
    if (leftOut && cut) ShowHintWarning(PasteLeftOutText(QString()) + QLatin1Char('\n') + PasteCutText(hint));
    else if (leftOut) TellPasteLeftOut(hint);
    else if (cut) ShowHintWarning(PasteCutText(hint));
}

QValidator::State TEntryTextValidator::validate(QString& input, int& position) const {
    const QString kept = WithoutControlCharacters(input, false);
    if (kept.size() != input.size()) {
        // The caret keeps its place among the characters that stay.
        position = static_cast<int>(WithoutControlCharacters(input.left(position), false).size());
        input = kept;
    }
    // The byte limit is checked after filtering; Invalid makes the line edit reject the keystroke.
    if (maxBytes > 0 && gbkLength(input) > maxBytes) return Invalid;
    return Acceptable;
}

}  // namespace orvex::client
