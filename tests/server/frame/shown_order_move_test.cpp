// The plans of a move among the rows a window shows: by display order (the rows the window does
// not show keep their places) and by use count (a dictionary's values, counts only growing).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "server/frame/shown_order_move.h"

using orvex::server::MoveOutcome;
using orvex::server::MovePlan;
using orvex::server::PlanCountMove;
using orvex::server::PlanMove;
using orvex::server::ShownRow;

namespace {

// "rid=order" of the planned rows in their new sequence; the outcome's name otherwise.
std::string written(const MovePlan& plan) {
    if (plan.outcome == MoveOutcome::OutOfOrder) return "out of order";
    if (plan.outcome == MoveOutcome::NoRoom)
        return "no room: " + std::to_string(plan.pastLargestRid) + " would be " + std::to_string(plan.pastLargestOrder);
    std::string text;
    for (const ShownRow& row : plan.rows) text += (text.empty() ? "" : " ") + std::to_string(row.rid) + "=" + std::to_string(row.order);
    return text;
}

struct OrderCase {
    const char* what;
    std::vector<ShownRow> shown;
    std::int32_t rid0, rid1;
    std::vector<ShownRow> unshown;
    std::string planned;
};

TEST(ShownOrderMove, OnlyTheRowsMovedChangePlacesInTheWholeSequence) {
    const OrderCase cases[] = {
        {"distinct orders exchange", {{1, 1}, {2, 2}, {3, 3}}, 3, 2, {}, "1=1 3=2 2=3"},
        {"tied 5,5,5", {{1, 5}, {2, 5}, {3, 5}}, 3, 2, {}, "1=5 3=6 2=7"},
        {"tied 1,1,3", {{1, 1}, {2, 1}, {3, 3}}, 3, 2, {}, "1=1 3=2 2=3"},
        {"tied 1,2,2", {{1, 1}, {2, 2}, {3, 2}}, 3, 2, {}, "1=1 3=2 2=3"},
        // P, Q, R at 5 shown after a query, S at 6 not: P down puts Q first; R and S keep their
        // places after P, pushed on only as far as that needs.
        {"after a query, tied rows before a hidden one",
         {{1, 5}, {2, 5}, {3, 5}}, 1, 2, {{1, 5}, {2, 5}, {3, 5}, {4, 6}}, "2=5 1=6 3=7 4=8"},
        {"a hidden row between two shown ones stays between",
         {{1, 1}, {3, 3}}, 3, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, "3=1 2=2 1=3 4=4"},
        {"a hidden row past a gap is left alone",
         {{1, 5}, {2, 5}}, 2, 1, {{1, 5}, {2, 5}, {9, 20}}, "2=5 1=6 9=20"},
        {"a hidden row tied with the shown ones stands after them",
         {{1, 5}, {2, 5}}, 2, 1, {{7, 5}, {1, 5}, {2, 5}}, "2=5 1=6 7=7"},
        {"rows before the two keep their orders", {{1, 3}, {2, 3}, {3, 4}}, 3, 2, {}, "1=3 3=4 2=5"},
        {"shown out of order: read before another desk moved", {{1, 2}, {2, 1}}, 2, 1, {}, "out of order"},
        {"tied at the largest order", {{1, INT32_MAX}, {2, INT32_MAX}}, 2, 1, {}, "no room: 1 would be 2147483648"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(PlanMove(c.shown, c.rid0, c.rid1, c.unshown, INT32_MAX)), c.planned);
    }
}

TEST(ShownOrderMove, ACountMoveRaisesCountsAndNeverLowersOne) {
    const OrderCase cases[] = {
        {"先生 30 below 女士 20", {{1, 30}, {2, 20}, {3, 10}}, 1, 2, {}, "2=31 1=30 3=10"},
        {"Mr up past 女士", {{1, 30}, {2, 20}, {3, 10}}, 3, 2, {}, "1=30 3=21 2=20"},
        {"a raise that reaches the top raises it too", {{1, 21}, {2, 20}, {3, 10}}, 3, 2, {}, "1=22 3=21 2=20"},
        {"tied values", {{1, 0}, {2, 0}, {3, 0}}, 3, 2, {}, "1=2 3=1 2=0"},
        {"a count raised meanwhile shows a rise: refused", {{1, 30}, {2, 35}, {3, 10}}, 1, 2, {}, "out of order"},
        {"past the 32 bits a count is written in", {{1, INT32_MAX}, {2, 5}}, 2, 1, {}, "no room: 2 would be 2147483648"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(PlanCountMove(c.shown, c.rid0, c.rid1, INT32_MAX)), c.planned);
    }
}

}  // namespace
