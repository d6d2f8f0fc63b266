#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/export.h"

// Texts live in UTF-8 inside the program. Where a length is measured in bytes, it is the length
// the text would have in the GBK code page (code page 936): one byte for ASCII, two for a GBK
// character, and, following GB18030, two or four for a character that GBK cannot hold. Files whose
// format is GBK or GB2312 are converted at their boundary. All functions are thread-safe.
namespace orvex::codepage {

// Raised when bytes are not valid in the encoding they are said to be in.
class ORVEX_EXPORT CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes that the UTF-8 text takes in GBK (GB18030 rule for characters outside GBK): the
// length utf8ToGbk writes.
// Invalid UTF-8 bytes count one byte each, as the code page would show them.
ORVEX_EXPORT std::size_t gbkLength(std::string_view utf8);

// The longest leading part of the text whose GBK length is at most maxBytes; never ends
// inside a character.
ORVEX_EXPORT std::string_view gbkPrefix(std::string_view utf8, std::size_t maxBytes);

// The longest leading part of the text of at most maxBytes bytes that does not end inside a
// UTF-8 character (a text that is no UTF-8 is cut at the byte).
ORVEX_EXPORT std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// UTF-8 to GBK bytes; a character outside GBK is written in its GB18030 form (two or four bytes)
// so that nothing is lost: gbkToUtf8 reads every result back as the same text. Throws
// CodePageError on invalid UTF-8.
ORVEX_EXPORT std::string utf8ToGbk(std::string_view utf8);

// GBK (or GB18030) bytes to UTF-8. Throws CodePageError naming the offset of the first byte
// sequence that is no character.
ORVEX_EXPORT std::string gbkToUtf8(std::string_view gbk);

// As gbkToUtf8, but a byte that starts no character becomes U+FFFD instead of failing.
ORVEX_EXPORT std::string gbkToUtf8Lossy(std::string_view gbk);

// Appends the scalar value cp (at most U+10FFFF, no surrogate) in UTF-8.
ORVEX_EXPORT void appendUtf8(std::string& out, char32_t cp);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
ORVEX_EXPORT bool isValidUtf8(std::string_view bytes);

// Lower-cases A to Z only, as the code page's own rule does; every other byte stays.
ORVEX_EXPORT std::string asciiLower(std::string_view text);

// Compares two texts after asciiLower.
ORVEX_EXPORT bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace orvex::codepage
