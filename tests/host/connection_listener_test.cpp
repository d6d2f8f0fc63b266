// The host's listener against a full descriptor table: it sheds what it cannot take, keeps its
// bound, and goes on accepting once descriptors are free again.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "host/connection_calls.h"
#include "host/connection_listener.h"
#include "tests/host/loopback_connections.h"

namespace {

// Stands in for the server: keeps every connection it is given, as gRPC does while it serves it.
class KeepingAcceptor final : public grpc::experimental::ExternalConnectionAcceptor {
public:
    explicit KeepingAcceptor(std::vector<int>& kept, std::mutex& mutex) : kept_(kept), mutex_(mutex) {}
    void HandleNewConnection(NewConnectionParameters* p) override {
        std::lock_guard lock(mutex_);
        kept_.push_back(p->fd);
    }

private:
    std::vector<int>& kept_;
    std::mutex& mutex_;
};

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

// In a child process of its own (its own descriptor table, with the hard limit as its limit):
// `count` connections to the port, held for the pause, then closed.
pid_t connectFromChild(int port, int count, std::chrono::milliseconds pause) {
    const pid_t child = fork();
    if (child != 0) return child;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    const std::vector<int> sockets = loopbackConnections(port, count);
    std::this_thread::sleep_for(pause);
    _exit(0);
}

bool eventuallyTrue(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ConnectionListener, KeepsAcceptingAfterTheDescriptorTableWasFull) {
    std::vector<int> kept;
    std::mutex mutex;
    ConnectionListener listener("127.0.0.1:0", 1000);
    listener.start(std::make_unique<KeepingAcceptor>(kept, mutex));
    const auto keptCount = [&] {
        std::lock_guard lock(mutex);
        return kept.size();
    };

    // Room for 20 more descriptors in this process, and a flood of 100 connections.
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit tight = before;
    tight.rlim_cur = openDescriptors() + 20;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const pid_t flood = connectFromChild(listener.port(), 100, std::chrono::milliseconds(1500));
    int status = 0;
    waitpid(flood, &status, 0);
    // The table filled up after about 20: the rest were shed, not left waiting.
    const std::size_t taken = keptCount();
    EXPECT_GE(taken, 10u);
    EXPECT_LE(taken, 25u);

    // The server lets its connections go; the table has room again and new clients get in.
    {
        std::lock_guard lock(mutex);
        for (int fd : kept) close(fd);
        kept.clear();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    const pid_t later = connectFromChild(listener.port(), 3, std::chrono::milliseconds(300));
    EXPECT_TRUE(eventuallyTrue([&] { return keptCount() == 3; })) << keptCount();
    waitpid(later, &status, 0);
    listener.stop();
}

// Idle connections that took every place keep no client out: once they have had their grace
// time without finishing a handshake, the oldest is shut to make room for the next connection.
TEST(ConnectionListener, ConnectionsThatNeverBeginTheirHandshakeGiveWayToNewOnes) {
    std::vector<int> kept;
    std::mutex mutex;
    ConnectionListener listener("127.0.0.1:0", 3);
    listener.start(std::make_unique<KeepingAcceptor>(kept, mutex));
    const std::vector<int> idle = loopbackConnections(listener.port(), 3);
    ASSERT_TRUE(eventuallyTrue([&] {
        std::lock_guard lock(mutex);
        return kept.size() == 3;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::vector<int> client = loopbackConnections(listener.port(), 1);
    EXPECT_TRUE(eventuallyTrue([&] {
        std::lock_guard lock(mutex);
        return kept.size() == 4;
    }));
    // The first of the idle ones was shut on the host's side: its client reads the end.
    const timeval fiveSeconds{5, 0};
    setsockopt(idle[0], SOL_SOCKET, SO_RCVTIMEO, &fiveSeconds, sizeof fiveSeconds);
    char byte = 0;
    EXPECT_EQ(recv(idle[0], &byte, 1, 0), 0);
    std::lock_guard lock(mutex);
    for (int fd : kept) close(fd);
    for (int fd : idle) close(fd);
    for (int fd : client) close(fd);
}

// gRPC's name of the host's side of a client socket: its peer, the client's own address.
std::string grpcPeerOf(int clientFd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(clientFd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return "ipv4:" + std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Whether the host's side of a client socket was shut within a second or two.
bool shutByTheHost(int clientFd) {
    const timeval twoSeconds{2, 0};
    setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &twoSeconds, sizeof twoSeconds);
    char byte = 0;
    return recv(clientFd, &byte, 1, 0) == 0;
}

// With every place taken by connections that finished their handshake, a new one takes the
// place of the one unused longest, whatever it sent; a connection with a call under way keeps
// its place however long ago it was accepted.
TEST(ConnectionListener, TheConnectionUnusedLongestGivesWayAndOneAtACallKeepsItsPlace) {
    std::vector<int> kept;
    std::mutex mutex;
    ConnectionListener listener("127.0.0.1:0", 3);
    listener.start(std::make_unique<KeepingAcceptor>(kept, mutex));
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(loopbackConnections(listener.port(), 1).at(0));
        // Past the handshake's bytes, as a client that finished it has sent.
        const std::string handshake(33, 'x');
        ASSERT_EQ(::send(clients.back(), handshake.data(), handshake.size(), MSG_NOSIGNAL), 33);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(eventuallyTrue([&] {
        std::lock_guard lock(mutex);
        return kept.size() == 3;
    }));
    // The first is at a call, the second finished one a moment ago; the third never made one.
    ConnectionCalls::Busy atCall(grpcPeerOf(clients[0]));
    { ConnectionCalls::Busy done(grpcPeerOf(clients[1])); }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    { ConnectionCalls::Busy again(grpcPeerOf(clients[1])); }
    clients.push_back(loopbackConnections(listener.port(), 1).at(0));
    EXPECT_TRUE(shutByTheHost(clients[2]));
    clients.push_back(loopbackConnections(listener.port(), 1).at(0));
    EXPECT_TRUE(shutByTheHost(clients[1]));
    EXPECT_FALSE(shutByTheHost(clients[0]));
    std::lock_guard lock(mutex);
    for (int fd : kept) close(fd);
    for (int fd : clients) close(fd);
}

TEST(ConnectionListener, ClosesConnectionsPastItsBound) {
    std::vector<int> kept;
    std::mutex mutex;
    ConnectionListener listener("127.0.0.1:0", 5);
    listener.start(std::make_unique<KeepingAcceptor>(kept, mutex));
    const pid_t flood = connectFromChild(listener.port(), 12, std::chrono::milliseconds(500));
    int status = 0;
    waitpid(flood, &status, 0);
    std::lock_guard lock(mutex);
    EXPECT_EQ(kept.size(), 5u);
    for (int fd : kept) close(fd);
}

}  // namespace
