// The login throttle on a clock of the test's own: delays grow per name, attempts that come at
// once take turns, waiting stops at its bound, and no other name is touched.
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

    // How long the next attempt on the name waits for its turn, moving the clock there; the
    // attempt is then under way.
    std::chrono::milliseconds waitBeforeTurn(const std::string& name) {
        const auto start = now;
        for (int i = 0; i < 100; ++i) {
            const LoginThrottle::Entry entry = throttle.tryBegin(name, settings);
            if (entry.granted) return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            if (entry.retryAt == LoginThrottle::Clock::time_point::max()) break;  // waits for another attempt
            now = entry.retryAt;
        }
        ADD_FAILURE() << "no turn for " << name;
        return -1ms;
    }
};

TEST_F(Throttle, FailuresPastTheFreeOnesDoubleTheDelayUpToItsBound) {
    // The delay an attempt waits after n failures of its name, each attempt made when allowed.
    const std::vector<std::chrono::milliseconds> expected{0ms, 0ms, 0ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms};
    for (std::size_t failures = 0; failures < expected.size(); ++failures) {
        EXPECT_EQ(throttle.delayOf("admin", settings), expected[failures]) << failures << " failures";
        EXPECT_EQ(waitBeforeTurn("admin"), expected[failures]) << failures << " failures";
        throttle.failed("admin", settings);
    }
    EXPECT_EQ(throttle.delayOf("someone else", settings), 0ms);
    EXPECT_TRUE(throttle.tryBegin("someone else", settings).granted);
}

TEST_F(Throttle, AttemptsThatComeAtOnceTakeTurns) {
    // While the name is free, no more attempts are checked at once than could still fail for free.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(throttle.tryBegin("admin", settings).granted) << i;
    EXPECT_FALSE(throttle.tryBegin("admin", settings).granted);
    throttle.failed("admin", settings);
    throttle.failed("admin", settings);
    EXPECT_FALSE(throttle.tryBegin("admin", settings).granted);  // one still under way
    throttle.failed("admin", settings);
    // Past the free failures: one at a time, each after its delay, however many ask at once.
    EXPECT_EQ(waitBeforeTurn("admin"), 1000ms);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(throttle.tryBegin("admin", settings).granted) << i;
    throttle.failed("admin", settings);
    const LoginThrottle::Entry next = throttle.tryBegin("admin", settings);
    EXPECT_FALSE(next.granted);
    EXPECT_EQ(next.retryAt - now, 2000ms);
    // An attempt abandoned before its check leaves the name as it was and frees the turn.
    EXPECT_EQ(waitBeforeTurn("admin"), 2000ms);
    throttle.abandoned("admin");
    EXPECT_EQ(waitBeforeTurn("admin"), 0ms);
    EXPECT_EQ(throttle.delayOf("admin", settings), 2000ms);
    EXPECT_TRUE(throttle.tryBegin("other", settings).granted);
}

TEST_F(Throttle, AGuesserCrowdIsRefusedItsTurnPastTwiceTheLongestDelay) {
    // On the real clock: the name's one attempt under way holds the others back; a waiting
    // attempt gives up after twice the longest delay, and the other names go on.
    LoginThrottle real;
    const LoginThrottleSettings quick{.freeFailures = 0, .firstDelay = 50ms, .maxDelay = 100ms, .forgetAfter = 900s};
    LoginThrottle::Turn first = real.admit("admin", quick);
    ASSERT_TRUE(first.granted());
    const auto start = LoginThrottle::Clock::now();
    EXPECT_FALSE(real.admit("admin", quick).granted());
    EXPECT_GE(LoginThrottle::Clock::now() - start, 200ms);
    EXPECT_TRUE(real.admit("other", quick).granted());
}

TEST_F(Throttle, SuccessOrAQuietSpellClearsTheName) {
    for (int i = 0; i < 5; ++i) throttle.failed("admin", settings);
    EXPECT_EQ(throttle.delayOf("admin", settings), 4000ms);
    throttle.succeeded("admin");
    EXPECT_EQ(throttle.delayOf("admin", settings), 0ms);

    for (int i = 0; i < 5; ++i) throttle.failed("clerk", settings);
    now += 901s;
    EXPECT_EQ(waitBeforeTurn("clerk"), 0ms);
    throttle.failed("clerk", settings);
    EXPECT_EQ(throttle.delayOf("clerk", settings), 0ms);  // counting starts again
}

}  // namespace
