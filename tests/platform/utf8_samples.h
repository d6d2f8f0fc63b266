#pragma once

// Texts built mostly from the pieces of UTF-8 (leads, continuations, ASCII, and the bytes that are
// never valid), so that both valid texts and every kind of fault occur.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace orvex::samples {

// A text of `size` bytes: whole characters, and one piece in `faultEvery` a single byte from the
// pieces (none when faultEvery is 0); the last character may be cut.
inline std::string utf8ishText(std::mt19937& random, std::size_t size, unsigned faultEvery = 12) {
    static const unsigned char pieces[] = {'a',  0x00, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                           0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    static const std::string samples[] = {"中", "é", "𝄞", "a", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
    std::string text;
    while (text.size() < size) {
        if (faultEvery != 0 && random() % faultEvery == 0)
            text += static_cast<char>(pieces[random() % sizeof pieces]);
        else
            text += samples[random() % std::size(samples)];
    }
    text.resize(size);
    return text;
}

}  // namespace orvex::samples
