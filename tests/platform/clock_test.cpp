/*
 * Checks that a fixed time set on the clock is what now() returns until it is released, and that
 * today() keeps only the date.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/formats.h"

using namespace orvex;

TEST(Clock, AFixedTimeHoldsUntilReleasedAndTodayDropsTheTimeOfDay) {
    DateTime fixed = formats::encodeDateTime({2026, 12, 11}, {15, 30, 0, 0});
    clock::setFixedTime(fixed);
    EXPECT_EQ(clock::now(), fixed);
    EXPECT_EQ(clock::today(), formats::encodeDate(2026, 12, 11));
    clock::setFixedTime(std::nullopt);
    EXPECT_GT(clock::now().days, formats::encodeDate(2026, 1, 1).days);
}
