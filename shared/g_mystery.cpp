/*
 * Scrambling converts text to GBK bytes and spells them as a text of '0' and '1' characters. It
 * then rotates that text left by the count, permutes its first eight bits and writes each four
 * bits as one character. Unscrambling undoes these steps in the reverse order. Each TMystery loads
 * the permutations from the key settings once: Scramble uses scramblerTable entry 1, and the
 * ByIndex methods use any entry. TConsole reuses ScrambleBytes and UnscrambleBytes with
 * permutations of its own.
 */
#include "shared/g_mystery.h"

#include <stdexcept>

#include "platform/codepage.h"

namespace {

// n mod m for any sign of n, so that a negative count still rotates within the text.
std::size_t rotation(long long count, std::size_t bits) {
    // Example: count -3 over 16 bits gives ((-3 % 16) + 16) % 16 = 13, which is a left rotation by
    // 13.
    const long long m = static_cast<long long>(bits);
    return static_cast<std::size_t>(((count % m) + m) % m);
}

const std::string& entry(const orvex::KeySettings& keys, int index) {
    if (index < 0) throw std::out_of_range("Range check error");
    return keys.scramblerTable[index > 63 ? 1 : index];
}

}  // namespace

TMystery::TMystery() : keys_(orvex::loadKeySettings()) {}

std::string TMystery::PermuteBits(std::string_view bits, std::string_view permutation) {
    if (bits.size() < 8) throw std::invalid_argument("a bit text needs at least 8 characters");
    std::string out(bits);
    // Each of the first eight permutation characters must be a digit naming a position below 8.
    // Bits after the eighth are copied unchanged.
    for (int i = 0; i < 8; ++i) out[i] = bits[permutation[i] - '0'];
    return out;
}

std::string TMystery::UnpermuteBits(std::string_view bits, std::string_view permutation) {
    if (bits.size() < 8) throw std::invalid_argument("a bit text needs at least 8 characters");
    std::string out(bits);
    // Writing to the position that PermuteBits reads from undoes PermuteBits.
    for (int i = 0; i < 8; ++i) out[permutation[i] - '0'] = bits[i];
    return out;
}

std::string TMystery::PermuteBitsByIndex(std::string_view bits, int index) const {
    return PermuteBits(bits, entry(keys_, index));
}

std::string TMystery::UnpermuteBitsByIndex(std::string_view bits, int index) const {
    return UnpermuteBits(bits, entry(keys_, index));
}

std::string TMystery::ScrambleBytes(std::string_view bytes, long long count, std::string_view permutation) {
    if (bytes.empty()) return "";
    // The rotation is taken modulo the bits of all the bytes. When the text cut at NUL has r bits
    // or fewer, the rotation below is skipped.
    const std::size_t r = rotation(count, 8 * bytes.size());
    // Only the characters before a NUL are scrambled, while the rotation counts them all.
    const std::string_view scrambled = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    std::string bits;
    bits.reserve(8 * scrambled.size());
    for (unsigned char c : scrambled)
        for (int bit = 7; bit >= 0; --bit) bits += ((c >> bit) & 1) ? '1' : '0';
    // A text that starts with NUL scrambles to an empty text.
    if (bits.empty()) return "";
    if (r < bits.size()) bits = bits.substr(r) + bits.substr(0, r);
    bits = PermuteBits(bits, permutation);

    std::string out;
    out.reserve(bits.size() / 4);
    for (std::size_t i = 0; i + 4 <= bits.size(); i += 4) {
        const int v = 8 * (bits[i] - '0') + 4 * (bits[i + 1] - '0') + 2 * (bits[i + 2] - '0') + (bits[i + 3] - '0');
        // Nibble values 0-9 become '0'-'9', and 10-15 become 65+v, that is 'K' to 'P'. Each byte
        // therefore yields two characters, so "AB" gives four.
        out += v < 10 ? static_cast<char>('0' + v) : static_cast<char>(65 + v);
    }
    return out;
}

std::string TMystery::UnscrambleBytes(std::string_view scrambled, long long count, std::string_view permutation) {
    // A last single character carries no byte and is ignored, also by the rotation.
    const std::size_t pairs = scrambled.size() / 2;
    if (pairs == 0) return "";
    const std::size_t r = rotation(count, 8 * pairs);
    std::string bits;
    bits.reserve(4 * scrambled.size());
    const auto digit = [](char c) {
        const int code = static_cast<unsigned char>(c);
        // This is the inverse of the nibble spelling: 'K' (75) gives 10. The & 0xFF below keeps
        // any pair of unexpected characters within one byte.
        return code < 65 ? code - 48 : code - 65;
    };
    for (std::size_t i = 0; i < 2 * pairs; i += 2) {
        const int value = (16 * digit(scrambled[i]) + digit(scrambled[i + 1])) & 0xFF;
        for (int bit = 7; bit >= 0; --bit) bits += ((value >> bit) & 1) ? '1' : '0';
    }
    bits = UnpermuteBits(bits, permutation);
    // This undoes the left rotation of scrambling: the last r bits move back to the front.
    if (r > 0) bits = bits.substr(bits.size() - r) + bits.substr(0, bits.size() - r);

    std::string out;
    out.reserve(bits.size() / 8);
    for (std::size_t i = 0; i + 8 <= bits.size(); i += 8) {
        int c = 0;
        for (int bit = 0; bit < 8; ++bit) c = (c << 1) | (bits[i + bit] - '0');
        out += static_cast<char>(c);
    }
    return out;
}

std::string TMystery::Scramble(std::string_view text, long long count) const {
    return ScrambleBytes(orvex::codepage::utf8ToGbk(text), count, keys_.scramblerTable[1]);
}

std::string TMystery::Unscramble(std::string_view scrambled, long long count) const {
    return orvex::codepage::gbkToUtf8Lossy(UnscrambleBytes(scrambled, count, keys_.scramblerTable[1]));
}

// Passwords use the fixed count from the key settings, so equal passwords scramble to equal texts.
std::string TMystery::ScramblePassword(std::string_view text) const { return Scramble(text, keys_.passwordCount); }

std::string TMystery::UnscramblePassword(std::string_view scrambled) const {
    return Unscramble(scrambled, keys_.passwordCount);
}
