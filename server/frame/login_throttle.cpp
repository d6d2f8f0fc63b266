/*
 * Keeps, per login name, its failures, its attempts granted and not yet ended, and the earliest
 * moment of its next check, all in one map under one mutex. admit loops on tryBeginLocked,
 * sleeping on attemptEnded_ until a turn is granted or its deadline passes. The Turn it returns
 * reports failed, succeeded or, from its destructor, abandoned. Each of these ends in ended, which
 * lowers the count under way, drops names with nothing left to remember and wakes the waiters.
 */
#include "server/frame/login_throttle.h"

#include <algorithm>
#include <utility>

namespace orvex::server {

namespace {
// Names tracked at most: a flood of made-up names cannot grow the memory, and names that have
// earned a delay or have attempts under way are never dropped to make room.
constexpr std::size_t kMaxNames = 100000;
}  // namespace

// The delay grows exponentially with the failures past the free ones. With the defaults (3 free,
// 1000 ms, 30000 ms max), 2 failures give 0, 3 give 1000 ms, 5 give 4000 ms, and 8 would give
// 32000 ms, which is cut to 30000 ms. Stopping at 30 doublings keeps the shift and the product
// within 64 bits.
std::chrono::milliseconds LoginThrottle::delayAfter(std::uint32_t failures, const LoginThrottleSettings& settings) {
    if (failures < settings.freeFailures) return std::chrono::milliseconds(0);
    const std::uint32_t doublings = std::min<std::uint32_t>(failures - settings.freeFailures, 30);
    const auto delay = settings.firstDelay * (std::int64_t{1} << doublings);
    return std::min(delay, settings.maxDelay);
}

LoginThrottle::Entry LoginThrottle::tryBegin(const std::string& name, const LoginThrottleSettings& settings) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    return tryBeginLocked(name, settings, now);
}

LoginThrottle::Entry LoginThrottle::tryBeginLocked(const std::string& name, const LoginThrottleSettings& settings,
                                                   Clock::time_point now) {
    auto found = names_.find(name);
    if (found == names_.end()) {
        // When the map is full, a new name first clears out the names with nothing to remember; it
        // is added even when none could be dropped.
        if (names_.size() >= kMaxNames) forgetQuietNames(now, settings);
        found = names_.emplace(name, Name{}).first;
    }
    Name& entry = found->second;
    // A quiet spell since the last failure clears both the name's count and its wait.
    if (entry.failures > 0 && now - entry.lastFailure >= settings.forgetAfter) {
        entry.failures = 0;
        entry.nextAttempt = {};
    }
    // Every attempt under way may still fail: together with the failures so far they must stay
    // within the free ones, or the attempts wait for each other and for the delay.
    if (entry.failures + entry.underWay < settings.freeFailures ||
        (entry.underWay == 0 && now >= entry.nextAttempt)) {
        ++entry.underWay;
        return {true, now};
    }
    // While an attempt is under way the answer carries no time, so the caller waits for ended to
    // wake it.
    return {false, entry.underWay > 0 ? Clock::time_point::max() : entry.nextAttempt};
}

// Erases the name once nothing is under way and no failure is counted, so the map holds only names
// with something to remember.
void LoginThrottle::ended(const std::string& name) {
    auto found = names_.find(name);
    if (found == names_.end()) return;
    if (found->second.underWay > 0) --found->second.underWay;
    if (found->second.underWay == 0 && found->second.failures == 0) names_.erase(found);
    attemptEnded_.notify_all();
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
    // After a quiet spell the count starts again, as in tryBeginLocked.
    if (now - entry.lastFailure >= settings.forgetAfter) entry.failures = 0;
    ++entry.failures;
    entry.lastFailure = now;
    // max keeps a later wait that an earlier failure already set.
    entry.nextAttempt = std::max(entry.nextAttempt, now + delayAfter(entry.failures, settings));
    ended(name);
}

void LoginThrottle::succeeded(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto found = names_.find(name); found != names_.end()) {
        found->second.failures = 0;
        found->second.nextAttempt = {};
    }
    ended(name);
}

void LoginThrottle::abandoned(const std::string& name) {
    std::lock_guard lock(mutex_);
    ended(name);
}

std::chrono::milliseconds LoginThrottle::delayOf(const std::string& name, const LoginThrottleSettings& settings) {
    std::lock_guard lock(mutex_);
    auto found = names_.find(name);
    return found == names_.end() ? std::chrono::milliseconds(0) : delayAfter(found->second.failures, settings);
}

void LoginThrottle::forgetQuietNames(Clock::time_point now, const LoginThrottleSettings& settings) {
    std::erase_if(names_, [&](const auto& entry) {
        return entry.second.underWay == 0 &&
               (entry.second.failures < settings.freeFailures || now - entry.second.lastFailure >= settings.forgetAfter);
    });
}

LoginThrottle::Turn LoginThrottle::admit(const std::string& name, const LoginThrottleSettings& settings) {
    std::unique_lock lock(mutex_);
    // A crowd on one name queues here; a turn further away than this is refused, so the crowd
    // holds no thread for long.
    const auto deadline = now_() + 2 * settings.maxDelay;
    for (;;) {
        const auto now = now_();
        const Entry entry = tryBeginLocked(name, settings, now);
        if (entry.granted) return Turn(this, name, settings);
        if (now >= deadline) {
            if (auto found = names_.find(name); found != names_.end() && found->second.underWay == 0 &&
                                                found->second.failures == 0)
                names_.erase(found);
            return Turn();
        }
        // When retryAt is at its maximum, only the deadline bounds the wait; an attempt that ends
        // wakes it sooner.
        attemptEnded_.wait_for(lock, std::min(entry.retryAt, deadline) - now);
    }
}

LoginThrottle::Turn::Turn(Turn&& other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)), name_(std::move(other.name_)), settings_(other.settings_) {}

LoginThrottle::Turn::~Turn() {
    if (throttle_) throttle_->abandoned(name_);
}

void LoginThrottle::Turn::failed() {
    // exchange makes the outcome count once and leaves the destructor nothing to report.
    if (auto* throttle = std::exchange(throttle_, nullptr)) throttle->failed(name_, settings_);
}

void LoginThrottle::Turn::succeeded() {
    if (auto* throttle = std::exchange(throttle_, nullptr)) throttle->succeeded(name_);
}

LoginThrottle& LoginThrottle::instance() {
    static LoginThrottle throttle;
    return throttle;
}

}  // namespace orvex::server
