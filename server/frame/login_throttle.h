#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Slows down password guessing without locking anyone out: the failed logins of one login name
// make its next attempts wait, longer with each failure, up to a bound, and a success or a quiet
// spell clears the name. Attempts on one name take turns: while the name's free failures are not
// used up, only as many attempts are checked at once as could still fail for free; past them one
// attempt is checked at a time, each after the delay its name has earned by the attempts before
// it. So the rate of guesses per name does not grow with the number of clients; other names are
// not touched. Held by the server process, shared by all its clients. Thread-safe.
namespace orvex::server {

struct LoginThrottleSettings {
    std::uint32_t freeFailures = 3;                  // failures before any delay
    std::chrono::milliseconds firstDelay{1000};      // after the first failure past them; doubles
    std::chrono::milliseconds maxDelay{30000};       // the longest delay between two attempts
    std::chrono::seconds forgetAfter{900};           // a name without failures for this long starts again
};

// The answer to an attempt that waited longer than twice the longest delay for its turn: the
// name is being tried by many at once.
inline constexpr const char* kLoginTurnRefused = "该登录名正有许多登录尝试在排队等候，请稍后再试";

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // Whether an attempt on the name may be checked now. Granted: the attempt is under way until
    // its outcome is told (failed, succeeded or abandoned). Otherwise: ask again at retryAt, or as
    // soon as an attempt under way ends.
    struct Entry {
        bool granted = false;
        Clock::time_point retryAt;
    };
    Entry tryBegin(const std::string& name, const LoginThrottleSettings& settings);
    // The outcome of an attempt under way (or of one made without asking): a failure lengthens the
    // name's delay, a success clears it, an abandoned attempt (it failed before its password was
    // checked) changes nothing.
    void failed(const std::string& name, const LoginThrottleSettings& settings);
    void succeeded(const std::string& name);
    void abandoned(const std::string& name);
    // The delay after the name's failures so far (0 while free).
    std::chrono::milliseconds delayOf(const std::string& name, const LoginThrottleSettings& settings);

    // An attempt's turn: tells the throttle the outcome, or that the attempt was abandoned when it
    // goes without one. Movable, not copyable.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();
        // False when the attempt waited too long and must be refused without a check.
        bool granted() const { return throttle_ != nullptr; }
        void failed();
        void succeeded();

    private:
        friend class LoginThrottle;
        Turn(LoginThrottle* throttle, std::string name, const LoginThrottleSettings& settings)
            : throttle_(throttle), name_(std::move(name)), settings_(settings) {}
        LoginThrottle* throttle_ = nullptr;
        std::string name_;
        LoginThrottleSettings settings_;
    };
    // Waits for the attempt's turn on the name, at most twice the longest delay (by the real clock).
    Turn admit(const std::string& name, const LoginThrottleSettings& settings);

    // The throttle of the logins of this process.
    static LoginThrottle& instance();

private:
    struct Name {
        std::uint32_t failures = 0;
        std::uint32_t underWay = 0;     // attempts granted and not yet ended
        Clock::time_point lastFailure;
        Clock::time_point nextAttempt;  // no attempt is checked before this moment
    };
    static std::chrono::milliseconds delayAfter(std::uint32_t failures, const LoginThrottleSettings& settings);
    Entry tryBeginLocked(const std::string& name, const LoginThrottleSettings& settings, Clock::time_point now);
    void ended(const std::string& name);  // called with mutex_ held
    void forgetQuietNames(Clock::time_point now, const LoginThrottleSettings& settings);

    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::condition_variable attemptEnded_;         // with mutex_
    std::unordered_map<std::string, Name> names_;  // Guarded by mutex_
};

}  // namespace orvex::server
