// Reading, completing and stepping date and time texts, case by case.
#include <gtest/gtest.h>

#include "client/controls/date_text.h"
#include "tests/client/controls/controls_fixture.h"

namespace cl = orvex::client;

namespace {
// Fixed today passed to every reading, so that completion and two-digit widening give the same
// answers on any day: "2004-  -  " completes to 2004-03-15, and 45 widens to 1945 because the year
// is 2005.
const cl::DateParts kToday{2005, 3, 15};

// A reading as the tables write it: the date, then what the reading put in.
QString shown(const cl::DateReading& reading) {
    // A reading without a date prints "none" whatever its flags say, so a refused text is never
    // shown as completed or pulled back.
    if (!reading.date) return QStringLiteral("none");
    // The parts are zero-padded to 4, 2 and 2 digits, so year 1 prints as 0001 and 7 March as
    // 03-07, as the tables write them.
    QString text = QString::asprintf("%04d-%02d-%02d", reading.date->year, reading.date->month, reading.date->day);
    // The flags are appended in a fixed order, completed before pulled back, so a reading with
    // both would end in " completed pulled back".
    if (reading.completed) text += QStringLiteral(" completed");
    if (reading.pulledBack) text += QStringLiteral(" pulled back");
    return text;
}

// Time readings follow the same scheme with no completed flag; the seconds go through
// FormatTimeSeconds, so 45296 (12·3600 + 34·60 + 56) prints as 12:34:56.
QString shown(const cl::TimeReading& reading) {
    if (!reading.seconds) return QStringLiteral("none");
    QString text = cl::FormatTimeSeconds(*reading.seconds);
    if (reading.pulledBack) text += QStringLiteral(" pulled back");
    return text;
}
}  // namespace

// ReadDateText takes the text as the masked entry shows it, with blanks in empty slots: a day past
// the month's end or a month above 12 is clamped and flagged, missing parts come from kToday and
// are flagged, and any zero part gives no date.
TEST(DateText, ReadingADateAsTheEntryShowsIt) {
    struct Case {
        const char* behaviour;
        QString format, text;
        QString expected;
    };
    const Case cases[] = {
        {"a whole date reads as it is", "YYYY-MM-DD", "2004-02-29", "2004-02-29"},
        {"the year alone is completed from today", "YYYY-MM-DD", "2004-  -  ", "2004-03-15 completed"},
        {"a day beyond the month becomes its last day", "YYYY-MM-DD", "2005-02-31", "2005-02-28 pulled back"},
        {"leap February keeps the 29th", "YYYY-MM-DD", "2004-02-31", "2004-02-29 pulled back"},
        {"a month above 12 becomes 12", "YYYY-MM-DD", "2005-13-01", "2005-12-01 pulled back"},
        {"a month of zeros names no month, and no date", "YYYY-MM-DD", "2005-00-10", "none"},
        {"a day of zeros names no day, and no date", "YYYY-MM-DD", "2005-05-00", "none"},
        {"a year of four zeros names no year, and no date", "YYYY-MM-DD", "0000-05-06", "none"},
        {"zeros alone are no date", "YYYY-MM-DD", "0000-00-00", "none"},
        {"an empty text is no date", "YYYY-MM-DD", "    -  -  ", "none"},
        {"a text longer than the format has no parts", "YYYY-MM-DD", "2005-03-01x", "none"},
        {"a part that is no number names no date", "YYYY-MM-DD", "20x5-01-01", "none"},
        {"blanks inside a part are skipped", "YYYY-MM-DD", "2005- 3- 1", "2005-03-01"},
        {"one digit of the day is enough", "YYYY-MM-DD", "    -  - 7", "2005-03-07 completed"},
        {"45 is 1945 in 2005", "YY-MM-DD", "45-01-01", "1945-01-01"},
        {"44 is 2044 in 2005", "YY-MM-DD", "44-01-01", "2044-01-01"},
        {"99 is 1999 in 2005", "YY-MM-DD", "99-12-31", "1999-12-31"},
        {"00 is 2000 in 2005, a year as any other", "YY-MM-DD", "00-01-01", "2000-01-01"},
        {"a year of two digits in a long run widens", "YYYY-MM-DD", "  45-05-06", "1945-05-06"},
        {"a month style takes year and day from today unremarked", "MM", "07", "2005-07-15"},
        {"a day style takes year and month from today unremarked", "DD", "31", "2005-03-31"},
        {"year and month style", "YYYY-MM", "2006-02", "2006-02-15"},
    };
    // Comparing through shown checks the date and both flags as one string, and the behaviour text
    // names the failing row.
    for (const auto& c : cases) EXPECT_EQ(shown(cl::ReadDateText(c.format, c.text, kToday)), c.expected) << c.behaviour;
}

// Typed keys, a paste, a drop, an input method's commit, a grid cell and a file all end here.
TEST(DateText, ReadingADateAsItWasWritten) {
    struct Case {
        const char* behaviour;
        QString format, text;
        QString expected;
    };
    // Both blanks are built from their code points, U+3000 and U+00A0, so the tables say exactly
    // which blank is meant.
    const QString ideographic(QChar(0x3000)), noBreak(QChar(0xA0));
    const Case cases[] = {
        {"the system's own form", "YYYY-MM-DD", "2006-07-08", "2006-07-08"},
        {"slashes without zeros", "YYYY-MM-DD", "2006/7/8", "2006-07-08"},
        {"dots", "YYYY-MM-DD", "2006.07.08", "2006-07-08"},
        {"year, month and day marks", "YYYY-MM-DD", "2006年7月8日", "2006-07-08"},
        {"full-width digits and hyphens", "YYYY-MM-DD", "２００６－０７－０８", "2006-07-08"},
        {"blanks between the parts", "YYYY-MM-DD", "1980 5 6", "1980-05-06"},
        {"ideographic blanks between the parts", "YYYY-MM-DD", "1980" + ideographic + "5" + ideographic + "6",
         "1980-05-06"},
        {"tabs between the parts", "YYYY-MM-DD", "1980\t05\t06", "1980-05-06"},
        {"blanks of every width around", "YYYY-MM-DD", ideographic + noBreak + "1980-05-06\r\n", "1980-05-06"},
        {"digits alone", "YYYY-MM-DD", "19800506", "1980-05-06"},
        {"digits alone for a year and a month", "YYYY-MM-DD", "200602", "2006-02-15 completed"},
        {"the year alone", "YYYY-MM-DD", "2004", "2004-03-15 completed"},
        {"the year and a separator", "YYYY-MM-DD", "2004-", "2004-03-15 completed"},
        {"a two-digit year first", "YYYY-MM-DD", "06/7/8", "2006-07-08"},
        {"a four-digit year in a two-digit format", "YY-MM-DD", "2006/7/8", "2006-07-08"},
        {"month and day in Chinese", "MM-DD", "7月8日", "2005-07-08"},
        {"the 30th of February", "YYYY-MM-DD", "2006-02-30", "2006-02-28 pulled back"},
        {"a month of zeros", "YYYY-MM-DD", "2026-00-15", "none"},
        {"a day of zeros", "YYYY-MM-DD", "2026-05-00", "none"},
        {"a year of zeros", "YYYY-MM-DD", "0000-05-05", "none"},
        {"zeros alone", "YYYY-MM-DD", "00000000", "none"},
        {"day, month and a four-digit year", "YYYY-MM-DD", "7/8/2006", "none"},
        {"month, day and a four-digit year", "YYYY-MM-DD", "12/31/2006", "none"},
        {"a three-digit month", "YYYY-MM-DD", "2006/007/8", "none"},
        {"a day more than the format shows", "YYYY-MM", "2006/7/8", "none"},
        {"more digits than the format places", "YYYY-MM-DD", "200607081", "none"},
        {"a time after the date", "YYYY-MM-DD", "2006/7/8 10:00", "none"},
        {"Chinese numerals", "YYYY-MM-DD", "二〇〇六年七月八日", "none"},
        {"no date at all", "YYYY-MM-DD", "明天", "none"},
        {"separators only", "YYYY-MM-DD", " - / ", "none"},
        {"nothing", "YYYY-MM-DD", "", "none"},
    };
    // ReadWrittenDate reads free text in the format's order only: a year written last
    // ("7/8/2006"), a time after the date, or more digits than the format places gives no date
    // rather than a guess.
    for (const auto& c : cases) EXPECT_EQ(shown(cl::ReadWrittenDate(c.format, c.text, kToday)), c.expected) << c.behaviour;
}

// ReadCellDate takes no format and gives a text only when the cell names year, month and day
// itself; a year from today, a day from today, a widened two-digit year or a pulled-back day are
// all refused.
TEST(DateText, ACellOrAFileGivesADateOnlyAsItsTextNamesIt) {
    const QString ideographic(QChar(0x3000)), noBreak(QChar(0xA0));
    const struct {
        QString text;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"1980-05-06", "1980-05-06"},
        {ideographic + "1980-05-06", "1980-05-06"},
        {noBreak + "1980-05-06", "1980-05-06"},
        {"１９８０-05-06", "1980-05-06"},
        {"1980年5月6日", "1980-05-06"},
        {"19800506", "1980-05-06"},
        {"1980 5 6", "1980-05-06"},
        {"1980/5/6", "1980-05-06"},
        {"5-6", nullptr},         // the year taken from today
        {"1980-05", nullptr},     // the day taken from today
        {"80-5-6", nullptr},      // a year widened from two digits
        {"1980-02-31", nullptr},  // pulled back into February
        {"2026-00-15", nullptr},
        {"0000-00-00", nullptr},
        {"6/5/1980", nullptr},
        {"甲", nullptr},
    };
    for (const auto& c : cases) {
        const auto date = cl::ReadCellDate(c.text, kToday);
        // value_or turns a refusal into "refused", so the optional and the nullptr column compare
        // as one string.
        EXPECT_EQ(date.value_or(QStringLiteral("refused")), c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("refused"))
            << c.text.toStdString();
    }
}

// The mapping depends on the kind: full-width digits become ASCII digits in both kinds, date marks
// such as 年 and － become '-' only in a date, and ： and 时 become ':' only in a time; anything else,
// including 〇, comes back unchanged.
TEST(DateText, InputMethodCharactersAreTheDigitsAndSeparatorsTheyStandFor) {
    const struct {
        QChar typed;
        TDateTimeKind kind;
        QChar read;
    } cases[] = {
        {u'２', dtkDate, u'2'}, {u'０', dtkTime, u'0'}, {u'年', dtkDate, u'-'}, {u'月', dtkDate, u'-'},
        {u'日', dtkDate, u'-'}, {u'、', dtkDate, u'-'}, {u'。', dtkDate, u'-'}, {u'－', dtkDate, u'-'},
        {u'：', dtkTime, u':'}, {u'时', dtkTime, u':'}, {u'年', dtkTime, u'年'}, {u'：', dtkDate, u'：'},
        {u'〇', dtkDate, u'〇'}, {u'a', dtkDate, u'a'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cl::DateInputCharacter(c.typed, c.kind), c.read) << QString(c.typed).toStdString();
}

// These cases place each two-digit year in the century running from 60 years before the current
// year to 39 after it: in 2005, 44 becomes 2044 and 45 becomes 1945. A value of 100 is returned as
// it is.
TEST(DateText, PivotFollowsTheCurrentYear) {
    EXPECT_EQ(cl::WidenYear(45, 2005), 1945);
    EXPECT_EQ(cl::WidenYear(44, 2005), 2044);
    EXPECT_EQ(cl::WidenYear(66, 2026), 1966);
    EXPECT_EQ(cl::WidenYear(65, 2026), 2065);
    EXPECT_EQ(cl::WidenYear(100, 2026), 100);
}

// In the shown form, a part above its range is clamped and flagged, and a blank part counts 0
// unless every part is blank; the written form takes one to three parts, or four or six bare
// digits.
TEST(DateText, ReadingTimes) {
    struct Case {
        const char* behaviour;
        QString text;
        QString expected;
    };
    // As the entry shows it.
    const Case shownCases[] = {
        {"a whole time", "12:34:56", "12:34:56"},
        {"hours above 23 become 23", "25:00:00", "23:00:00 pulled back"},
        {"minutes above 59 become 59", "10:75:00", "10:59:00 pulled back"},
        {"missing parts become 0", "08:  :  ", "08:00:00"},
        {"midnight is a time", "00:00:00", "00:00:00"},
        {"an empty time is none", "  :  :  ", "none"},
    };
    // Each shown case is read on its own, so a failure names its behaviour.
    for (const auto& c : shownCases) EXPECT_EQ(shown(cl::ReadTimeText(c.text)), c.expected) << c.behaviour;
    // As written: typed, pasted, dropped or committed by an input method.
    const Case writtenCases[] = {
        {"a whole time", "12:34:56", "12:34:56"},
        {"hours and minutes", "12:30", "12:30:00"},
        {"the hours alone", "12", "12:00:00"},
        {"one digit a part", "8:5:30", "08:05:30"},
        {"25 o'clock", "25:10:00", "23:10:00 pulled back"},
        {"blanks around the parts", " 12 : 30 ", "12:30:00"},
        {"hours and minutes in Chinese", "12时30分", "12:30:00"},
        {"hours, minutes and seconds in Chinese", "8时5分30秒", "08:05:30"},
        {"full-width digits and colon", "１２：３０", "12:30:00"},
        {"digits alone", "1230", "12:30:00"},
        {"six digits alone", "123045", "12:30:45"},
        {"a blank within a part is no time", "12:3 0", "none"},
        {"an empty part between two", "12::30", "none"},
        {"four parts", "1:2:3:4", "none"},
        {"seven digits", "1230450", "none"},
        {"letters", "ab", "none"},
        {"separators only", " : ", "none"},
    };
    // A blank inside a part or an empty part between two gives no time, while blanks around the
    // parts are skipped.
    for (const auto& c : writtenCases) EXPECT_EQ(shown(cl::ReadWrittenTime(c.text)), c.expected) << c.behaviour;
}

// The caret picks the part to step: a caret on a separator steps the part after it, a caret past
// the end steps the last part, and runStart reports where the stepped part begins. With caret 9 in
// "2005-02-01", the day run begins at 8, and stepping down wraps 01 to 31 without checking
// February.
TEST(DateText, SteppingWrapsAtEachPartsEnds) {
    struct Case {
        const char* behaviour;
        QString format, text;
        int caret;
        bool up;
        QString expected;
        int runStart;
    };
    const Case cases[] = {
        {"up on the day 31 gives 01", "YYYY-MM-DD", "2005-01-31", 8, true, "2005-01-01", 8},
        {"down on the day 01 gives 31", "YYYY-MM-DD", "2005-02-01", 9, false, "2005-02-31", 8},
        {"down on the month 01 gives 12", "YYYY-MM-DD", "2005-01-15", 5, false, "2005-12-15", 5},
        {"up on the month 12 gives 01", "YYYY-MM-DD", "2005-12-15", 6, true, "2005-01-15", 5},
        {"a caret on the separator steps the next part", "YYYY-MM-DD", "2005-01-15", 4, true, "2005-02-15", 5},
        {"a caret past the end steps the last part", "YYYY-MM-DD", "2005-01-15", 10, true, "2005-01-16", 8},
        {"up on the year 9999 gives 0001", "YYYY-MM-DD", "9999-01-15", 0, true, "0001-01-15", 0},
        {"a blank part counts 0", "YYYY-MM-DD", "2005-  -  ", 8, true, "2005-  -01", 8},
        {"a two-digit year wraps within its slot", "YY-MM-DD", "99-01-01", 0, true, "00-01-01", 0},
        {"up on the hour 23 gives 00", "HH:NN:SS", "23:10:10", 0, true, "00:10:10", 0},
        {"down on the hour 00 gives 23", "HH:NN:SS", "00:10:10", 1, false, "23:10:10", 0},
        {"up on the minute 59 gives 00", "HH:NN:SS", "10:59:10", 3, true, "10:00:10", 3},
        {"down on the second 00 gives 59", "HH:NN:SS", "10:10:00", 7, false, "10:10:59", 6},
    };
    // Every row expects a step, so stepped is asserted alongside the text and the run start.
    for (const auto& c : cases) {
        const auto stepped = cl::StepDateTimeText(c.format, c.text, c.caret, c.up);
        EXPECT_TRUE(stepped.stepped) << c.behaviour;
        EXPECT_EQ(stepped.text, c.expected) << c.behaviour;
        EXPECT_EQ(stepped.runStart, c.runStart) << c.behaviour;
    }
}

// Typing the separator selects the part after the next such separator past the caret, or the first
// part when none follows. From caret 0, the first '-' is at index 4, so the month at 5 with length
// 2 is selected.
TEST(DateText, TypingTheSeparatorSelectsTheNextPart) {
    struct Case {
        const char* behaviour;
        int caret;
        int start, length;
    };
    const Case cases[] = {
        {"from the year to the month", 0, 5, 2},
        {"from the month to the day", 5, 8, 2},
        {"no separator after the caret: back to the first part", 8, 0, 4},
        {"at the end: back to the first part", 10, 0, 4},
    };
    for (const auto& c : cases) {
        // The format, text and separator are the same in every row; only the caret varies.
        const auto next = cl::NextPartSelection("YYYY-MM-DD", "2005-03-01", c.caret, QLatin1Char('-'));
        EXPECT_EQ(next.start, c.start) << c.behaviour;
        EXPECT_EQ(next.length, c.length) << c.behaviour;
    }
}

// The masks and formats are compared as exact strings per style.
TEST(DateText, FormatsAndMasksPerStyle) {
    EXPECT_EQ(cl::DateStyleFormat(dsYYYYMMDD), "YYYY-MM-DD");
    EXPECT_EQ(cl::DateStyleFormat(dsYYMM), "YY-MM");
    EXPECT_EQ(cl::DateStyleMask(dsMMDD), "!99/99;1; ");
    EXPECT_EQ(cl::TimeMask(), "!99:99:99;1; ");
    // A YY format drops the century, so 1945 prints as 45, padded like the other parts.
    EXPECT_EQ(cl::FormatDateParts("YY-MM-DD", {1945, 1, 2}), "45-01-02");
    // 3·3600 + 4·60 + 5 = 11045 seconds, printed as zero-padded hours, minutes and seconds.
    EXPECT_EQ(cl::FormatTimeSeconds(3 * 3600 + 4 * 60 + 5), "03:04:05");
}
