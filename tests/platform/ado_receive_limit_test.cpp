// The bytes a statement's answer may take are held by every read of its socket, however much the
// reader asks for at once and however fast the sender is: libpq asks for as much as its buffer
// holds, and a sender on the same machine keeps the socket full. The reads here go through
// ReceiveLimit::receive(), which is what libpq's recv() is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/receive_limit.h"

using orvex::ado::ReceiveLimit;
using orvex::ado::ReceiveReservation;

namespace {

struct Outcome {
    std::uint64_t taken = 0;
    ReceiveLimit::Cut cut = ReceiveLimit::Cut::None;
    std::string refusal;
};

// Room for `room` bytes, reserved before each read; refuses a read that would pass it.
class Room final : public ReceiveReservation {
public:
    explicit Room(std::uint64_t room) : room_(room) {}
    void reserve(std::size_t bytes) override {
        if (reserved + bytes > room_) throw std::runtime_error("no room");
        reserved += bytes;
    }
    void unused(std::size_t bytes) override { reserved -= bytes; }
    std::uint64_t reserved = 0;

private:
    std::uint64_t room_;
};

// Sends `sent` bytes as fast as the socket takes them, and reads them as libpq does: each read
// takes whatever has come, into a buffer far larger than the bound, until the socket has nothing.
Outcome sendAndRead(std::uint64_t sent, std::uint64_t bound, ReceiveReservation* reservation = nullptr) {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::thread sender([&] {
        const std::vector<char> block(1 << 20, 'x');
        for (std::uint64_t left = sent; left > 0;) {
            const ssize_t n = ::send(pair[1], block.data(), std::min<std::uint64_t>(left, block.size()), MSG_NOSIGNAL);
            if (n <= 0) break;  // the reader shut the socket
            left -= static_cast<std::uint64_t>(n);
        }
        ::close(pair[1]);
    });
    ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
    Outcome outcome;
    {
        ReceiveLimit limit(pair[0], bound, ReceiveLimit::Clock::now() + std::chrono::minutes(5), reservation);
        std::vector<char> buffer(64 << 20);
        bool open = true;
        while (open && limit.cut() == ReceiveLimit::Cut::None) {
            pollfd readable{pair[0], POLLIN, 0};
            ::poll(&readable, 1, 1000);
            open = limit.read([&] {
                for (;;) {
                    const ssize_t n = ReceiveLimit::receive(pair[0], buffer.data(), buffer.size(), 0);
                    if (n > 0) outcome.taken += static_cast<std::uint64_t>(n);
                    if (n == 0) return false;  // the sender is done
                    if (n < 0) return errno == EAGAIN;
                }
            });
        }
        outcome.cut = limit.cut();
        outcome.refusal = limit.refusal();
    }
    sender.join();
    ::close(pair[0]);
    return outcome;
}

TEST(ReceiveLimit, NoReadTakesMoreThanTheBoundAndTheSocketIsShutAtIt) {
    const struct {
        std::uint64_t sent, bound;
        ReceiveLimit::Cut cut;
    } cases[] = {
        {256u << 20, 64u << 10, ReceiveLimit::Cut::Bytes},
        {256u << 20, 8u << 20, ReceiveLimit::Cut::Bytes},
        {32u << 10, 64u << 10, ReceiveLimit::Cut::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << " bytes sent under a bound of " << c.bound);
        const Outcome outcome = sendAndRead(c.sent, c.bound);
        EXPECT_EQ(outcome.cut, c.cut);
        if (c.cut == ReceiveLimit::Cut::Bytes) { EXPECT_EQ(outcome.taken, c.bound); }
        else EXPECT_EQ(outcome.taken, c.sent);
    }
}

// Where the bytes must also fit a room shared beyond the statement, each read is reserved there
// before it is made: the room is never passed, and the read it cannot take shuts the socket.
TEST(ReceiveLimit, EachReadIsReservedBeforeItIsMadeAndARefusedOneShutsTheSocket) {
    const struct {
        std::uint64_t sent, room;
        ReceiveLimit::Cut cut;
    } cases[] = {
        {256u << 20, 1u << 20, ReceiveLimit::Cut::Refused},
        {256u << 20, 8u << 20, ReceiveLimit::Cut::Refused},
        {512u << 10, 1u << 20, ReceiveLimit::Cut::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << " bytes sent into a room of " << c.room);
        Room room(c.room);
        const Outcome outcome = sendAndRead(c.sent, std::uint64_t{1} << 40, &room);
        EXPECT_EQ(outcome.cut, c.cut);
        EXPECT_LE(outcome.taken, c.room);
        EXPECT_EQ(room.reserved, outcome.taken) << "what was reserved and not read is given back";
        if (c.cut == ReceiveLimit::Cut::Refused) {
            EXPECT_EQ(outcome.refusal, "no room");
        } else {
            EXPECT_EQ(outcome.taken, c.sent);
        }
    }
}

}  // namespace
