#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <grpcpp/server_builder.h>

#include "host/tcp_state.h"

// The host's own listening socket. gRPC's listener stops accepting for good after one failed
// accept (a full descriptor table), so the host accepts connections itself and hands each to the
// server. It keeps at most a bound of connections open: with every place taken, the oldest
// connection that has not finished its handshake within a grace time gives its place to the new
// one, or else the connection that has gone longest without a call (so idle connections, whatever
// they sent, keep no client out); with every connection at a call the new one is closed at once. It
// rides out a full descriptor table: it sheds the connection that caused it and goes on accepting.
// It looks at the connections it handed over about once a second, and logs, as repeatable kinds,
// those the server closed while their client still held them open: one that never finished its
// handshake (gRPC drops it after 20 s) and one silent for longer than a live client ever is (gRPC
// drops it when its ping goes unanswered, 77 to 80 s after the last word), so that a flood of
// either shows. One thread accepts; start() and stop() are for the owner's thread.
class ConnectionListener {
public:
    // Binds and listens on "address:port" ("0.0.0.0:0", "127.0.0.1:5135", "[::1]:5135"; port 0
    // picks a free one). Throws std::runtime_error naming the address when that fails.
    ConnectionListener(const std::string& address, std::size_t maxConnections);
    ~ConnectionListener();
    ConnectionListener(const ConnectionListener&) = delete;
    ConnectionListener& operator=(const ConnectionListener&) = delete;

    int port() const { return port_; }
    std::size_t maxConnections() const { return maxConnections_; }

    // Starts accepting; each connection goes to the acceptor (made by the server's builder).
    void start(std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor);
    // Stops accepting and closes the listening socket; connections already handed over stay.
    void stop();

private:
    void acceptLoop();
    // Connections handed over that are still open; forgets those gRPC has closed.
    std::size_t openConnections();
    // Notes what the kernel says of each open connection and logs those closed since.
    void lookAtConnections();
    void shed(int listenFd);
    // With every place taken: shuts a connection so that a new one may take its place, the
    // oldest that has not finished its handshake within a grace time, or else the one that has
    // gone longest without a call; false when every connection is at a call.
    bool makeRoom();
    bool makeRoomFromUnfinishedHandshake();
    bool makeRoomFromUnusedConnection();

    struct Handed {
        int fd;
        ino_t inode;
        std::chrono::steady_clock::time_point accepted;
        std::string peer;
        TcpState last;  // at the last look
    };
    // The descriptor still holds the socket that was handed over.
    static bool stillOpen(const Handed& handed);
    // Shuts a connection handed over and forgets it.
    void shut(std::vector<Handed>::iterator handed);
    static void logClosed(const Handed& handed, std::chrono::steady_clock::time_point now);

    int listenFd_ = -1;
    int wakeFd_ = -1;  // an eventfd that ends the accept loop
    int spareFd_ = -1;  // kept open to free one descriptor when the table is full
    int port_ = 0;
    const std::size_t maxConnections_;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor_;
    std::vector<Handed> handedOver_;  // accept thread only
    std::chrono::steady_clock::time_point lastLook_;
    std::thread thread_;
};

// Raises the process's soft limit of open descriptors to its hard limit; returns the limit now
// in force.
std::size_t raiseDescriptorLimit();
