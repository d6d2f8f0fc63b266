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

// A part as the text gives it at its run's places: missing when the run is absent from the format
// or all blank there; unreadable when it holds anything but digits and blanks.
struct WrittenPart {
    bool shown = false;     // the format has the part
    bool missing = true;    // shown, but the text leaves it out
    bool readable = true;
    int value = 0;
    int digits = 0;
};

WrittenPart readPart(const QString& format, const QString& text, QChar letter) {
    const Run run = firstRun(format, letter);
    WrittenPart part;
    if (run.start < 0) return part;
    part.shown = true;
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ')) continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            part.readable = false;
        } else {
            part.value = part.value * 10 + (c.unicode() - u'0');
            ++part.digits;
        }
    }
    part.missing = part.digits == 0 && part.readable;
    return part;
}

bool anyPart(const WrittenPart (&parts)[3], bool (*test)(const WrittenPart&)) {
    return std::any_of(std::begin(parts), std::end(parts), test);
}

// The parts say no date: one holds what is no number, none is written, or one is written as zero
// ("00", "0000"), which names no month, day or year.
bool namesNoDate(const WrittenPart (&parts)[3]) {
    return anyPart(parts, [](const WrittenPart& p) { return !p.readable; }) ||
           !anyPart(parts, [](const WrittenPart& p) { return !p.missing; }) ||
           anyPart(parts, [](const WrittenPart& p) { return !p.missing && p.value == 0; });
}

// Makes the one date of the parts written: a part the format shows but the text leaves out comes
// from today, one beyond its range is pulled back into it.
DateReading settleDate(WrittenPart year, WrittenPart month, WrittenPart day, const DateParts& today) {
    DateReading reading;
    if (!year.missing && year.digits <= 2) year.value = WidenYear(year.value, today.year);
    if (namesNoDate({year, month, day})) return reading;
    reading.yearDigits = year.digits;
    reading.completed = (year.shown && year.missing) || (month.shown && month.missing) || (day.shown && day.missing);
    const DateParts written{year.missing ? today.year : year.value, month.missing ? today.month : month.value,
                            day.missing ? today.day : day.value};
    DateParts date = written;
    date.year = std::min(date.year, 9999);
    date.month = std::min(date.month, 12);
    date.day = std::min(date.day, monthLength(date.year, date.month));
    reading.pulledBack = (!year.missing && written.year != date.year) || (!month.missing && written.month != date.month) ||
                         (!day.missing && written.day != date.day);
    reading.date = date;
    return reading;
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

DateReading ReadDateText(const QString& format, const QString& text, const DateParts& today) {
    if (text.size() > format.size()) return {};
    return settleDate(readPart(format, text, QLatin1Char('Y')), readPart(format, text, QLatin1Char('M')),
                      readPart(format, text, QLatin1Char('D')), today);
}

TimeReading ReadTimeText(const QString& text) {
    const QString format = TimeFormat();
    if (text.size() > format.size()) return {};
    const WrittenPart parts[] = {readPart(format, text, QLatin1Char('H')), readPart(format, text, QLatin1Char('N')),
                                 readPart(format, text, QLatin1Char('S'))};
    TimeReading reading;
    // A zero is a time: only a part that is no number, or none written, names no time.
    if (anyPart(parts, [](const WrittenPart& p) { return !p.readable; }) ||
        !anyPart(parts, [](const WrittenPart& p) { return !p.missing; }))
        return reading;
    const int highest[] = {23, 59, 59};
    int seconds = 0;
    for (int i = 0; i < 3; ++i) {
        reading.completed = reading.completed || parts[i].missing;
        reading.pulledBack = reading.pulledBack || parts[i].value > highest[i];
        seconds = seconds * 60 + std::min(parts[i].value, highest[i]);
    }
    reading.seconds = seconds;
    return reading;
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
    if (c.isSpace()) return QLatin1Char(' ');
    static const QString dateMarks = QStringLiteral("年月日、。－／．—");
    static const QString timeMarks = QStringLiteral("：时分秒");
    if (kind == dtkDate && dateMarks.contains(c)) return QLatin1Char('-');
    if (kind == dtkTime && timeMarks.contains(c)) return QLatin1Char(':');
    return c;
}

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The text with every character as a date or time entry reads it, blanks around left out.
QString readAsTyped(const QString& text, TDateTimeKind kind) {
    QString read;
    read.reserve(text.size());
    for (QChar c : text) read += DateInputCharacter(c, kind);
    return read.trimmed();
}

// Digits alone, placed into the format's parts as typing them into its mask places them; nothing
// when there are more digits than places.
std::optional<QString> placeDigits(const QString& format, const QString& digits) {
    QString placed;
    qsizetype next = 0;
    for (QChar c : format) placed += isFormatLetter(c) ? (next < digits.size() ? digits[next++] : QLatin1Char(' ')) : c;
    if (next != digits.size()) return std::nullopt;
    return placed;
}

// The numbers of a text between its separators; nothing when it holds anything else.
std::optional<QStringList> numbersBetween(const QString& text, const QString& separators) {
    QStringList numbers;
    QString current;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            current += c;
        } else if (separators.contains(c)) {
            if (!current.isEmpty()) numbers << current;
            current.clear();
        } else {
            return std::nullopt;
        }
    }
    if (!current.isEmpty()) numbers << current;
    return numbers;
}

}  // namespace

DateReading ReadWrittenDate(const QString& format, const QString& text, const DateParts& today) {
    const QString read = readAsTyped(text, dtkDate);
    if (read.isEmpty()) return {};
    if (std::all_of(read.begin(), read.end(), isAsciiDigit)) {
        const auto placed = placeDigits(format, read);
        return placed ? ReadDateText(format, *placed, today) : DateReading{};
    }
    const auto numbers = numbersBetween(read, QStringLiteral("-/. ") + DateSeparator());
    // The parts the format shows, in its order, take the numbers in theirs.
    QString letters;
    for (QChar c : format)
        if (isFormatLetter(c) && !letters.contains(c.toUpper())) letters += c.toUpper();
    if (!numbers || numbers->isEmpty() || numbers->size() > letters.size()) return {};
    const auto partOf = [&](QChar letter) {
        WrittenPart part;
        const qsizetype i = letters.indexOf(letter);
        part.shown = i >= 0;
        if (i < 0 || i >= numbers->size()) return part;
        part.missing = false;
        part.digits = static_cast<int>((*numbers)[i].size());
        part.value = (*numbers)[i].toInt();
        // A month or a day of more than two digits is another order of the parts (a year last,
        // as in 7/8/2006), which the format cannot tell apart.
        part.readable = part.digits <= (letter == QLatin1Char('Y') ? 4 : 2);
        return part;
    };
    return settleDate(partOf(QLatin1Char('Y')), partOf(QLatin1Char('M')), partOf(QLatin1Char('D')), today);
}

std::optional<QString> ReadCellDate(const QString& text, const DateParts& today) {
    const QString format = QStringLiteral("YYYY-MM-DD");
    const DateReading reading = ReadWrittenDate(format, text, today);
    if (!reading.named() || reading.yearDigits != 4) return std::nullopt;
    return FormatDateParts(format, *reading.date);
}

TimeReading ReadWrittenTime(const QString& text) {
    QString read = readAsTyped(text, dtkTime);
    if (read.isEmpty()) return {};
    const QString format = TimeFormat();
    if (std::all_of(read.begin(), read.end(), isAsciiDigit)) {
        const auto placed = placeDigits(format, read);
        return placed ? ReadTimeText(*placed) : TimeReading{};
    }
    // A mark after the last part ends it, as 分 does in "12时30分".
    if (read.endsWith(QLatin1Char(':'))) read.chop(1);
    const QStringList parts = read.split(QLatin1Char(':'));
    if (parts.size() > 3) return {};
    QString placed = QStringLiteral("  :  :  ");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Blanks around a part are the writer's spacing ("12 : 30"); within one they are not.
        const QString part = parts[i].trimmed();
        if (part.isEmpty() || part.size() > 2 || !std::all_of(part.begin(), part.end(), isAsciiDigit)) return {};
        placed.replace(i * 3 + 2 - part.size(), part.size(), part);
    }
    return ReadTimeText(placed);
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
