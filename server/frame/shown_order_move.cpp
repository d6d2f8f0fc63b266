#include "server/frame/shown_order_move.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orvex::server {

namespace {

// The rows as shown with the two moved ones changing places; both are among them (the callers
// plan only over a group holding both).
std::vector<ShownRow> swapped(const std::vector<ShownRow>& rows, std::int32_t rid0, std::int32_t rid1) {
    const auto at = [&](std::int32_t rid) {
        return static_cast<std::size_t>(
            std::find_if(rows.begin(), rows.end(), [rid](const ShownRow& row) { return row.rid == rid; }) - rows.begin());
    };
    std::vector<ShownRow> sequence = rows;
    std::swap(sequence.at(at(rid0)), sequence.at(at(rid1)));
    return sequence;
}

// The shown rows with the hidden ones put in their places: a hidden row after every shown row of
// its order or a lower one. A hidden row the window shows after all is taken as shown.
std::vector<ShownRow> wholeSequence(const std::vector<ShownRow>& shown, const std::vector<ShownRow>& hidden) {
    std::vector<ShownRow> others;
    for (const ShownRow& row : hidden)
        if (std::none_of(shown.begin(), shown.end(), [&](const ShownRow& s) { return s.rid == row.rid; }))
            others.push_back(row);
    std::vector<ShownRow> whole;
    whole.reserve(shown.size() + others.size());
    std::size_t next = 0;
    for (const ShownRow& row : shown) {
        while (next < others.size() && others[next].order < row.order) whole.push_back(others[next++]);
        whole.push_back(row);
    }
    whole.insert(whole.end(), others.begin() + static_cast<std::ptrdiff_t>(next), others.end());
    return whole;
}

}  // namespace

MovePlan PlanMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1,
                  const std::vector<ShownRow>& hidden, std::int64_t largest) {
    MovePlan plan;
    // The window lists rows by their order, so a sequence whose orders fall somewhere was read
    // before another desk reordered them: what the user saw is not what is stored.
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i].order < shown[i - 1].order) {
            plan.outcome = MoveOutcome::OutOfOrder;
            return plan;
        }
    const std::vector<ShownRow> whole = wholeSequence(shown, hidden);
    std::vector<ShownRow> sequence = swapped(whole, rid0, rid1);
    // The rows before the first of the two keep their places and orders.
    std::size_t first = 0;
    while (first < sequence.size() && sequence[first].rid == whole[first].rid) ++first;
    for (std::size_t i = first; i < sequence.size(); ++i) {
        std::int64_t order = whole[i].order;
        if (i > 0 && order <= sequence[i - 1].order) {
            if (sequence[i - 1].order >= largest) {
                plan.outcome = MoveOutcome::NoRoom;
                plan.pastLargestRid = sequence[i].rid;
                plan.pastLargestOrder = static_cast<std::uint64_t>(sequence[i - 1].order) + 1;
                return plan;
            }
            order = sequence[i - 1].order + 1;
        }
        sequence[i].order = order;
    }
    plan.rows = std::move(sequence);
    return plan;
}

MovePlan PlanCountMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1, std::int64_t largest) {
    MovePlan plan;
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i].order > shown[i - 1].order) {
            plan.outcome = MoveOutcome::OutOfOrder;
            return plan;
        }
    std::vector<ShownRow> sequence = swapped(shown, rid0, rid1);
    for (std::size_t i = sequence.size(); i-- > 1;) {
        ShownRow& above = sequence[i - 1];
        const std::int64_t below = sequence[i].order;
        if (above.order > below) continue;
        if (below >= largest) {
            plan.outcome = MoveOutcome::NoRoom;
            plan.pastLargestRid = above.rid;
            plan.pastLargestOrder = static_cast<std::uint64_t>(below) + 1;
            return plan;
        }
        above.order = below + 1;
    }
    plan.rows = std::move(sequence);
    return plan;
}

}  // namespace orvex::server
