#include "platform/ado/reader_seats.h"

#include <map>
#include <mutex>
#include <random>
#include <set>

namespace orvex::ado {
namespace {

struct Held {
    std::mutex mutex;
    std::map<std::string, std::set<unsigned>> seats;  // Guarded by mutex
    std::mt19937 random{std::random_device{}()};      // Guarded by mutex
};

// Never destroyed: the pool's idle sessions give their seats back while the process's statics
// are being destroyed.
Held& held() {
    static Held* state = new Held;
    return *state;
}

}  // namespace

std::string readerSeatName(std::string_view reader, unsigned seat) {
    return std::string(reader) + "_" + std::to_string(seat);
}

unsigned ReaderSeats::take(const std::string& server, unsigned count) {
    Held& h = held();
    std::lock_guard lock(h.mutex);
    std::set<unsigned>& taken = h.seats[server];
    if (taken.size() >= count) return 0;
    // The first free seat from a random start.
    unsigned seat = std::uniform_int_distribution<unsigned>(1, count)(h.random);
    while (taken.count(seat)) seat = seat % count + 1;
    taken.insert(seat);
    return seat;
}

void ReaderSeats::give(const std::string& server, unsigned seat) {
    Held& h = held();
    std::lock_guard lock(h.mutex);
    h.seats[server].erase(seat);
}

}  // namespace orvex::ado
