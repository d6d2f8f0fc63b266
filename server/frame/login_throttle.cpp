#include "server/frame/login_throttle.h"

#include <algorithm>

namespace orvex::server {

namespace {
// Names tracked at most: a flood of made-up names cannot grow the memory, and names that have
// earned a delay are never dropped to make room.
constexpr std::size_t kMaxNames = 100000;
}  // namespace

std::chrono::milliseconds LoginThrottle::delayAfter(std::uint32_t failures, const LoginThrottleSettings& settings) {
    if (failures < settings.freeFailures) return std::chrono::milliseconds(0);
    const std::uint32_t doublings = std::min<std::uint32_t>(failures - settings.freeFailures, 30);
    const auto delay = settings.firstDelay * (std::int64_t{1} << doublings);
    return std::min(delay, settings.maxDelay);
}

std::chrono::milliseconds LoginThrottle::admit(const std::string& name, const LoginThrottleSettings& settings) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    auto found = names_.find(name);
    if (found == names_.end()) return std::chrono::milliseconds(0);
    Name& entry = found->second;
    if (now - entry.lastFailure >= settings.forgetAfter) {
        names_.erase(found);
        return std::chrono::milliseconds(0);
    }
    const auto delay = delayAfter(entry.failures, settings);
    if (delay.count() == 0) return delay;
    // The attempts of one name take turns: each waits for the moment after the previous one's
    // delay, but never longer than the longest delay, so a crowd of guessers holds no thread for
    // long and a true owner of the name still gets in.
    const auto slot = std::min(std::max(now, entry.nextAttempt), now + settings.maxDelay);
    entry.nextAttempt = slot + delay;
    return std::chrono::ceil<std::chrono::milliseconds>(slot - now);
}

void LoginThrottle::failed(const std::string& name, const LoginThrottleSettings& settings) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    auto found = names_.find(name);
    if (found == names_.end()) {
        if (names_.size() >= kMaxNames) forgetQuietNames(now, settings);
        if (names_.size() >= kMaxNames) return;
        found = names_.emplace(name, Name{}).first;
    }
    Name& entry = found->second;
    if (now - entry.lastFailure >= settings.forgetAfter) entry.failures = 0;
    ++entry.failures;
    entry.lastFailure = now;
    entry.nextAttempt = std::max(entry.nextAttempt, now + delayAfter(entry.failures, settings));
}

void LoginThrottle::succeeded(const std::string& name) {
    std::lock_guard lock(mutex_);
    names_.erase(name);
}

std::chrono::milliseconds LoginThrottle::delayOf(const std::string& name, const LoginThrottleSettings& settings) {
    std::lock_guard lock(mutex_);
    auto found = names_.find(name);
    return found == names_.end() ? std::chrono::milliseconds(0) : delayAfter(found->second.failures, settings);
}

void LoginThrottle::forgetQuietNames(Clock::time_point now, const LoginThrottleSettings& settings) {
    std::erase_if(names_, [&](const auto& entry) {
        return entry.second.failures < settings.freeFailures || now - entry.second.lastFailure >= settings.forgetAfter;
    });
}

LoginThrottle& LoginThrottle::instance() {
    static LoginThrottle throttle;
    return throttle;
}

}  // namespace orvex::server
