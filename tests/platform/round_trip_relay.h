#pragma once

// A TCP relay on 127.0.0.1 between the program and a database server that counts the round trips
// the program makes: a round trip begins each time the program sends after the server last sent
// (or sends first). Tests point a connection string's Data Source at the relay to see how many
// times a step waits for the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class RoundTripRelay {
public:
    // The server to relay to, on 127.0.0.1; the relay listens on `listenPort`, or on a free port
    // for 0. A relay that listens again on the port of one gone takes it over at once.
    explicit RoundTripRelay(int serverPort, int listenPort = 0) : serverPort_(serverPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(listenPort));
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~RoundTripRelay() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        std::lock_guard lock(mutex_);
        for (std::thread& relay : relays_) relay.join();
    }
    RoundTripRelay(const RoundTripRelay&) = delete;
    RoundTripRelay& operator=(const RoundTripRelay&) = delete;

    int port() const { return port_; }
    // The round trips begun since the relay started or since the last reset.
    long roundTrips() const { return roundTrips_.load(); }
    void reset() { roundTrips_ = 0; }
    // Cuts every connection relayed so far, within a tenth of a second, as a network failing under
    // them would; the relay goes on listening and relays new connections as before.
    void cut() { ++cuts_; }
    // Runs `hook` on the relay's thread each time bytes of the server's answer have arrived and
    // before they are passed on: the server has answered and the program still waits. An empty
    // hook runs nothing.
    void onAnswer(std::function<void()> hook) {
        std::lock_guard lock(hookMutex_);
        hook_ = std::move(hook);
    }

private:
    void acceptLoop() {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        bool serverSpokeLast = true;
        char buffer[65536];
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        const long cutsBefore = cuts_;
        while (!stop_ && cuts_ == cutsBefore) {
            if (::poll(ends, 2, 100) <= 0) continue;
            bool closed = false;
            for (int from = 0; from < 2 && !closed; ++from) {
                if (ends[from].revents == 0) continue;
                const ssize_t got = ::recv(ends[from].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    closed = true;
                    break;
                }
                const bool fromClient = from == 0;
                if (fromClient && serverSpokeLast) ++roundTrips_;
                serverSpokeLast = !fromClient;
                if (!fromClient) {
                    std::lock_guard lock(hookMutex_);
                    if (hook_) hook_();
                }
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = ::send(ends[1 - from].fd, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
                    if (n <= 0) {
                        closed = true;
                        break;
                    }
                    sent += n;
                }
            }
            if (closed) break;
        }
        ::close(client);
        ::close(server);
    }

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> roundTrips_{0};
    std::atomic<long> cuts_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
    std::mutex hookMutex_;
    std::function<void()> hook_;
};
