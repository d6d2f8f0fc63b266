#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "shared/ovparameters.h"

// The rows a window shows around a move (上移/下移), carried in the call's global bag, so that the
// server judges the move among the rows the user sees: the rows' ids in the order the window shows
// them, under kShownOrderKey as a text of decimal ids joined by ",". A bag without the key asks
// the server to judge the two exchanged rows alone. Plain functions; any thread.
namespace shown_order {

inline constexpr std::string_view kShownOrderKey = "shownorder";

// Stores the ids in the bag under kShownOrderKey (replacing what was there); none removes the key.
ORVEX_EXPORT void SetShownOrder(TOvParameters& bag, const std::vector<std::int32_t>& rids);

// The ids the bag carries under kShownOrderKey, in their order; empty when it carries none.
// Throws std::invalid_argument when the value is no such text.
ORVEX_EXPORT std::vector<std::int32_t> ShownOrder(const TOvParameters& bag);

}  // namespace shown_order
