#pragma once

// What processes have spent of the processors, read from /proc: one process, or a PostgreSQL
// server as a whole (its postmaster and every process it started, those that have ended included).
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The fields of /proc/<pid>/stat from field 3 (the state) on; empty when the process is gone.
inline std::vector<std::string> statFields(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    const std::size_t end = stat.rfind(')');  // the command name may hold blanks and parentheses
    if (end == std::string::npos) return fields;
    std::istringstream words(stat.substr(end + 2));
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
}

inline double ticksToMilliseconds(double ticks) { return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

// The field numbered as proc(5) numbers them (utime is 14), as a number; 0 when missing.
inline double statField(const std::vector<std::string>& fields, std::size_t number) {
    return fields.size() > number - 3 ? std::atof(fields[number - 3].c_str()) : 0.0;
}

// The CPU time a process has used so far, user and kernel, in milliseconds.
inline double processCpuMilliseconds(pid_t pid) {
    const std::vector<std::string> fields = statFields(pid);
    return ticksToMilliseconds(statField(fields, 14) + statField(fields, 15));
}

// The CPU time a server and the processes it started have used so far, in milliseconds: its own,
// that of its children still running, and that of the children it has reaped (a backend whose
// session ended).
inline double serverCpuMilliseconds(pid_t server) {
    const std::vector<std::string> own = statFields(server);
    double ticks = statField(own, 14) + statField(own, 15) + statField(own, 16) + statField(own, 17);
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            const std::vector<std::string> fields = statFields(pid);
            if (static_cast<pid_t>(statField(fields, 4)) == server) ticks += statField(fields, 14) + statField(fields, 15);
        }
        closedir(dir);
    }
    return ticksToMilliseconds(ticks);
}

// The parent of a process (for a PostgreSQL backend, the postmaster); 0 when it is gone.
inline pid_t parentOf(pid_t pid) { return static_cast<pid_t>(statField(statFields(pid), 4)); }

}  // namespace bench
