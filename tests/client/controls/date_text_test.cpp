// Reading, completing and stepping date and time texts, case by case.
#include <gtest/gtest.h>

#include "client/controls/date_text.h"
#include "tests/client/controls/controls_fixture.h"

namespace cl = orvex::client;

namespace {
const cl::DateParts kToday{2005, 3, 15};

QString read(const QString& format, const QString& text, bool complete) {
    const auto date = cl::ReadDateText(format, text, complete, kToday);
    return date ? QString::asprintf("%04d-%02d-%02d", date->year, date->month, date->day) : QStringLiteral("none");
}
}  // namespace

TEST(DateText, ReadingWithAndWithoutCompletion) {
    struct Case {
        const char* behaviour;
        QString format, text;
        bool complete;
        QString expected;
    };
    const Case cases[] = {
        {"a whole date reads as it is", "YYYY-MM-DD", "2004-02-29", false, "2004-02-29"},
        {"the year alone is completed from today", "YYYY-MM-DD", "2004-  -  ", true, "2004-03-15"},
        {"the year alone is no date without completion", "YYYY-MM-DD", "2004-  -  ", false, "none"},
        {"a day beyond the month becomes its last day", "YYYY-MM-DD", "2005-02-31", true, "2005-02-28"},
        {"a day beyond the month is no date uncompleted", "YYYY-MM-DD", "2005-02-31", false, "none"},
        {"leap February keeps the 29th", "YYYY-MM-DD", "2004-02-31", true, "2004-02-29"},
        {"a month above 12 becomes 12", "YYYY-MM-DD", "2005-13-01", true, "2005-12-01"},
        {"a zero month comes from today", "YYYY-MM-DD", "2005-00-10", true, "2005-03-10"},
        {"a zero month is no date uncompleted", "YYYY-MM-DD", "2005-00-10", false, "none"},
        {"an empty text is no date", "YYYY-MM-DD", "    -  -  ", true, "none"},
        {"a text longer than the format has no parts", "YYYY-MM-DD", "2005-03-01x", true, "none"},
        {"blanks inside a part are skipped", "YYYY-MM-DD", "2005- 3- 1", false, "2005-03-01"},
        {"one digit of the day is enough", "YYYY-MM-DD", "    -  - 7", true, "2005-03-07"},
        {"45 is 1945 in 2005", "YY-MM-DD", "45-01-01", false, "1945-01-01"},
        {"44 is 2044 in 2005", "YY-MM-DD", "44-01-01", false, "2044-01-01"},
        {"99 is 1999 in 2005", "YY-MM-DD", "99-12-31", false, "1999-12-31"},
        {"00 is 2000 in 2005, not this year", "YY-MM-DD", "00-01-01", true, "2000-01-01"},
        {"a month style completes year and day", "MM", "07", true, "2005-07-15"},
        {"a day style completes year and month", "DD", "31", true, "2005-03-31"},
        {"year and month style", "YYYY-MM", "2006-02", true, "2006-02-15"},
        {"an unreadable part counts as missing", "YYYY-MM-DD", "20x5-01-01", true, "2005-01-01"},
        {"zeros alone are no date", "YYYY-MM-DD", "0000-00-00", true, "none"},
        {"a year of four zeros is no year, not 2000", "YYYY-MM-DD", "0000-05-06", true, "2005-05-06"},
        {"a year of two digits in a long run widens", "YYYY-MM-DD", "  45-05-06", true, "1945-05-06"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.format, c.text, c.complete), c.expected) << c.behaviour;
}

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

TEST(DateText, PivotFollowsTheCurrentYear) {
    EXPECT_EQ(cl::WidenYear(45, 2005), 1945);
    EXPECT_EQ(cl::WidenYear(44, 2005), 2044);
    EXPECT_EQ(cl::WidenYear(66, 2026), 1966);
    EXPECT_EQ(cl::WidenYear(65, 2026), 2065);
    EXPECT_EQ(cl::WidenYear(100, 2026), 100);
}

TEST(DateText, ReadingTimes) {
    struct Case {
        const char* behaviour;
        QString text;
        bool complete;
        int expected;  // seconds, -1 for none
    };
    const Case cases[] = {
        {"a whole time", "12:34:56", false, 45296},
        {"hours above 23 become 23", "25:00:00", true, 23 * 3600},
        {"hours above 23 are no time uncompleted", "25:00:00", false, -1},
        {"minutes above 59 become 59", "10:75:00", true, 10 * 3600 + 59 * 60},
        {"missing parts become 0", "08:  :  ", true, 8 * 3600},
        {"missing parts are no time uncompleted", "08:  :  ", false, -1},
        {"an empty time is none", "  :  :  ", true, -1},
    };
    for (const auto& c : cases) {
        const auto seconds = cl::ReadTimeText(c.text, c.complete);
        EXPECT_EQ(seconds ? *seconds : -1, c.expected) << c.behaviour;
    }
}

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
    for (const auto& c : cases) {
        const auto stepped = cl::StepDateTimeText(c.format, c.text, c.caret, c.up);
        EXPECT_TRUE(stepped.stepped) << c.behaviour;
        EXPECT_EQ(stepped.text, c.expected) << c.behaviour;
        EXPECT_EQ(stepped.runStart, c.runStart) << c.behaviour;
    }
}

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
        const auto next = cl::NextPartSelection("YYYY-MM-DD", "2005-03-01", c.caret, QLatin1Char('-'));
        EXPECT_EQ(next.start, c.start) << c.behaviour;
        EXPECT_EQ(next.length, c.length) << c.behaviour;
    }
}

TEST(DateText, FormatsAndMasksPerStyle) {
    EXPECT_EQ(cl::DateStyleFormat(dsYYYYMMDD), "YYYY-MM-DD");
    EXPECT_EQ(cl::DateStyleFormat(dsYYMM), "YY-MM");
    EXPECT_EQ(cl::DateStyleMask(dsMMDD), "!99/99;1; ");
    EXPECT_EQ(cl::TimeMask(), "!99:99:99;1; ");
    EXPECT_EQ(cl::FormatDateParts("YY-MM-DD", {1945, 1, 2}), "45-01-02");
    EXPECT_EQ(cl::FormatTimeSeconds(3 * 3600 + 4 * 60 + 5), "03:04:05");
}
