#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/formats.h"

namespace orvex::clock {
namespace {

std::mutex fixedMutex;
std::optional<DateTime> fixedTime;
// Whether a time is fixed, so that the real clock is read without taking the mutex.
std::atomic<bool> timeFixed{false};

}  // namespace

DateTime now() {
    if (timeFixed.load(std::memory_order_acquire)) {
        std::lock_guard lock(fixedMutex);
        if (fixedTime) return *fixedTime;
    }
    auto point = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    // The local date and time of one second cannot change within that second (a zone's offset
    // changes on a second's boundary), and localtime_r costs more than the rest of a call's
    // reading of the clock: each thread keeps the fields of the last second it converted.
    thread_local bool converted = false;
    thread_local std::time_t convertedSecond = 0;
    thread_local std::tm local{};
    if (!converted || seconds != convertedSecond) {
        localtime_r(&seconds, &local);
        convertedSecond = seconds;
        converted = true;
    }
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() % 1000);
    return formats::encodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                                   {local.tm_hour, local.tm_min, local.tm_sec, millis});
}

DateTime today() { return formats::dateOnly(now()); }

void setFixedTime(std::optional<DateTime> fixed) {
    std::lock_guard lock(fixedMutex);
    fixedTime = fixed;
    timeFixed.store(fixedTime.has_value(), std::memory_order_release);
}

}  // namespace orvex::clock
