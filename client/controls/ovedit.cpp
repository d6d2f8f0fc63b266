#include "client/controls/ovedit.h"

#include <QKeyEvent>

#include "client/controls/quoted_text.h"
#include "platform/codepage.h"

namespace {
// The most characters of the text an integer entry's refusal quotes.
constexpr int kIntegerQuoteChars = 40;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// True when the character's first byte in GBK lies in 129 to 255, as every Chinese character's does.
bool isDoubleByte(QChar character) {
    if (character.unicode() < 0x80) return false;
    try {
        const std::string gbk = orvex::codepage::utf8ToGbk(QString(character).toUtf8().toStdString());
        return !gbk.empty() && static_cast<unsigned char>(gbk[0]) >= 129;
    } catch (const orvex::codepage::CodePageError&) {
        return false;
    }
}

// Reads a decimal integer of 32 bits: leading blanks, an optional sign, digits.
bool readInteger(const QString& text, int& value) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
    if (i >= text.size()) return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i].unicode())) return false;
        result = result * 10 + (text[i].unicode() - u'0');
        if (result > 2147483648LL) return false;
    }
    if (negative) result = -result;
    if (result > 2147483647LL) return false;
    value = static_cast<int>(result);
    return true;
}

}  // namespace

TOvEdit::TOvEdit(QWidget* parent) : TOvCustomDBEdit(parent) {}

void TOvEdit::set_FmtStr(TFmtType type) {
    fmtStr_ = type;
    SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool TOvEdit::Accepts(TFmtType type, QChar character) {
    const char16_t c = character.unicode();
    if (c == u'\b') return true;
    switch (type) {
        case TFmtType::etAllPrintable: return true;
        case TFmtType::etCharacter: return c == u' ' || isLetter(c);
        case TFmtType::etDigital: return isDigit(c);
        case TFmtType::etString: return c == u' ' || isDigit(c) || isLetter(c);
        case TFmtType::etNumeral: return c == u'-' || c == u'.' || isDigit(c);
        case TFmtType::etInteger: return c == u'-' || isDigit(c);
        case TFmtType::etChinese: return isDoubleByte(character);
        case TFmtType::etDigitalnChar: return c == u' ' || isDigit(c) || isLetter(c) || isDoubleByte(character);
    }
    return true;
}

bool TOvEdit::TakesCharacter(QChar character) const {
    return TOvCustomDBEdit::TakesCharacter(character) && Accepts(fmtStr_, character);
}

void TOvEdit::keyPressEvent(QKeyEvent* event) {
    // Characters arriving in one event (an input method's commit) are filtered one by one.
    if (IsTypedCharacter(event)) {
        QString kept;
        for (QChar c : event->text())
            if (Accepts(fmtStr_, c)) kept += c;
        if (kept.isEmpty()) {
            event->accept();
            return;
        }
        if (kept != event->text()) {
            QKeyEvent filtered(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat());
            DBEditKeyPress(&filtered);
            return;
        }
    }
    DBEditKeyPress(event);
}

bool TOvEdit::DoExit() {
    if (fmtStr_ == TFmtType::etInteger && !text().isEmpty()) {
        int value = 0;
        if (!readInteger(text(), value)) {
            // The quote is short enough for the box to show it whole on one line: a long run of
            // digits has no place to wrap.
            const EOvEditError error(("无效的整数" + orvex::client::quotedPart(text(), kIntegerQuoteChars)).toStdString());
            RefuseLeave([&error] { orvex::client::ShowException(error); });
            return false;
        }
        setText(QString::number(value));
    }
    return TOvCustomDBEdit::DoExit();
}
