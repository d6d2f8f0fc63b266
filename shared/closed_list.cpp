#include "shared/closed_list.h"

#include <locale.h>
#include <wctype.h>

namespace closed_list {
namespace {

// The next character of UTF-8 text as a code point; a byte that starts no well-formed character
// stands for itself, so any text is read to its end.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (length == 1 || at + length > text.size()) return byte(at++);
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return byte(at++);
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

// Lowers by the Unicode tables of the C.UTF-8 locale, whatever locale the process runs in.
char32_t lowered(char32_t code) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (unicode == static_cast<locale_t>(nullptr)) return code >= U'A' && code <= U'Z' ? code + 32 : code;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), unicode));
}

bool sameBesideCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (lowered(nextCharacter(a, i)) != lowered(nextCharacter(b, j))) return false;
    return i == a.size() && j == b.size();
}

}  // namespace

std::optional<std::string> ListedSpelling(const std::vector<std::string>& values, std::string_view text) {
    for (const std::string& value : values)
        if (value == text) return value;
    for (const std::string& value : values)
        if (sameBesideCase(value, text)) return value;
    return std::nullopt;
}

}  // namespace closed_list
