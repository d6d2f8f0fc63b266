#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <grpcpp/server_builder.h>

// The host's own listening socket. gRPC's listener stops accepting for good after one failed
// accept (a full descriptor table), so the host accepts connections itself and hands each to the
// server. It keeps at most a bound of connections open, accepting and closing at once those
// beyond it, and rides out a full descriptor table: it sheds the connection that caused it and
// goes on accepting. One thread accepts; start() and stop() are for the owner's thread.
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
    void shed(int listenFd);

    int listenFd_ = -1;
    int wakeFd_ = -1;  // an eventfd that ends the accept loop
    int spareFd_ = -1;  // kept open to free one descriptor when the table is full
    int port_ = 0;
    const std::size_t maxConnections_;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor_;
    std::vector<std::pair<int, ino_t>> handedOver_;  // descriptor and socket inode; accept thread only
    std::thread thread_;
};

// Raises the process's soft limit of open descriptors to its hard limit; returns the limit now
// in force.
std::size_t raiseDescriptorLimit();
