#include "server/frame/shown_order_move.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orvex::server {

namespace {

// The rows as shown with the two moved ones changing places; both are among them (the callers
// plan only over a group holding both).
std::vector<ShownRow> swapped(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1) {
    const auto at = [&](std::int32_t rid) {
        return static_cast<std::size_t>(
            std::find_if(shown.begin(), shown.end(), [rid](const ShownRow& row) { return row.rid == rid; }) - shown.begin());
    };
    std::vector<ShownRow> sequence = shown;
    std::swap(sequence.at(at(rid0)), sequence.at(at(rid1)));
    return sequence;
}

}  // namespace

MovePlan PlanMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1, std::int64_t largest) {
    MovePlan plan;
    // The window lists rows by their order, so a sequence whose orders fall somewhere was read
    // before another desk reordered them: what the user saw is not what is stored.
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i].order < shown[i - 1].order) {
            plan.outcome = MoveOutcome::OutOfOrder;
            return plan;
        }
    std::vector<ShownRow> sequence = swapped(shown, rid0, rid1);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        std::int64_t order = shown[i].order;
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
