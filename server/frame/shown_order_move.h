#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace orvex::server {

// A row of the group a window shows, with its display order as stored.
struct ShownRow {
    std::int32_t rid = 0;
    std::int64_t order = 0;
};

// What a move among the shown rows comes to.
enum class MoveOutcome {
    Planned,     // the rows' new orders are in MovePlan::rows
    OutOfOrder,  // the stored orders no longer run the way the window shows the rows
    NoRoom,      // tied rows cannot be told apart without an order past the largest
};

struct MovePlan {
    MoveOutcome outcome = MoveOutcome::Planned;
    // Every row of the whole sequence (shown and hidden) after the move, each with the order to
    // store; a row whose order equals its stored one needs no write.
    std::vector<ShownRow> rows;
    // NoRoom: the row that would need an order past the largest, and that order.
    std::int32_t pastLargestRid = 0;
    std::uint64_t pastLargestOrder = 0;
};

// The orders that make the stored sequence the one the window shows once the rows rid0 and rid1
// have changed places. `shown` is the group in the window's sequence, each row with its stored
// order; it must hold both rows. `hidden` are the other rows of the group the window shows (those
// a query hides), from the lower of the two rows' orders on, by order and rid: each keeps its
// place in the whole sequence, after the shown rows of its order or a lower one. Along the whole
// sequence with the two rows exchanged, from the first of them on (the rows before keep theirs),
// the orders it held are dealt out again, so two rows of distinct orders simply exchange them; a
// row whose order would not exceed the one before it (rows tied) gets one past it, so the move is
// seen on every later read, and the rows after it, shown or not, are pushed on only as far as
// that needs. An order past `largest` (the largest the order column holds) is NoRoom. Pure; any
// thread.
MovePlan PlanMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1,
                  const std::vector<ShownRow>& hidden = {}, std::int64_t largest = INT64_MAX);

// The same for a list ordered by use counts, the most used first (a dictionary's values): `shown`
// runs with its counts as stored falling or level; a rise somewhere means another desk counted
// since the window read them (OutOfOrder). After the exchange each value must count more than the
// one below it: a value keeps its count where it does, and is raised just above the one below
// where it does not, so counts only grow. A count that would pass `largest` (the largest a count
// column holds) is NoRoom. Pure; any thread.
MovePlan PlanCountMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1, std::int64_t largest);

}  // namespace orvex::server
