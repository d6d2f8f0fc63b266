#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"
#include "shared/key_settings.h"

// Turns a text into a scrambled text over the 16 characters "0"-"9", "K"-"P" and back, with a
// rotation count as its only parameter. Deterministic, so two scrambled passwords can be compared.
// The text is scrambled byte by byte in the GBK code page: a Chinese character is two bytes.
// The operations keep no state and may be used from any thread.
class ORVEX_EXPORT TMystery {
public:
    // Takes the permutation table and the password count from the key settings; throws
    // orvex::KeySettingsError when they are malformed.
    TMystery();

    std::string Scramble(std::string_view text, long long count) const;
    std::string Unscramble(std::string_view scrambled, long long count) const;
    std::string ScramblePassword(std::string_view text) const;
    std::string UnscramblePassword(std::string_view scrambled) const;

    // Rearranges the first 8 characters of a bit text: the new character at i is the old one at
    // permutation[i]; UnpermuteBits is the inverse. Throws std::invalid_argument for a bit text
    // shorter than 8.
    static std::string PermuteBits(std::string_view bits, std::string_view permutation);
    static std::string UnpermuteBits(std::string_view bits, std::string_view permutation);
    // The same with entry index of the table; an index above 63 means 1; a negative one throws
    // std::out_of_range.
    std::string PermuteBitsByIndex(std::string_view bits, int index) const;
    std::string UnpermuteBitsByIndex(std::string_view bits, int index) const;

    // The algorithm with a given permutation, shared with the settings tree's own scrambler.
    // Texts are raw code-page bytes here.
    static std::string ScrambleBytes(std::string_view bytes, long long count, std::string_view permutation);
    static std::string UnscrambleBytes(std::string_view scrambled, long long count, std::string_view permutation);

private:
    orvex::KeySettings keys_;
};
