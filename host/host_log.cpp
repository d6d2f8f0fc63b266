#include "host/host_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

void hostLog(const std::string& line) {
    static std::mutex mutex;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s orvex-host: %s\n", stamp, line.c_str());
    std::fflush(stderr);
}
