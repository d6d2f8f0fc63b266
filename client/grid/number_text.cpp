#include "client/grid/number_text.h"

#include <limits>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The digits a plain number text may hold: an optional sign, digits, at most one point.
bool isNumberText(const QString& text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) digits = true;
        else if (text[i] == QLatin1Char('.') && !point) point = true;
        else return false;
    }
    return digits;
}

// A number text with an exponent written out in plain decimals ("5.5e-17" gives
// "0.000000000000000055", "1E3" gives "1000"); an empty text when it is no such number or its
// exponent would make the text absurdly long.
QString withoutExponent(const QString& text) {
    const qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0) return {};
    QString digits = text.left(e);
    if (!isNumberText(digits)) return {};
    bool ok = false;
    const int exponent = text.mid(e + 1).toInt(&ok);
    if (!ok || exponent > 400 || exponent < -400) return {};
    const QString sign = digits.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString();
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0) point = digits.size();
    else digits.remove(point, 1);
    point += exponent;
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (point > digits.size()) digits.append(QString(point - digits.size(), QLatin1Char('0')));
    QString whole = digits.left(point), decimals = digits.mid(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    return sign + whole + (decimals.isEmpty() ? QString() : QLatin1Char('.') + decimals);
}

// A result that rounded to zero shows without a sign: a sum that cancels is "0.00", not "-0.00".
QString unsignedZero(QString text) {
    if (!text.startsWith(QLatin1Char('-'))) return text;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] != QLatin1Char('0') && text[i] != QLatin1Char('.')) return text;
    return text.mid(1);
}

QString roundPlain(const QString& text, int precision);

}  // namespace

QString RoundText(const QString& text, int precision) {
    // Sums and averages come as the shortest text of a double, which may carry an exponent.
    const QString plain = withoutExponent(text);
    return unsignedZero(roundPlain(plain.isEmpty() ? text : plain, precision));
}

namespace {

QString roundPlain(const QString& text, int precision) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) return precision <= 0 ? text : text + QLatin1Char('.') + QString(precision, QLatin1Char('0'));
    const qsizetype decimals = text.size() - point - 1;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (precision <= 0) {
        if (decimals < 1 || !isDigit(text[point + 1])) return text;
        bool ok = false;
        const qlonglong whole = text.left(point).toLongLong(&ok);
        if (!ok || whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min()) return text;
        const qlonglong rounded = text[point + 1] >= QLatin1Char('5') ? (negative ? whole - 1 : whole + 1) : whole;
        return QString::number(rounded);
    }
    if (decimals == precision) return text;
    if (!isNumberText(text)) return text;
    if (decimals < precision) return text + QString(precision - decimals, QLatin1Char('0'));
    QString kept = text.left(point + 1 + precision);
    if (text[point + 1 + precision] < QLatin1Char('5')) return kept;
    // Half away from zero on the digits themselves: through a double, a sum of long amounts would
    // lose its last digits. A number rounded up shows in its shortest form (1.995 shows 2).
    qsizetype i = kept.size() - 1;
    for (; i >= 0 && (kept[i] == QLatin1Char('.') || isDigit(kept[i])); --i) {
        if (kept[i] == QLatin1Char('.')) continue;
        if (kept[i] != QLatin1Char('9')) {
            kept[i] = QChar(kept[i].unicode() + 1);
            break;
        }
        kept[i] = QLatin1Char('0');
    }
    if (i < 0 || !isDigit(kept[i])) kept.insert(i + 1, QLatin1Char('1'));  // nines only: a new first digit
    while (kept.endsWith(QLatin1Char('0'))) kept.chop(1);
    if (kept.endsWith(QLatin1Char('.'))) kept.chop(1);
    return kept;
}

}  // namespace

QString PlainNumberText(const QString& text) {
    const QString plain = withoutExponent(text);
    return plain.isEmpty() ? text : plain;
}

QString GroupThousands(const QString& text, const QString& indicate) {
    const qsizetype sign = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    qsizetype whole = text.indexOf(QLatin1Char('.'));
    if (whole < 0) whole = text.size();
    QString out = text;
    for (qsizetype at = whole - 3; at > sign; at -= 3) out.insert(at, QLatin1Char(','));
    return indicate + out;
}

bool ConditionHolds(const TCellConvert& convert, int condition, const QString& cellText, int dataType) {
    const int kind = convert.ConditionCode(condition);
    const QString value = convert.ConditionValue(condition);
    int order = 0;
    if (dataType == 3) {
        order = QString::compare(cellText, value, Qt::CaseSensitive);
    } else if (dataType == 5) {
        bool okCell = false, okValue = false;
        const int cell = cellText.trimmed().toInt(&okCell);
        const int wanted = value.trimmed().toInt(&okValue);
        if (!okCell || !okValue) return false;
        order = cell < wanted ? -1 : cell > wanted ? 1 : 0;
    } else {
        return false;
    }
    switch (kind) {
        case 1: return order > 0;
        case 2: return order < 0;
        case 3: return order == 0;
        default: return false;
    }
}
