#include "server/frame/shown_order_move.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orvex::server {

namespace {

// The shown rows with the unshown ones put in their places: an unshown row after every shown row
// of its order or a lower one.
std::vector<ShownRow> wholeSequence(const std::vector<ShownRow>& shown, const std::vector<ShownRow>& unshown) {
    std::vector<ShownRow> whole;
    whole.reserve(shown.size() + unshown.size());
    std::size_t next = 0;
    for (const ShownRow& row : shown) {
        while (next < unshown.size() && unshown[next].order < row.order) whole.push_back(unshown[next++]);
        whole.push_back(row);
    }
    whole.insert(whole.end(), unshown.begin() + static_cast<std::ptrdiff_t>(next), unshown.end());
    return whole;
}

}  // namespace

MovePlan PlanMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1,
                  const std::vector<ShownRow>& unshown, std::int64_t largest) {
    MovePlan plan;
    // The window lists rows by their order, so a sequence whose orders fall somewhere was read
    // before another desk reordered them: what the user saw is not what is stored.
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i].order < shown[i - 1].order) {
            plan.outcome = MoveOutcome::OutOfOrder;
            return plan;
        }
    std::vector<ShownRow> others;
    for (const ShownRow& row : unshown)
        if (std::none_of(shown.begin(), shown.end(), [&](const ShownRow& s) { return s.rid == row.rid; }))
            others.push_back(row);
    const std::vector<ShownRow> whole = wholeSequence(shown, others);
    const auto at = [&](std::int32_t rid) {
        return static_cast<std::size_t>(
            std::find_if(whole.begin(), whole.end(), [rid](const ShownRow& row) { return row.rid == rid; }) - whole.begin());
    };
    std::vector<ShownRow> sequence = whole;
    std::swap(sequence[at(rid0)], sequence[at(rid1)]);
    // The rows before the two keep their orders.
    for (std::size_t i = std::min(at(rid0), at(rid1)); i < sequence.size(); ++i) {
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
    const auto at = [&](std::int32_t rid) {
        return static_cast<std::size_t>(
            std::find_if(shown.begin(), shown.end(), [rid](const ShownRow& row) { return row.rid == rid; }) - shown.begin());
    };
    std::vector<ShownRow> sequence = shown;
    std::swap(sequence[at(rid0)], sequence[at(rid1)]);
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
