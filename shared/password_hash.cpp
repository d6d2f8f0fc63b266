/*
 * Hashes and checks operator passwords with libsodium's Argon2id string form, always on the text
 * as VarToTrimmedText trims it. Each entry point first makes sure the library has started, then
 * holds a HashingSlot around the costly libsodium call. A slot takes one permit of a process-wide
 * semaphore sized to the core count and keeps the running, peak and finished counts that the two
 * diagnostic readers return. isPasswordHash picks, by its "$argon2id$" prefix, the stored values
 * that passwordMatches verifies.
 */
#include "shared/password_hash.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "shared/utl_public.h"

namespace orvex {

namespace {
void initialiseSodium() {
    // A function-local static, so sodium_init runs once, even when the first calls race; a failed
    // start is remembered and throws on every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("The cryptography library cannot be initialised.");
}

// Each hash takes a core and 19 MiB for tens of milliseconds: a flood of logins would take every
// core and starve the other calls. Hashes run at most one per core at once; the rest wait.
std::counting_semaphore<1024>& hashingSlots() {
    // hardware_concurrency may answer 0, so the clamp gives at least one permit; 1024 is the
    // semaphore's declared maximum.
    static std::counting_semaphore<1024> slots(
        static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 1024u)));
    return slots;
}

std::atomic<std::uint64_t> hashesComputed{0};
std::atomic<unsigned> hashesRunning{0};
std::atomic<unsigned> hashesPeak{0};

class HashingSlot {
public:
    HashingSlot() {
        hashingSlots().acquire();
        const unsigned running = hashesRunning.fetch_add(1) + 1;
        unsigned peak = hashesPeak.load();
        // Raises the peak only upward: a failed compare_exchange reloads peak, and the loop ends
        // once it holds a value at least as high as running.
        while (running > peak && !hashesPeak.compare_exchange_weak(peak, running)) {
        }
    }
    // The destructor also runs while an exception unwinds, so a hash that fails and throws still
    // frees its permit and is counted as computed.
    ~HashingSlot() {
        hashesRunning.fetch_sub(1);
        hashesComputed.fetch_add(1, std::memory_order_relaxed);
        hashingSlots().release();
    }
    HashingSlot(const HashingSlot&) = delete;
    HashingSlot& operator=(const HashingSlot&) = delete;
};
}  // namespace

std::string hashPassword(const std::string& scrambled) {
    initialiseSodium();
    const std::string text = utl_public::VarToTrimmedText(scrambled);
    char hash[crypto_pwhash_STRBYTES];
    // Taken after the trimming, so a caller waits for a permit only for the libsodium call itself.
    HashingSlot slot;
    if (crypto_pwhash_str_alg(hash, text.data(), text.size(), kPasswordPasses, kPasswordMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("The password cannot be stored: the server is out of memory.");
    }
    return hash;
}

std::uint64_t passwordHashesComputed() { return hashesComputed.load(std::memory_order_relaxed); }

unsigned passwordHashingPeak() { return hashesPeak.load(); }

bool isPasswordHash(const std::string& stored) { return stored.rfind("$argon2id$", 0) == 0; }

bool passwordMatches(const std::string& stored, const std::string& scrambled) {
    initialiseSodium();
    const std::string text = utl_public::VarToTrimmedText(scrambled);
    const std::string kept = utl_public::VarToTrimmedText(stored);
    // An empty stored value matches only a password that trims to empty, and needs no slot or
    // hash.
    if (kept.empty()) return text.empty();
    if (!isPasswordHash(kept)) return false;
    HashingSlot slot;
    return crypto_pwhash_str_verify(kept.c_str(), text.data(), text.size()) == 0;
}

}  // namespace orvex
