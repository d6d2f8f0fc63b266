#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Slows down password guessing without locking anyone out: the failed logins of one login name
// make its next attempts wait, longer with each failure, up to a bound, and a success or a quiet
// spell clears the name. Attempts on one name are spaced by that delay even when they come at
// once from many clients, so the rate of guesses per name is bounded whatever the number of
// clients; other names are not touched. Held by the server process, shared by all its clients.
// Thread-safe.
namespace orvex::server {

struct LoginThrottleSettings {
    std::uint32_t freeFailures = 3;                  // failures before any delay
    std::chrono::milliseconds firstDelay{1000};      // after the first failure past them; doubles
    std::chrono::milliseconds maxDelay{30000};       // the most an attempt ever waits
    std::chrono::seconds forgetAfter{900};           // a name without failures for this long starts again
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // How long the attempt on the name must wait before its password is checked; reserves that
    // moment, so the next attempt on the name waits for its own.
    std::chrono::milliseconds admit(const std::string& name, const LoginThrottleSettings& settings);
    // The attempt's outcome: a failure lengthens the name's delay, a success clears it.
    void failed(const std::string& name, const LoginThrottleSettings& settings);
    void succeeded(const std::string& name);
    // The delay the name's next attempt is given after its failures so far (0 while free).
    std::chrono::milliseconds delayOf(const std::string& name, const LoginThrottleSettings& settings);

    // The throttle of the logins of this process.
    static LoginThrottle& instance();

private:
    struct Name {
        std::uint32_t failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point nextAttempt;  // no attempt is checked before this moment
    };
    static std::chrono::milliseconds delayAfter(std::uint32_t failures, const LoginThrottleSettings& settings);
    void forgetQuietNames(Clock::time_point now, const LoginThrottleSettings& settings);

    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Name> names_;  // Guarded by mutex_
};

}  // namespace orvex::server
