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

// Reads the text as a date in format F. A year written with one or two digits is widened; zero
// parts count as missing, so a text of zeros alone denotes no date. With completion, missing
// parts come from today and parts beyond their range are pulled back, which pulledBack (when
// given) reports. Returns nothing when the text denotes no date.
std::optional<DateParts> ReadDateText(const QString& format, const QString& text, bool complete,
                                      const DateParts& today, bool* pulledBack = nullptr);
// Reads the text as a time of day in "HH:NN:SS"; returns the seconds since midnight. With
// completion, parts beyond their range are pulled back, which pulledBack (when given) reports.
std::optional<int> ReadTimeText(const QString& text, bool complete, bool* pulledBack = nullptr);

// The character a date or time entry takes for one typed, or committed by an input method: a
// decimal digit of any width (the full-width ２ of Chinese input) as its ASCII digit; in a date,
// the marks Chinese writing puts between its parts (年, 月, 日, 、, 。, －, ／, ．, —) as "-"; in a
// time, "：", 时, 分 and 秒 as ":". Any other character comes back unchanged.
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

// Reads a date written in another notation: year, month and day in the format's order, separated
// by "-", "/", ".", blanks or the marks DateInputCharacter reads as separators, with or without
// leading zeros; or the digits alone as the format places them. The parts are then completed as
// leaving a typed entry completes them (pulledBack reports a part pulled back into its range).
// Nothing when the text is no date the format can show.
std::optional<DateParts> ReadPastedDate(const QString& format, const QString& text, const DateParts& today,
                                        bool* pulledBack = nullptr);
// Reads a time written as hours and minutes, with or without seconds, separated by ":" or the
// marks DateInputCharacter reads as ":" (blanks around a part allowed), and completes it as a
// typed one is. Nothing when the
// text is no such time.
std::optional<int> ReadPastedTime(const QString& text, bool* pulledBack = nullptr);

// Today's date and the time of day through the clock seam.
DateParts TodayParts();
int NowSeconds();

// Returns the calendar date of a variant's date value, or throws the variant's conversion error.
DateParts DatePartsOf(orvex::DateTime value);
orvex::DateTime DateTimeOf(const DateParts& date);

}  // namespace orvex::client
