// The kernel's own view of the connection (linux/tcp.h): the C library's copy of tcp_info lacks
// the count of bytes received, and the two headers cannot meet in one file.
#include "host/tcp_state.h"

#include <linux/tcp.h>
#include <cstddef>
#include <netinet/in.h>
#include <sys/socket.h>

bool readTcpState(int fd, TcpState& state) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
    state.established = info.tcpi_state == 1;  // TCP_ESTABLISHED
    state.bytesReceived = length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received
                              ? info.tcpi_bytes_received
                              : 0;
    state.sinceLastData = info.tcpi_last_data_recv;
    return true;
}
