#pragma once

#include <optional>

#include "platform/export.h"
#include "platform/variant.h"

// The one place where the servers read the time, so that a test can fix it. Thread-safe.
namespace orvex::clock {

// The local date and time (or the fixed time while one is set).
ORVEX_EXPORT DateTime now();
// The local date without its time.
ORVEX_EXPORT DateTime today();
// Fixes the time that now() returns; std::nullopt returns to the real clock.
ORVEX_EXPORT void setFixedTime(std::optional<DateTime> fixed);

}  // namespace orvex::clock
