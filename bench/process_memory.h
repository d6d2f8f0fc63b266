#pragma once

// The peak and the present resident memory of this process, read from /proc.
#include <fstream>
#include <string>

namespace bench {

// The process's peak resident memory so far (VmHWM), in MB; 0 when /proc does not tell.
inline double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The process's resident memory now (VmRSS), in MB; 0 when /proc does not tell.
inline double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

}  // namespace bench
