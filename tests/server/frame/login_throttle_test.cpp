// The login throttle on a clock of the test's own: delays grow per name, space attempts that come
// at once, stop at their bound, and touch no other name.
#include <gtest/gtest.h>

#include "server/frame/login_throttle.h"

using namespace std::chrono_literals;
using orvex::server::LoginThrottle;
using orvex::server::LoginThrottleSettings;

namespace {

class Throttle : public ::testing::Test {
protected:
    LoginThrottle::Clock::time_point now{std::chrono::hours(1)};
    LoginThrottle throttle{[this] { return now; }};
    const LoginThrottleSettings settings{.freeFailures = 3, .firstDelay = 1000ms, .maxDelay = 8000ms, .forgetAfter = 900s};
};

TEST_F(Throttle, FailuresPastTheFreeOnesDoubleTheDelayUpToItsBound) {
    // The delay an attempt waits after n failures of its name, each attempt made when allowed.
    const std::vector<std::chrono::milliseconds> expected{0ms, 0ms, 0ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms};
    for (std::size_t failures = 0; failures < expected.size(); ++failures) {
        EXPECT_EQ(throttle.delayOf("admin", settings), expected[failures]) << failures << " failures";
        const auto wait = throttle.admit("admin", settings);
        EXPECT_EQ(wait, expected[failures]) << failures << " failures";
        now += wait;
        throttle.failed("admin", settings);
    }
    EXPECT_EQ(throttle.delayOf("someone else", settings), 0ms);
    EXPECT_EQ(throttle.admit("someone else", settings), 0ms);
}

TEST_F(Throttle, AttemptsThatComeAtOnceTakeTurnsButNoneWaitsPastTheBound) {
    for (int i = 0; i < 4; ++i) throttle.failed("admin", settings);  // delay now 2 s
    now += 10s;
    // Five guessers at the same moment: spaced by the delay, none waiting longer than 8 s.
    const std::vector<std::chrono::milliseconds> waits{0ms, 2000ms, 4000ms, 6000ms, 8000ms, 8000ms};
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(throttle.admit("admin", settings), waits[i]) << i;
    EXPECT_EQ(throttle.admit("other", settings), 0ms);
}

TEST_F(Throttle, SuccessOrAQuietSpellClearsTheName) {
    for (int i = 0; i < 5; ++i) throttle.failed("admin", settings);
    EXPECT_EQ(throttle.delayOf("admin", settings), 4000ms);
    throttle.succeeded("admin");
    EXPECT_EQ(throttle.delayOf("admin", settings), 0ms);

    for (int i = 0; i < 5; ++i) throttle.failed("clerk", settings);
    now += 901s;
    EXPECT_EQ(throttle.admit("clerk", settings), 0ms);
    throttle.failed("clerk", settings);
    EXPECT_EQ(throttle.delayOf("clerk", settings), 0ms);  // counting starts again
}

}  // namespace
