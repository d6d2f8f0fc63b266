#include "server/frame/shown_order_move.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orvex::server {

MovePlan PlanMove(const std::vector<ShownRow>& shown, std::int32_t rid0, std::int32_t rid1) {
    MovePlan plan;
    // The window lists rows by their order, so a sequence whose orders fall somewhere was read
    // before another desk reordered them: what the user saw is not what is stored.
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i].order < shown[i - 1].order) {
            plan.outcome = MoveOutcome::OutOfOrder;
            return plan;
        }
    const auto at = [&](std::int32_t rid) {
        return std::find_if(shown.begin(), shown.end(), [rid](const ShownRow& row) { return row.rid == rid; });
    };
    std::vector<ShownRow> sequence = shown;
    std::swap(sequence[static_cast<std::size_t>(at(rid0) - shown.begin())],
              sequence[static_cast<std::size_t>(at(rid1) - shown.begin())]);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        std::int64_t order = shown[i].order;
        if (i > 0 && order <= sequence[i - 1].order) {
            if (sequence[i - 1].order == std::numeric_limits<std::int64_t>::max()) {
                plan.outcome = MoveOutcome::NoRoom;
                return plan;
            }
            order = sequence[i - 1].order + 1;
        }
        sequence[i].order = order;
    }
    plan.rows = std::move(sequence);
    return plan;
}

}  // namespace orvex::server
