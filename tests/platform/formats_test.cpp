/*
 * Checks the date, time and number formatting in formats: dates kept as day counts and written as
 * ISO text, parsing that refuses malformed or impossible values, and floats written and read with
 * a point whatever the locale.
 */
#include "platform/formats.h"

#include <gtest/gtest.h>

using namespace orvex;
using namespace orvex::formats;

// The short date format stays set for later calls, so the test ends by setting it back to the ISO
// form.
TEST(Formats, ShortDateFormatIsIsoByDefaultAndCanBeChanged) {
    const DateTime d = encodeDateTime({2026, 3, 4}, {15, 30, 0, 0});
    EXPECT_EQ(formatDate(d), "2026-03-04");
    EXPECT_EQ(formatDateTime(d), "2026-03-04 15:30:00");
    setShortDateFormat("yyyy-mm-dd");
    EXPECT_EQ(formatDate(d), "2026-03-04");
    setShortDateFormat("d/M/yy");
    EXPECT_EQ(formatDate(d), "4/3/26");
    setShortDateFormat("yyyy-MM-dd");
}

TEST(Formats, DatesRoundTripThroughTheDayCount) {
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2; the loop covers years 1 and 9999 and a date
    // before day 0.
    EXPECT_EQ(encodeDate(1899, 12, 30).days, 0);
    EXPECT_EQ(encodeDate(1900, 1, 1).days, 2);
    EXPECT_EQ(encodeDate(2000, 2, 29).days, 36585);
    for (const Date d : {Date{1, 1, 1}, Date{1899, 12, 29}, Date{2024, 2, 29}, Date{9999, 12, 31}}) {
        const Date back = decodeDate(encodeDate(d.year, d.month, d.day));
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
    }
    // 2023 is no leap year, so 29 February is refused by throwing.
    EXPECT_THROW(encodeDate(2023, 2, 29), std::invalid_argument);
    const DateTime t = encodeDateTime({2026, 12, 13}, {15, 30, 0, 0});
    EXPECT_EQ(isoTime(t), "15:30:00");
    EXPECT_EQ(dateOnly(t), encodeDate(2026, 12, 13));
}

TEST(Formats, ParsesStoredDatesAndRejectsOthers) {
    DateTime v;
    ASSERT_TRUE(parseDateTime("2026-12-13", v));
    EXPECT_EQ(v, encodeDate(2026, 12, 13));
    ASSERT_TRUE(parseDateTime("2026-12-13 08:05:09", v));
    EXPECT_EQ(isoTime(v), "08:05:09");
    // Each case fails in its own way: empty text, a month of 13, 30 February, another order,
    // trailing text and an hour of 25.
    for (const char* bad : {"", "2026-13-01", "2026-02-30", "13/12/2026", "2026-12-13x", "2026-12-13 25:00"})
        EXPECT_FALSE(parseDateTime(bad, v)) << bad;
}

// A date is written in a form parseDateTime reads back as the same date, years before 1000 too.
TEST(Formats, EveryDateIsWrittenAsItIsRead) {
    const struct {
        Date date;
        Time time;
        const char* text;
    } cases[] = {
        {{1, 1, 1}, {}, "0001-01-01"},
        {{999, 12, 31}, {}, "0999-12-31"},
        {{99, 2, 3}, {4, 5, 6, 0}, "0099-02-03 04:05:06"},
        {{9999, 12, 31}, {23, 59, 59, 0}, "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        const DateTime value = encodeDateTime(c.date, c.time);
        EXPECT_EQ(formatDateTime(value), c.text);
        DateTime back;
        ASSERT_TRUE(parseDateTime(formatDateTime(value), back)) << c.text;
        EXPECT_EQ(back, value) << c.text;
    }
}

TEST(Formats, NumbersUseAPointAndNoLocale) {
    double v = 0;
    EXPECT_TRUE(parseFloat("2.5", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(parseFloat("2,5", v));
    EXPECT_FALSE(parseFloat("", v));
    EXPECT_EQ(formatFloat(-0.5), "-0.5");
    // A large value is written in exponent form with a capital E and no plus sign.
    EXPECT_EQ(formatFloat(1e15), "1E15");
    EXPECT_EQ(formatFloat(100), "100");
}
