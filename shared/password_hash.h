#pragma once

#include <cstdint>
#include <string>

// Operator passwords at rest. The client sends a password in its scrambled form; the server keeps
// only a salted Argon2id hash of that text (trimmed of surrounding blanks and control characters,
// which the login comparison ignores), so the database holds nothing the scrambler can turn back.
// The servers check and store passwords with it, and the tools that make a database or hand its
// super user a new password store them the same way. Any thread.
namespace orvex {

// Argon2id with 2 passes over 19 MiB: the recommended floor for interactive logins.
inline constexpr unsigned long long kPasswordPasses = 2;
inline constexpr std::size_t kPasswordMemoryBytes = 19u * 1024u * 1024u;

// Hashing and checking run at most one per core at once; further callers wait their turn.

// The hash of the scrambled password, in the self-describing "$argon2id$..." form. Throws
// std::runtime_error when the cryptography library cannot start or the memory is lacking.
std::string hashPassword(const std::string& scrambled);

// True when the scrambled password matches what is stored. An empty stored value stands for the
// empty password; any other value that is no hash matches nothing.
bool passwordMatches(const std::string& stored, const std::string& scrambled);

// How many hashes and checks this process has finished, and the most that ever ran at once
// (for diagnostics).
std::uint64_t passwordHashesComputed();
unsigned passwordHashingPeak();

// True when the text is a stored hash.
bool isPasswordHash(const std::string& stored);

}  // namespace orvex
