#pragma once

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <grpcpp/support/channel_arguments.h>

#include "platform/registry.h"

// What the host tests measure and set: the host's memory, crafted record sets, and the host's
// own settings.

// A resident-memory figure of a process from /proc ("VmHWM:" its peak, "VmRSS:" its present),
// in bytes; 0 when it cannot be read.
inline std::size_t residentBytes(pid_t pid, const char* which = "VmHWM:") {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = which;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stoull(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

// The peak resident memory of a process, in bytes.
inline std::size_t peakResidentBytes(pid_t pid) { return residentBytes(pid, "VmHWM:"); }

// A record set of one text column and `rows` Null cells: one byte per cell on the wire.
inline std::string nullCells(std::uint32_t rows) {
    std::string bytes("ORS\x01\x01", 5);
    const auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(std::uint32_t{1});
    put(std::uint16_t{1});
    bytes += "a";
    put(std::uint16_t{200});
    put(std::int32_t{0});
    put(std::uint8_t{1});
    put(rows);
    bytes.append(rows, '\0');
    return bytes;
}

// The threads a process runs now; 0 when it cannot be read.
inline std::size_t threadCount(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoull(line.substr(8));
    return 0;
}

// The processor time a process has used so far (user and system), in clock ticks.
inline long long processorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends at the last ')': utime and stime are the
    // 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12) ticks += std::stoll(field);
    return ticks;
}

// Host settings under HKEY_LOCAL_MACHINE for the hosts a test starts; removed again at its end.
class RemotingSettings {
public:
    explicit RemotingSettings(std::initializer_list<std::pair<const char*, std::uint32_t>> values) {
        orvex::Registry hklm(orvex::RegistryRoot::LocalMachine);
        hklm.openKey(kKey, true);
        for (const auto& [name, value] : values) {
            hklm.writeInteger(name, value);
            names_.push_back(name);
        }
    }
    ~RemotingSettings() {
        orvex::Registry hklm(orvex::RegistryRoot::LocalMachine);
        hklm.openKey(kKey, true);
        for (const std::string& name : names_) hklm.deleteValue(name);
    }
    RemotingSettings(const RemotingSettings&) = delete;
    RemotingSettings& operator=(const RemotingSettings&) = delete;

private:
    static constexpr const char* kKey = "SOFTWARE\\Orvex Information Technology\\Remoting";
    std::vector<std::string> names_;
};

// A channel of its own: channels of one process with the same settings share their connection.
inline grpc::ChannelArguments ownConnection() {
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return arguments;
}
