/*
 * Keeps one running total of waits per thread. The outermost CallWaits sets a thread-local pointer
 * that nested scopes leave alone. Each CallWait caps its deadline by what that call has left, and
 * adds its elapsed time when destroyed.
 */
#include "platform/ado/call_waits.h"

#include <algorithm>
#include <cstdio>

namespace orvex::ado {
namespace {

thread_local CallWaits* currentCall = nullptr;

}  // namespace

CallWaits::CallWaits(Clock::duration limit) : limit_(limit), outermost_(currentCall == nullptr) {
    if (outermost_) currentCall = this;
}

CallWaits::~CallWaits() {
    if (outermost_) currentCall = nullptr;
}

CallWaits* CallWaits::current() { return currentCall; }

// A used-up call (left() negative) is clamped to zero, so the wait ends at once; with bound 5 s
// and 2 s left, until_ is start_ + 2 s.
CallWait::CallWait(CallWaits::Clock::duration bound)
    : call_(CallWaits::current()), start_(CallWaits::Clock::now()),
      until_(start_ + (call_ ? std::min(bound, std::max(call_->left(), CallWaits::Clock::duration::zero())) : bound)) {}

CallWait::~CallWait() {
    if (call_) call_->add(CallWaits::Clock::now() - start_);
}

// This wait's own time is not yet added to waited(), so it is added here.
std::string CallWait::waitedSeconds() const {
    const auto now = CallWaits::Clock::now();
    return secondsText((call_ ? call_->waited() : CallWaits::Clock::duration::zero()) + (now - start_));
}

std::string secondsText(CallWaits::Clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(duration).count());
    return text;
}

}  // namespace orvex::ado
