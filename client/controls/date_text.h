#pragma once

#include <optional>

#include <QString>

#include "platform/variant.h"

// Reading, completing and stepping the text of a date or time entry against its display format.
// Pure functions of their arguments ("today" is passed in), so they can be checked case by case.

enum TDateTimeKind { dtkTime, dtkDate };
enum TDateStyle { dsYYYYMMDD, dsYYYYMM, dsYYMMDD, dsYYMM, dsMMDD, dsYYYY, dsMM, dsDD };

namespace orvex::client {

// The system's date separator: the first character of the short date format that is no letter.
QChar DateSeparator();

// The display format of a date style ("YYYY-MM-DD" with the system's separator) and of the time.
QString DateStyleFormat(TDateStyle style);
QString TimeFormat();  // "HH:NN:SS"
// The edit mask of a style ("!9999/99/99;1; ") and of the time ("!99:99:99;1; ").
QString DateStyleMask(TDateStyle style);
QString TimeMask();

struct DateParts {
    int year = 0, month = 0, day = 0;
};

// What reading a date text found: the date, and what the reading put in that the text did not say.
struct DateReading {
    std::optional<DateParts> date;  // nothing: the text names no date the format can show
    bool completed = false;         // a part the format shows was left out and taken from today
    bool pulledBack = false;        // a part written beyond its range was pulled back into it
    int yearDigits = 0;             // the digits the year was written with; 0 when it was not
    // True when the text names the date as it stands: nothing taken from today, nothing pulled back.
    bool named() const { return date && !completed && !pulledBack; }
};

// What reading a time text found: the seconds since midnight, and what the reading put in.
struct TimeReading {
    std::optional<int> seconds;  // nothing: the text names no time of day
    bool completed = false;      // a part left out was taken as 0
    bool pulledBack = false;     // a part written beyond its range was pulled back into it
    bool named() const { return seconds && !completed && !pulledBack; }
};

// The one reading of a date, whichever way its text came: a month or a day of zeros, or a year of
// three or four, names no part ("2026-00-15", "0000-05-05" are no dates); a part the format shows but the text leaves out is
// taken from today (completed); a month above 12 becomes 12 and a day beyond its month the
// month's last (pulledBack); a year written with one or two digits is widened (WidenYear). A part
// the format does not show comes from today unremarked.

// Reads a date as its entry shows it: the text's characters at the places of the format's parts
// (blanks left out, a blank part missing). A text longer than the format, or a part holding
// anything but digits and blanks, names no date.
DateReading ReadDateText(const QString& format, const QString& text, const DateParts& today);
// Reads a date as it was written: typed keys, a paste, a drop, a grid cell, a file. Each character
// as DateInputCharacter reads it, blanks around left out; then either digits alone, placed into
// the format's parts as typing them places them, or numbers in the format's order (a year of up to
// four digits, a month or day of up to two) between separators: "-", "/", ".", the system's date
// separator and any blank (U+3000, U+00A0 and tabs too). Fewer numbers than the format's parts
// leave the last parts out. Anything else names no date.
DateReading ReadWrittenDate(const QString& format, const QString& text, const DateParts& today);
// Reads a date a grid cell or a file gives, which nothing shows before it is stored: the date the
// text names as it stands, its year in four digits, in the system's form "YYYY-MM-DD"; nothing
// for a text that needs a part completed, pulled back or a year widened.
std::optional<QString> ReadCellDate(const QString& text, const DateParts& today);

// The same for a time in "HH:NN:SS": a missing part is 0 (completed), hours above 23 become 23,
// minutes and seconds above 59 become 59 (pulledBack). ReadTimeText reads the text as the entry
// shows it; ReadWrittenTime as written: digits alone placed as typing places them, or hours,
// minutes and seconds of one or two digits between ":" (or the marks DateInputCharacter reads as
// ":", which may also end the text, as in "12时30分"), blanks around a part allowed and none
// within it ("12:3 0" is no time).
TimeReading ReadTimeText(const QString& text);
TimeReading ReadWrittenTime(const QString& text);

// The character a date or time entry takes for one typed, or committed by an input method: a
// decimal digit of any width (the full-width ２ of Chinese input) as its ASCII digit; in a date,
// the marks Chinese writing puts between its parts (年, 月, 日, 、, 。, －, ／, ．, —) as "-"; in a
// time, "：", 时, 分 and 秒 as ":"; any blank (U+3000, U+00A0, a tab) as " ". Any other character
// comes back unchanged.
QChar DateInputCharacter(QChar c, TDateTimeKind kind);

// Writes a date or a time in the format ("YYYY", "YY", "MM", "DD", "HH", "NN", "SS" runs).
QString FormatDateParts(const QString& format, const DateParts& date);
QString FormatTimeSeconds(int seconds);

// Widens a year below 100 (0 included) into the hundred years that begin 60 years before the current year.
int WidenYear(int year, int currentYear);

struct SteppedText {
    QString text;
    int runStart = 0;  // 0-based position of the stepped part
    bool stepped = false;
};
// Steps the part under the caret (0-based position) up or down, wrapping at its ends; the new
// number keeps at least as many digits as its run in the format.
SteppedText StepDateTimeText(const QString& format, const QString& text, int caret, bool up);

// Where typing a separator at the caret moves to: the selection (start, length) of the next part.
struct PartSelection {
    int start = 0, length = 0;
};
PartSelection NextPartSelection(const QString& format, const QString& text, int caret, QChar separator);

// True when the caret stands at the start of a still blank part right behind a literal: the mask
// has stepped over the separator already, so a typed separator there has nothing left to do.
bool AtBlankPartStart(const QString& format, const QString& text, int caret);
// The text with the part before or under the caret finished: a month, day or time part typed with
// fewer digits than its run is right-aligned and filled with zeros ("7 " becomes "07").
QString FinishPartAt(const QString& format, const QString& text, int caret);

// Today's date and the time of day through the clock seam.
DateParts TodayParts();
int NowSeconds();

// Returns the calendar date of a variant's date value, or throws the variant's conversion error.
DateParts DatePartsOf(orvex::DateTime value);
orvex::DateTime DateTimeOf(const DateParts& date);

}  // namespace orvex::client
