#include "host/connection_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/host_log.h"

namespace {

constexpr int kBacklog = 1024;

// "host:port" or "[v6]:port" into its parts.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("no port in " + address);
    std::string host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return {host, address.substr(colon + 1)};
}

ino_t inodeOf(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

}  // namespace

std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

ConnectionListener::ConnectionListener(const std::string& address, std::size_t maxConnections)
    : maxConnections_(maxConnections) {
    const auto [host, service] = splitAddress(address);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot resolve " + address);
    std::string failure;
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, kBacklog) == 0) {
            listenFd_ = fd;
        } else {
            failure = std::strerror(errno);
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) throw std::runtime_error("cannot listen on " + address + (failure.empty() ? "" : ": " + failure));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

ConnectionListener::~ConnectionListener() {
    stop();
    if (wakeFd_ >= 0) close(wakeFd_);
    if (spareFd_ >= 0) close(spareFd_);
}

void ConnectionListener::start(std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor) {
    acceptor_ = std::move(acceptor);
    thread_ = std::thread([this] { acceptLoop(); });
}

void ConnectionListener::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

std::size_t ConnectionListener::openConnections() {
    // gRPC closes a connection's descriptor when the connection ends, and the number may be
    // reused by then: a descriptor counts while it still holds the socket that was handed over.
    std::erase_if(handedOver_, [](const std::pair<int, ino_t>& entry) { return inodeOf(entry.first) != entry.second; });
    return handedOver_.size();
}

void ConnectionListener::shed(int listenFd) {
    // The descriptor table is full: give back the spare, take the waiting connection and close it,
    // so the queue does not stall, then keep the spare again.
    if (spareFd_ >= 0) close(spareFd_);
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) close(fd);
    spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void ConnectionListener::acceptLoop() {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                hostLogRepeated("accept failed", std::string("accept failed: ") + std::strerror(errno) +
                                                     "; the connection was closed");
                shed(listenFd_);
                // Give the open connections a moment to end before the next try.
                poll(nullptr, 0, 10);
            }
            continue;  // EAGAIN, ECONNABORTED, EINTR and the like: the next one
        }
        if (handedOver_.size() >= maxConnections_ && openConnections() >= maxConnections_) {
            hostLogRepeated("connection refused", "connection refused: " + std::to_string(maxConnections_) +
                                                      " connections are open, the most the host takes");
            close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        handedOver_.emplace_back(fd, inodeOf(fd));
        grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
        connection.listener_fd = listenFd_;
        connection.fd = fd;
        acceptor_->HandleNewConnection(&connection);
    }
}
