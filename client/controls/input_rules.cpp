#include "client/controls/input_rules.h"

#include "client/controls/controls_common.h"

namespace orvex::client {

bool IsControlCharacter(QChar character) {
    const char16_t c = character.unicode();
    return c < 0x20 || c == 0x7F;
}

bool HoldsInText(QChar character, bool multiLine) {
    if (!IsControlCharacter(character)) return true;
    const char16_t c = character.unicode();
    return multiLine && (c == u'\t' || c == u'\n' || c == u'\r');
}

QString WithoutControlCharacters(const QString& text, bool multiLine) {
    qsizetype i = 0;
    while (i < text.size() && HoldsInText(text[i], multiLine)) ++i;
    if (i == text.size()) return text;
    QString kept = text.left(i);
    for (; i < text.size(); ++i)
        if (HoldsInText(text[i], multiLine)) kept += text[i];
    return kept;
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

QValidator::State TEntryTextValidator::validate(QString& input, int& position) const {
    for (qsizetype i = input.size() - 1; i >= 0; --i) {
        if (!IsControlCharacter(input[i])) continue;
        input.remove(i, 1);
        if (i < position) --position;
    }
    if (maxBytes > 0 && gbkLength(input) > maxBytes) return Invalid;
    return Acceptable;
}

}  // namespace orvex::client
