#pragma once

#include <cstdint>

// What the kernel knows of one of the host's TCP connections, read without touching it.
struct TcpState {
    bool established = false;         // neither side has begun to close it
    std::uint64_t bytesReceived = 0;  // from the client, since the connection was made
    std::uint32_t sinceLastData = 0;  // milliseconds since the client last sent data
};

// False when the descriptor is no TCP socket (or the kernel would not say).
bool readTcpState(int fd, TcpState& state);
