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

#include "host/connection_calls.h"
#include "host/host_log.h"

namespace {

constexpr int kBacklog = 1024;

// How often the open connections are looked at.
constexpr std::chrono::milliseconds kLookInterval{1000};
// A client that finished its handshake has sent the HTTP/2 preface (24 bytes) and a frame header.
constexpr std::uint64_t kHandshakeBytes = 24 + 9;
// The server's limit on a handshake (GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS), less the time
// between two looks.
constexpr std::chrono::seconds kUnfinishedAfter{19};
// With every place taken, a connection that has not finished its handshake this long after it was
// accepted gives its place to a new one: a live client finishes it within milliseconds, so idle
// connections, however many, keep no client out.
constexpr std::chrono::seconds kHandshakeGrace{2};
// A live client pings after 60 s without a call and answers the host's pings: silence for
// longer than this was a client gone without a word.
constexpr std::uint32_t kSilentMs = 70'000;

std::string peerOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
    char host[NI_MAXHOST] = "";
    char port[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return address.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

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

bool ConnectionListener::stillOpen(const Handed& handed) {
    // gRPC closes a connection's descriptor when the connection ends, and the number may be
    // reused by then: a descriptor counts while it still holds the socket that was handed over.
    return inodeOf(handed.fd) == handed.inode;
}

void ConnectionListener::logClosed(const Handed& handed, std::chrono::steady_clock::time_point now) {
    // A connection the client closed was no longer established when last seen, or ended between
    // two looks; the server's own closings happen to connections that were idle for long.
    if (!handed.last.established) return;
    const auto open = std::chrono::duration_cast<std::chrono::seconds>(now - handed.accepted).count();
    if (handed.last.bytesReceived < kHandshakeBytes && now - handed.accepted >= kUnfinishedAfter) {
        hostLogRepeated("connection closed: handshake not finished",
                        "connection from " + handed.peer + " closed: its handshake was not finished in 20 s (" +
                            std::to_string(handed.last.bytesReceived) + " bytes received, open " +
                            std::to_string(open) + " s)");
    } else if (handed.last.sinceLastData >= kSilentMs) {
        hostLogRepeated("connection closed: client silent",
                        "connection from " + handed.peer + " closed: nothing heard from the client for " +
                            std::to_string(handed.last.sinceLastData / 1000) + " s (open " + std::to_string(open) +
                            " s)");
    }
}

std::size_t ConnectionListener::openConnections() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(handedOver_, [&](const Handed& handed) {
        if (stillOpen(handed)) return false;
        logClosed(handed, now);
        ConnectionCalls::instance().forget(handed.peer);
        return true;
    });
    return handedOver_.size();
}

void ConnectionListener::lookAtConnections() {
    const auto now = std::chrono::steady_clock::now();
    lastLook_ = now;
    std::erase_if(handedOver_, [&](Handed& handed) {
        if (stillOpen(handed) && readTcpState(handed.fd, handed.last)) return false;
        logClosed(handed, now);
        ConnectionCalls::instance().forget(handed.peer);
        return true;
    });
}

bool ConnectionListener::makeRoom() {
    return makeRoomFromUnfinishedHandshake() || makeRoomFromUnusedConnection();
}

bool ConnectionListener::makeRoomFromUnfinishedHandshake() {
    const auto now = std::chrono::steady_clock::now();
    auto oldest = handedOver_.end();
    for (auto at = handedOver_.begin(); at != handedOver_.end(); ++at) {
        if (now - at->accepted < kHandshakeGrace || (oldest != handedOver_.end() && at->accepted >= oldest->accepted))
            continue;
        if (stillOpen(*at) && readTcpState(at->fd, at->last) && at->last.established && at->last.bytesReceived < kHandshakeBytes)
            oldest = at;
    }
    if (oldest == handedOver_.end()) return false;
    hostLogRepeated("connection closed: handshake not begun",
                    "connection from " + oldest->peer + " closed to make room: its handshake was not finished " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - oldest->accepted).count()) +
                        " s after it was accepted (" + std::to_string(oldest->last.bytesReceived) + " bytes received)");
    shut(oldest);
    return true;
}

// Whatever a connection has sent, one with no call under way holds its place without using it:
// the one unused longest (since its last call was answered, or since it was accepted when it
// never carried one) gives its place. A client whose connection is shut this way connects again
// at its next call and finds its objects gone, which it makes anew; a call under way is never cut.
bool ConnectionListener::makeRoomFromUnusedConnection() {
    const auto now = std::chrono::steady_clock::now();
    auto longest = handedOver_.end();
    std::chrono::steady_clock::time_point longestSince = now;
    for (auto at = handedOver_.begin(); at != handedOver_.end(); ++at) {
        if (now - at->accepted < kHandshakeGrace || !stillOpen(*at)) continue;
        const std::optional<ConnectionCalls::Use> use = ConnectionCalls::instance().use(at->peer);
        if (use && use->underWay > 0) continue;
        const auto since = use ? std::max(use->lastEnded, at->accepted) : at->accepted;
        if (since < longestSince) {
            longest = at;
            longestSince = since;
        }
    }
    if (longest == handedOver_.end()) return false;
    hostLogRepeated("connection closed: unused",
                    "connection from " + longest->peer + " closed to make room: no call for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - longestSince).count()) +
                        " s");
    shut(longest);
    return true;
}

void ConnectionListener::shut(std::vector<Handed>::iterator handed) {
    // The server owns the descriptor: shut, the connection ends there as its client had closed it.
    ::shutdown(handed->fd, SHUT_RDWR);
    ConnectionCalls::instance().forget(handed->peer);
    handedOver_.erase(handed);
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
        const int wait = handedOver_.empty() ? -1 : static_cast<int>(kLookInterval.count());
        if (poll(fds, 2, wait) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (!handedOver_.empty() && std::chrono::steady_clock::now() - lastLook_ >= kLookInterval) lookAtConnections();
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
        if (handedOver_.size() >= maxConnections_ && openConnections() >= maxConnections_ && !makeRoom()) {
            hostLogRepeated("connection refused", "connection refused: " + std::to_string(maxConnections_) +
                                                      " connections are open, the most the host takes");
            close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Handed handed{fd, inodeOf(fd), std::chrono::steady_clock::now(), peerOf(fd), {}};
        readTcpState(fd, handed.last);
        handedOver_.push_back(std::move(handed));
        grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
        connection.listener_fd = listenFd_;
        connection.fd = fd;
        acceptor_->HandleNewConnection(&connection);
    }
}
