#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/formats.h"

namespace orvex::clock {
namespace {

std::mutex fixedMutex;
std::optional<DateTime> fixedTime;

}  // namespace

DateTime now() {
    {
        std::lock_guard lock(fixedMutex);
        if (fixedTime) return *fixedTime;
    }
    auto point = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    std::tm local{};
    localtime_r(&seconds, &local);
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() % 1000);
    return formats::encodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                                   {local.tm_hour, local.tm_min, local.tm_sec, millis});
}

DateTime today() { return formats::dateOnly(now()); }

void setFixedTime(std::optional<DateTime> fixed) {
    std::lock_guard lock(fixedMutex);
    fixedTime = fixed;
}

}  // namespace orvex::clock
