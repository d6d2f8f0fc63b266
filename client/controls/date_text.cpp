#include "client/controls/date_text.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <QStringList>

#include "platform/clock.h"
#include "platform/formats.h"

namespace orvex::client {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeap(year)) return 29;
    return lengths[month - 1];
}

struct Run {
    int start = -1, length = 0;
};

// The first run of a letter in the format, compared without regard to case.
Run firstRun(const QString& format, QChar letter) {
    Run run;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i].toUpper() != letter.toUpper()) continue;
        run.start = i;
        while (i < format.size() && format[i].toUpper() == letter.toUpper()) ++i, ++run.length;
        break;
    }
    return run;
}

// The part's number: the run's characters of the text, blanks skipped; nothing when the run is
// absent, all blank or no number. written (when given) receives how many characters it was
// written with.
std::optional<int> readPart(const QString& format, const QString& text, QChar letter, int* written = nullptr) {
    const Run run = firstRun(format, letter);
    if (run.start < 0) return std::nullopt;
    QString digits;
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) digits += text[i];
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    if (written) *written = static_cast<int>(digits.size());
    return value;
}

// A year written with one or two digits is one of the hundred years around now; more digits
// say the year itself, so "0000" stays the year 0, which no date has.
int yearAsWritten(int year, int digits, int currentYear) { return digits <= 2 ? WidenYear(year, currentYear) : year; }

// Makes a date of the parts read: zero parts count as missing and without any part there is no
// date. With completion, missing parts come from today and parts beyond their range are pulled
// back; pulledBack tells whether a part the text gave had to be.
std::optional<DateParts> settleDate(std::optional<int> year, std::optional<int> month, std::optional<int> day,
                                    bool complete, const DateParts& today, bool* pulledBack) {
    const auto given = [](const std::optional<int>& part) { return part && *part != 0; };
    if (!given(year) && !given(month) && !given(day)) return std::nullopt;
    DateParts date{year.value_or(0), month.value_or(0), day.value_or(0)};
    if (complete) {
        if (date.year <= 0) date.year = today.year;
        if (date.month <= 0) date.month = today.month;
        if (date.day <= 0) date.day = today.day;
        const DateParts read = date;
        date.month = std::min(date.month, 12);
        date.year = std::min(date.year, 9999);
        date.day = std::min(date.day, monthLength(date.year, date.month));
        if (pulledBack) {
            *pulledBack = (given(year) && read.year != date.year) || (given(month) && read.month != date.month) ||
                          (given(day) && read.day != date.day);
        }
    }
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return std::nullopt;
    if (date.day < 1 || date.day > monthLength(date.year, date.month)) return std::nullopt;
    return date;
}

bool isFormatLetter(QChar c) { return QStringLiteral("YMDHNS").contains(c.toUpper()); }

}  // namespace

QChar DateSeparator() {
    for (char c : orvex::formats::shortDateFormat())
        if (!std::isalpha(static_cast<unsigned char>(c))) return QLatin1Char(c);
    return QLatin1Char('-');
}

QString DateStyleFormat(TDateStyle style) {
    static const char* formats[] = {"YYYY/MM/DD", "YYYY/MM", "YY/MM/DD", "YY/MM", "MM/DD", "YYYY", "MM", "DD"};
    return QString::fromLatin1(formats[style]).replace(QLatin1Char('/'), DateSeparator());
}

QString TimeFormat() { return QStringLiteral("HH:NN:SS"); }

QString DateStyleMask(TDateStyle style) {
    static const char* masks[] = {"!9999/99/99;1; ", "!9999/99;1; ", "!99/99/99;1; ", "!99/99;1; ",
                                  "!99/99;1; ",      "!9999;1; ",    "!99;1; ",       "!99;1; "};
    return QString::fromLatin1(masks[style]);
}

QString TimeMask() { return QStringLiteral("!99:99:99;1; "); }

int WidenYear(int year, int currentYear) {
    if (year < 0 || year >= 100) return year;
    const int first = currentYear - 60;
    int widened = first / 100 * 100 + year;
    if (widened < first) widened += 100;
    return widened;
}

std::optional<DateParts> ReadDateText(const QString& format, const QString& text, bool complete,
                                      const DateParts& today, bool* pulledBack) {
    if (pulledBack) *pulledBack = false;
    if (text.size() > format.size()) return std::nullopt;
    int yearDigits = 0;
    auto year = readPart(format, text, QLatin1Char('Y'), &yearDigits);
    const auto month = readPart(format, text, QLatin1Char('M'));
    const auto day = readPart(format, text, QLatin1Char('D'));
    if (year) year = yearAsWritten(*year, yearDigits, today.year);
    return settleDate(year, month, day, complete, today, pulledBack);
}

std::optional<int> ReadTimeText(const QString& text, bool complete, bool* pulledBack) {
    if (pulledBack) *pulledBack = false;
    const QString format = TimeFormat();
    if (text.size() > format.size()) return std::nullopt;
    auto hour = readPart(format, text, QLatin1Char('H'));
    auto minute = readPart(format, text, QLatin1Char('N'));
    auto second = readPart(format, text, QLatin1Char('S'));
    if (!hour && !minute && !second) return std::nullopt;
    if (complete) {
        const auto pull = [pulledBack](const std::optional<int>& part, int high) {
            const int value = std::min(std::max(part.value_or(0), 0), high);
            if (pulledBack && part && *part != value) *pulledBack = true;
            return value;
        };
        hour = pull(hour, 23);
        minute = pull(minute, 59);
        second = pull(second, 59);
    }
    if (!hour || !minute || !second) return std::nullopt;
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || *second < 0 || *second > 59) return std::nullopt;
    return *hour * 3600 + *minute * 60 + *second;
}

namespace {

QString fillRuns(const QString& format, const std::function<int(QChar)>& valueOf) {
    QString result;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (!isFormatLetter(c)) {
            result += c;
            ++i;
            continue;
        }
        int n = 0;
        while (i + n < format.size() && format[i + n].toUpper() == c.toUpper()) ++n;
        int value = valueOf(c.toUpper());
        if (c.toUpper() == QLatin1Char('Y') && n == 2) value %= 100;
        result += QStringLiteral("%1").arg(value, n, 10, QLatin1Char('0'));
        i += n;
    }
    return result;
}

}  // namespace

QString FormatDateParts(const QString& format, const DateParts& date) {
    return fillRuns(format, [&](QChar c) {
        if (c == QLatin1Char('Y')) return date.year;
        if (c == QLatin1Char('M')) return date.month;
        return date.day;
    });
}

QString FormatTimeSeconds(int seconds) {
    return fillRuns(TimeFormat(), [&](QChar c) {
        if (c == QLatin1Char('H')) return seconds / 3600;
        if (c == QLatin1Char('N')) return seconds / 60 % 60;
        return seconds % 60;
    });
}

SteppedText StepDateTimeText(const QString& format, const QString& text, int caret, bool up) {
    SteppedText result{text, 0, false};
    if (format.isEmpty()) return result;
    int p = std::min(caret, static_cast<int>(format.size()) - 1);
    if (!isFormatLetter(format[p])) ++p;
    if (p >= format.size() || !isFormatLetter(format[p])) return result;
    const QChar letter = format[p].toUpper();
    const Run run = firstRun(format, letter);
    QString digits;
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) digits += text[i];
    bool ok = false;
    int value = digits.toInt(&ok, 10);
    if (!ok) value = 0;
    int low = 1, high = 0;
    switch (letter.unicode()) {
        case 'D': high = 31; break;
        case 'M': high = 12; break;
        // A two-digit year wraps within its slot rather than growing a third digit.
        case 'Y': run.length == 2 ? (low = 0, high = 99) : (high = 9999); break;
        case 'H': low = 0, high = 23; break;
        default: low = 0, high = 59; break;
    }
    if (up) value = value < high ? value + 1 : low;
    else if (low == 1) value = value > 1 ? value - 1 : high;
    else value = value < 1 ? high : value - 1;
    QString padded = text.leftJustified(format.size(), QLatin1Char(' '));
    padded.replace(run.start, run.length, QStringLiteral("%1").arg(value, run.length, 10, QLatin1Char('0')));
    result.text = padded;
    result.runStart = run.start;
    result.stepped = true;
    return result;
}

PartSelection NextPartSelection(const QString& format, const QString& text, int caret, QChar separator) {
    const int found = text.mid(caret).indexOf(separator);
    // 1-based positions, as the caret rule counts them.
    int position = found < 0 ? 1 : caret + found + 2;
    if (position > format.size()) position = format.size();
    if (position >= 1 && !isFormatLetter(format[position - 1])) ++position;
    if (position > format.size()) return {caret, 0};
    const QChar letter = format[position - 1];
    const Run run = firstRun(format, letter);
    return {run.start, run.length};
}

bool AtBlankPartStart(const QString& format, const QString& text, int caret) {
    if (caret <= 0 || caret >= format.size() || isFormatLetter(format[caret - 1]) || !isFormatLetter(format[caret]))
        return false;
    const Run run = firstRun(format, format[caret]);
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) return false;
    return true;
}

QString FinishPartAt(const QString& format, const QString& text, int caret) {
    // The part holding the caret, or the one just behind it.
    int p = std::min(caret, static_cast<int>(format.size()));
    if (p >= format.size() || !isFormatLetter(format[p])) --p;
    if (p < 0 || !isFormatLetter(format[p]) || format[p].toUpper() == QLatin1Char('Y')) return text;
    const Run run = firstRun(format, format[p]);
    QString digits;
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) digits += text[i];
    if (digits.isEmpty() || digits.size() >= run.length) return text;
    QString finished = text.leftJustified(format.size(), QLatin1Char(' '));
    finished.replace(run.start, run.length, digits.rightJustified(run.length, QLatin1Char('0')));
    return finished;
}

QChar DateInputCharacter(QChar c, TDateTimeKind kind) {
    if (c.isDigit()) return QChar(u'0' + c.digitValue());
    static const QString dateMarks = QStringLiteral("年月日、。－／．—");
    static const QString timeMarks = QStringLiteral("：时分秒");
    if (kind == dtkDate && dateMarks.contains(c)) return QLatin1Char('-');
    if (kind == dtkTime && timeMarks.contains(c)) return QLatin1Char(':');
    return c;
}

namespace {

// The text with every character as a date or time entry reads it, blanks around removed.
QString readAsTyped(const QString& text, TDateTimeKind kind) {
    QString read;
    for (QChar c : text.trimmed()) read += DateInputCharacter(c, kind);
    return read;
}

}  // namespace

std::optional<DateParts> ReadPastedDate(const QString& format, const QString& text, const DateParts& today,
                                        bool* pulledBack) {
    if (pulledBack) *pulledBack = false;
    // The parts the format shows, in its order.
    QString letters;
    for (QChar c : format)
        if (isFormatLetter(c) && !letters.contains(c.toUpper())) letters += c.toUpper();
    const QString read = readAsTyped(text, dtkDate);
    QStringList numbers;
    QString current;
    bool onlyDigits = true;
    for (QChar c : read) {
        if (c.isDigit() && c.unicode() < 128) {
            current += c;
            continue;
        }
        onlyDigits = false;
        static const QString separators = QStringLiteral("-/. ");
        if (!separators.contains(c)) return std::nullopt;
        if (!current.isEmpty()) numbers << current;
        current.clear();
    }
    if (!current.isEmpty()) numbers << current;
    if (onlyDigits) {
        // Digits alone fill the format's places as typing them would, all of them.
        QString placed;
        int next = 0;
        for (QChar c : format) placed += isFormatLetter(c) && next < read.size() ? read[next++] : c;
        if (next != read.size() || placed.size() != format.size()) return std::nullopt;
        for (int i = 0; i < format.size(); ++i)
            if (isFormatLetter(format[i]) && !placed[i].isDigit()) return std::nullopt;
        return ReadDateText(format, placed, true, today, pulledBack);
    }
    if (numbers.size() != letters.size()) return std::nullopt;
    std::optional<int> year, month, day;
    for (int i = 0; i < letters.size(); ++i) {
        const QString& number = numbers[i];
        // A month or a day takes two digits at most: a longer number there is another order of
        // the parts (a year last, as in 7/8/2006), which the format cannot tell apart.
        if (number.size() > 4 || (letters[i] != QLatin1Char('Y') && number.size() > 2)) return std::nullopt;
        const int value = number.toInt();
        if (letters[i] == QLatin1Char('Y')) year = yearAsWritten(value, static_cast<int>(number.size()), today.year);
        else if (letters[i] == QLatin1Char('M')) month = value;
        else if (letters[i] == QLatin1Char('D')) day = value;
    }
    return settleDate(year, month, day, true, today, pulledBack);
}

std::optional<int> ReadPastedTime(const QString& text, bool* pulledBack) {
    if (pulledBack) *pulledBack = false;
    const QStringList parts = readAsTyped(text, dtkTime).split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    QString placed;
    for (const QString& written : parts) {
        // Blanks around a part are the writer's spacing ("12 : 30"), as around the whole.
        const QString part = written.trimmed();
        if (part.isEmpty() || part.size() > 2) return std::nullopt;
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() >= 128) return std::nullopt;
        placed += (placed.isEmpty() ? QString() : QStringLiteral(":")) + part.rightJustified(2, QLatin1Char('0'));
    }
    return ReadTimeText(placed, true, pulledBack);
}

DateParts TodayParts() {
    const auto d = orvex::formats::decodeDate(orvex::clock::today());
    return {d.year, d.month, d.day};
}

int NowSeconds() {
    const auto t = orvex::formats::decodeTime(orvex::clock::now());
    return t.hour * 3600 + t.minute * 60 + t.second;
}

DateParts DatePartsOf(orvex::DateTime value) {
    const auto d = orvex::formats::decodeDate(value);
    return {d.year, d.month, d.day};
}

orvex::DateTime DateTimeOf(const DateParts& date) { return orvex::formats::encodeDate(date.year, date.month, date.day); }

}  // namespace orvex::client
