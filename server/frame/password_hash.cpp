/*
 * Stores and checks passwords as Argon2id strings from libsodium. The entered text and the stored
 * text both pass through VarToTrimmedText before hashing or checking, so both sides are compared
 * in the same form.
 */
#include "server/frame/password_hash.h"

#include <sodium.h>

#include "server/frame/server_error.h"
#include "shared/utl_public.h"

namespace orvex::server {

namespace {
void initialiseSodium() {
    // sodium_init runs once per process; if it fails, the result is kept, so every later call
    // throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw BusinessError("The cryptography library cannot be initialised.");
}
}  // namespace

std::string hashPassword(const std::string& scrambled) {
    initialiseSodium();
    const std::string text = utl_public::VarToTrimmedText(scrambled);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, text.data(), text.size(), kPasswordPasses, kPasswordMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw BusinessError("The password cannot be stored: the server is out of memory.");
    }
    return hash;
}

bool isPasswordHash(const std::string& stored) { return stored.rfind("$argon2id$", 0) == 0; }

bool passwordMatches(const std::string& stored, const std::string& scrambled) {
    initialiseSodium();
    const std::string text = utl_public::VarToTrimmedText(scrambled);
    const std::string kept = utl_public::VarToTrimmedText(stored);
    // An empty stored value matches only an empty password, and a stored value not in Argon2id
    // form matches nothing.
    if (kept.empty()) return text.empty();
    if (!isPasswordHash(kept)) return false;
    return crypto_pwhash_str_verify(kept.c_str(), text.data(), text.size()) == 0;
}

}  // namespace orvex::server
