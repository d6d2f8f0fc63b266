// Password hashing under a flood: however many callers hash at once, at most one hash per core
// runs, so the other calls of the server keep a share of the processor.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shared/password_hash.h"

namespace {

TEST(PasswordHash, AFloodOfHashesRunsAtMostOnePerCore) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t before = orvex::passwordHashesComputed();
    std::vector<std::thread> callers;
    std::vector<std::string> hashes(3 * cores);
    for (unsigned i = 0; i < 3 * cores; ++i)
        callers.emplace_back([&, i] { hashes[i] = orvex::hashPassword("guess" + std::to_string(i)); });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(orvex::passwordHashesComputed() - before, 3u * cores);
    EXPECT_LE(orvex::passwordHashingPeak(), cores);
    EXPECT_GE(orvex::passwordHashingPeak(), 1u);
    // Every caller got its own hash, and it checks.
    EXPECT_TRUE(orvex::passwordMatches(hashes[5], "guess5"));
    EXPECT_FALSE(orvex::passwordMatches(hashes[5], "guess6"));
}

}  // namespace
