// A query's wait for room among the answers the process holds: it ends when its caller leaves,
// when its statement's deadline passes, and when its call has no wait left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/ado/ado_error.h"
#include "platform/ado/call_waits.h"
#include "platform/ado/client_query.h"

using namespace std::chrono_literals;
using orvex::ado::AnswerBudget;
using Clock = std::chrono::steady_clock;

namespace {

// The wait for room is long here, so that a wait ending by it is told from one ending otherwise.
constexpr auto kRoomWait = 60s;
constexpr std::size_t kBound = 1 << 20;

TEST(AnswerRoom, AWaitForRoomEndsWithItsCallerItsDeadlineAndItsCallsWaits) {
    AnswerBudget::setBound(kBound, std::chrono::duration_cast<std::chrono::milliseconds>(kRoomWait));
    // Another call holds the whole bound while it reads on.
    std::atomic<bool> holding{false}, done{false};
    std::thread other([&] {
        AnswerBudget::CallShare share;
        AnswerBudget::take(kBound / AnswerBudget::kAnswerCopies);
        holding = true;
        while (!done) std::this_thread::sleep_for(1ms);
    });
    while (!holding) std::this_thread::sleep_for(1ms);

    struct Case {
        const char* what;
        bool callerLeaves;
        Clock::duration statementTime;
        Clock::duration callsWaits;
        const char* told;
        const char* stated;  // what the refusal says besides, if anything
    };
    const Case cases[] = {
        {"the caller leaves", true, 600s, 600s, orvex::ado::kClientQueryCancelled, ""},
        {"the statement's deadline passes", false, 300ms, 600s, orvex::ado::kClientQueryTimedOut, ""},
        {"the call's waits are used up", false, 600s, 300ms, orvex::ado::kClientAnswersFull, "本次调用等待了 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> left{false};
        std::string told;
        const auto start = Clock::now();
        std::thread query([&] {
            orvex::ado::CallWatch watch([&] { return left.load(); });
            orvex::ado::CallWaits waits(c.callsWaits);
            AnswerBudget::CallShare share;
            try {
                AnswerBudget::take(4096, Clock::now() + c.statementTime);
            } catch (const orvex::ado::AdoError& e) {
                told = e.what();
            }
        });
        if (c.callerLeaves) {
            std::this_thread::sleep_for(300ms);
            left = true;
        }
        query.join();
        EXPECT_EQ(told.rfind(c.told, 0), 0u) << told;
        EXPECT_NE(told.find(c.stated), std::string::npos) << told;
        // Ended by its own cause, long before the wait for room would have.
        EXPECT_LT(Clock::now() - start, kRoomWait / 2);
    }
    done = true;
    other.join();
    AnswerBudget::setBound(0, 10s);
    EXPECT_EQ(AnswerBudget::used(), 0u);
}

// An answer the bound could not hold were every other given back is refused at once for its size,
// whether or not others hold answers now; one that fits is taken.
TEST(AnswerRoom, AnAnswerTheBoundCannotHoldIsRefusedForItsSize) {
    AnswerBudget::setBound(kBound, std::chrono::duration_cast<std::chrono::milliseconds>(kRoomWait));
    for (const std::size_t others : {std::size_t{0}, kBound / 4}) {
        SCOPED_TRACE(others);
        std::atomic<bool> holding{false}, done{false};
        std::thread other([&] {
            AnswerBudget::CallShare share;
            AnswerBudget::take(others);
            holding = true;
            while (!done) std::this_thread::sleep_for(1ms);
        });
        while (!holding) std::this_thread::sleep_for(1ms);
        std::string told;
        const auto start = Clock::now();
        {
            AnswerBudget::CallShare share;
            try {
                AnswerBudget::take(kBound / AnswerBudget::kAnswerCopies + 1, Clock::now() + 600s);
            } catch (const orvex::ado::AdoError& e) {
                told = e.what();
            }
        }
        EXPECT_EQ(told.rfind(orvex::ado::kClientQueryTooLarge, 0), 0u) << told;
        EXPECT_NE(told.find("至多 1 MB"), std::string::npos) << told;
        EXPECT_LT(Clock::now() - start, kRoomWait / 2);
        done = true;
        other.join();
    }
    {
        AnswerBudget::CallShare share;
        EXPECT_NO_THROW(AnswerBudget::take(kBound / AnswerBudget::kAnswerCopies, Clock::now() + 600s));
    }
    AnswerBudget::setBound(0, 10s);
    EXPECT_EQ(AnswerBudget::used(), 0u);
}

}  // namespace
