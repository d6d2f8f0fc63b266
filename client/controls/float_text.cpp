/*
 * Turns the numeric entries' texts into numbers and back, using the platform's decimal and
 * thousand separators. Typed text goes through NumberInputText (full-width forms to ASCII), then
 * CleanNumberText, which ReadNumberText, GroupNumberText, HoldsMoreDecimals and AcceptsNumberText
 * all call before they look for a separator. AcceptsNumberText judges each keystroke by reading
 * the cleaned text, and by ReadExactNumber once it ends in a digit. For output, EditFormatOf
 * reduces a display format to its placeholders, FormatNumber writes a value with them and hands it
 * to GroupNumberText, and FormatFloatPicture picks a section and wraps the digits in that
 * section's literals.
 */
#include "client/controls/float_text.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <QRegularExpression>

#include "client/controls/controls_common.h"
#include "platform/formats.h"

namespace orvex::client {

namespace {
// Both separators are asked of the platform's formats on every call, not kept here, and are taken
// as single Latin-1 characters.
QChar decimalSeparator() { return QLatin1Char(orvex::formats::decimalSeparator()); }
QChar thousandSeparator() { return QLatin1Char(orvex::formats::thousandSeparator()); }
}  // namespace

QString NumberInputText(const QString& text) {
    QString read = text;
    for (QChar& c : read)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
    return read;
}

// The thousand separator is removed first, so the later replacing of "," or "." can never turn
// grouping into a decimal point. With "." decimal and "," thousands, "1,234.5" loses its comma and
// both replaces are skipped, giving "1234.5". When both separators are the same character, nothing
// is removed.
QString CleanNumberText(const QString& text) {
    QString result = trimmed(text);
    const QChar dec = decimalSeparator(), thou = thousandSeparator();
    if (dec != thou) result.remove(thou);
    if (dec != QLatin1Char('.') && thou != QLatin1Char('.')) result.replace(QLatin1Char('.'), dec);
    if (dec != QLatin1Char(',') && thou != QLatin1Char(',')) result.replace(QLatin1Char(','), dec);
    return result;
}

// Expects a text that CleanNumberText accepts. The decimal separator becomes "." before parsing,
// so with "," as the decimal, "1,5" is read as 1.5. A lone sign reads as 0 so that a "-" just
// typed is not refused, and a value that overflows to infinity, such as "1e999", is refused as no
// number.
std::optional<double> ReadNumberText(const QString& text) {
    const QString clean = CleanNumberText(text);
    if (clean.isEmpty()) return std::nullopt;
    if (clean == QLatin1String("-") || clean == QLatin1String("+")) return 0.0;
    QString plain = clean;
    if (decimalSeparator() != QLatin1Char('.')) plain.replace(decimalSeparator(), QLatin1Char('.'));
    double value = 0;
    const std::string utf8 = plain.toStdString();
    std::string_view digits(utf8);
    // The platform's conversion takes a leading "+", which the stored-number parser does not.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!orvex::formats::parseFloat(digits, value) || !std::isfinite(value))
        throw std::invalid_argument("输入的浮点数无效");
    return value;
}

// For min 0 and max 10, 12 becomes 10. For inverted limits min 5 and max 0, only min applies: 3
// becomes 5 and 100 stays 100. For min 0 and max -5, only max applies: 7 becomes -5. Inverted
// limits that are both nonzero leave the value unchanged.
double ApplyLimits(double value, const NumberLimits& limits) {
    const double min = limits.min, max = limits.max;
    if (max == min) return value;
    if (max > min) return value < min ? min : (value > max ? max : value);
    if (max == 0) return value < min ? min : value;
    if (min == 0) return value > max ? max : value;
    return value;
}

QString GroupNumberText(const QString& text, const QString& editFormat) {
    if (text.isEmpty() || text == QLatin1String("-")) return text;
    QString clean = CleanNumberText(text);
    QString sign;
    // The sign is taken off before grouping so it is never counted as a digit; a lone "-" was
    // already returned unchanged above.
    if (!clean.isEmpty() && (clean[0] == QLatin1Char('-') || clean[0] == QLatin1Char('+'))) {
        sign = clean.left(1);
        clean.remove(0, 1);
    }
    qsizetype end = clean.size();
    const qsizetype dec = clean.indexOf(decimalSeparator());
    const qsizetype exp = clean.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (dec >= 0) end = dec;
    if (exp >= 0 && exp < end) end = exp;
    QString digits = clean.left(end);
    const QString tail = clean.mid(end);
    if (editFormat.contains(QLatin1Char(','))) {
        // Inserts from the right every three digits. Each insert shifts only the characters after
        // it, so the smaller indices still to come stay valid: "-1234567.5" with a format holding
        // "," becomes "-1,234,567.5".
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, thousandSeparator());
    }
    return sign + digits + tail;
}

QString EditFormatOf(const QString& displayFormat, int decimals) {
    // With no format, the result has grouping and the given decimals as fixed zeros: 2 gives
    // ",#.00" and 0 gives ",#." with nothing after the point.
    if (displayFormat.isEmpty()) return QStringLiteral(",#.") + QString(decimals, QLatin1Char('0'));
    QString result;
    QChar quote;
    for (qsizetype i = 0; i < displayFormat.size(); ++i) {
        const QChar c = displayFormat[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(';')) break;
        // "0.00E+00" reduces to "0.00": the E, its sign and the "0"/"#" run after it are skipped
        // together.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < displayFormat.size() &&
            (displayFormat[i + 1] == QLatin1Char('+') || displayFormat[i + 1] == QLatin1Char('-'))) {
            // An exponent and its digits are no part of what the operator types.
            i += 1;
            while (i + 1 < displayFormat.size() && (displayFormat[i + 1] == QLatin1Char('0') || displayFormat[i + 1] == QLatin1Char('#'))) ++i;
            continue;
        }
        if (QStringLiteral("0#,.").contains(c)) result += c;
    }
    return result;
}

// Counts only the digits between the separator and any exponent: "1.234e5" holds three decimals,
// so it exceeds 2. A text with no separator never exceeds.
bool HoldsMoreDecimals(const QString& text, int decimals) {
    const QString clean = CleanNumberText(text);
    const qsizetype dec = clean.indexOf(decimalSeparator());
    if (dec < 0) return false;
    qsizetype end = clean.indexOf(QLatin1Char('E'), dec, Qt::CaseInsensitive);
    if (end < 0) end = clean.size();
    return end - dec - 1 > decimals;
}

bool AcceptsNumberText(const QString& text, int decimals, const NumberLimits& limits) {
    // The checks run in this order: decimals first, then an empty text is accepted so the entry
    // can be cleared, then only digits, signs, E and the separator may appear, and only then is
    // the text read.
    if (HoldsMoreDecimals(text, decimals)) return false;
    const QString clean = CleanNumberText(text);
    if (clean.isEmpty()) return true;
    for (QChar c : clean)
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('E') &&
            c != QLatin1Char('e') && c != decimalSeparator())
            return false;
    double value = 0;
    try {
        // A point still waiting for its digit (".", "-.") is read as it will be once the digit comes.
        value = ReadNumberText(clean.back() == decimalSeparator() ? clean + QLatin1Char('0') : clean).value_or(0);
        // A text that stands as a number is read as it will be when the entry is left: an exponent
        // that writes out more decimals, or a digit beyond what a number keeps, is refused now.
        if (clean.back().isDigit()) ReadExactNumber(clean, decimals);
    } catch (const std::invalid_argument&) {
        // A text that still holds a separator the cleaning left in place, or an exponent beyond
        // what ReadExactNumber keeps, ends here.
        return false;
    }
    // A sign alone reads as 0 and is accepted; what follows it must keep the number in range.
    if (value < 0 && limits.min >= 0 && limits.max > 0) return false;
    return true;
}

QString FormatNumber(double value, const QString& editFormat) {
    const qsizetype dec = editFormat.indexOf(QLatin1Char('.'));
    // All places after the point count as decimals, and only the "0" places are always shown:
    // ".0##" gives 3 decimals and 1 zero, so 2.5 prints "2.500" and is chopped to "2.5", while 2
    // is chopped to "2.0".
    const int decimals = dec < 0 ? 0 : static_cast<int>(editFormat.size() - dec - 1);
    const int zeros = dec < 0 ? 0 : static_cast<int>(editFormat.mid(dec + 1).count(QLatin1Char('0')));
    QString text = QString::number(value, 'f', decimals);
    // Drops the minus from a value that rounds to zero: -0.001 at two decimals prints "-0.00" and
    // shows "0.00".
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0) text.remove(0, 1);
    if (decimals > zeros) {
        // "#" places show only the digits that are there.
        while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')) &&
               text.size() - text.indexOf(QLatin1Char('.')) - 1 > zeros)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // The separator is swapped only after chopping, because the chop looks for the "." that
    // QString::number writes.
    text.replace(QLatin1Char('.'), decimalSeparator());
    return GroupNumberText(text, editFormat);
}

// The sections are chosen by sign: "0.00;(0.00);zero" shows -3 as "(3.00)" with no minus, because
// the negative section carries its own. An empty display format yields ",#.", so 1234.6 shows as
// "1,235".
QString FormatFloatPicture(double value, const QString& displayFormat) {
    // Sections split outside quotes.
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : displayFormat) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.push_back(QString());
            continue;
        }
        sections.back() += c;
    }
    QString section = sections[0];
    bool sign = value < 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const QString digits = EditFormatOf(section, 0);
    // A section without placeholders shows only its text.
    QString number = digits.isEmpty() ? QString() : FormatNumber(std::abs(value), digits);
    // A minus is added only when a nonzero digit shows, so -0.001 under "0.00" shows "0.00".
    if (sign && number.contains(QRegularExpression(QStringLiteral("[1-9]")))) number.prepend(QLatin1Char('-'));
    // The literals before the first placeholder and after the last one stay where they are.
    QString before, after;
    bool seenDigits = false;
    quote = QChar();
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else (seenDigits ? after : before) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (QStringLiteral("0#,.").contains(c)) {
            seenDigits = true;
            // Literals between placeholders are dropped: "$#,##0.00 USD" keeps "$" before the
            // number and " USD" after it. The quote characters themselves are never copied.
            after.clear();  // only what follows the last placeholder is a suffix
            continue;
        }
        (seenDigits ? after : before) += c;
    }
    return before + number + after;
}

}  // namespace orvex::client
