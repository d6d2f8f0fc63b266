#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace orvex::codepage {
namespace {

// Decodes one UTF-8 character at text[pos]. Returns its byte count and sets cp,
// or 0 when the bytes there are no well-formed character.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

struct IconvHandle {
    iconv_t handle;
    IconvHandle(const char* to, const char* from) : handle(iconv_open(to, from)) {
        if (handle == reinterpret_cast<iconv_t>(-1))
            throw CodePageError(std::string("the system cannot convert from ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(handle); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // Converts one whole piece; returns false when it holds an invalid or unconvertible sequence.
    bool convert(std::string_view in, std::string& out) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[64];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }
};

// GBK byte length of every code point of the Basic Multilingual Plane: 1, 2, or 4 when GBK
// has no such character. Built once from the system's own GBK table.
const std::array<std::uint8_t, 0x10000>& bmpLengths() {
    static std::array<std::uint8_t, 0x10000> lengths;
    static std::once_flag built;
    std::call_once(built, [] {
        IconvHandle toGbk("GBK", "UTF-32LE");
        std::string out;
        for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
            if (cp < 0x80) {
                lengths[cp] = 1;
                continue;
            }
            const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
            out.clear();
            lengths[cp] = toGbk.convert(std::string_view(in, 4), out) && !out.empty()
                              ? static_cast<std::uint8_t>(out.size())
                              : 4;
        }
    });
    return lengths;
}

std::size_t characterLength(char32_t cp) {
    return cp < 0x10000 ? bmpLengths()[cp] : 4;
}

std::string decodeGbk(std::string_view gbk, bool lossy) {
    IconvHandle fromGbk("UTF-8", "GBK");
    IconvHandle fromGb18030("UTF-8", "GB18030");
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    std::size_t pos = 0;
    while (pos < gbk.size()) {
        const unsigned char lead = static_cast<unsigned char>(gbk[pos]);
        if (lead < 0x80) {  // fast path for ASCII runs
            std::size_t end = pos;
            while (end < gbk.size() && static_cast<unsigned char>(gbk[end]) < 0x80) ++end;
            out.append(gbk.substr(pos, end - pos));
            pos = end;
            continue;
        }
        // A character is one byte (0x80), two bytes, or a four-byte GB18030 sequence.
        bool done = false;
        for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            if (pos + length > gbk.size()) break;
            IconvHandle& decoder = length == 4 ? fromGb18030 : fromGbk;
            std::string piece;
            if (decoder.convert(gbk.substr(pos, length), piece) && !piece.empty()) {
                out += piece;
                pos += length;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (!lossy)
            throw CodePageError("invalid GBK byte sequence at offset " + std::to_string(pos));
        out += "\xEF\xBF\xBD";
        ++pos;
    }
    return out;
}

}  // namespace

std::size_t gbkLength(std::string_view utf8) {
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // ASCII is one byte in GBK: counted without a look at the table (which is looked up
        // through its once-only guard).
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++total, ++pos;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(utf8, pos, cp);
        if (n == 0) {
            ++total, ++pos;
        } else {
            total += characterLength(cp);
            pos += n;
        }
    }
    return total;
}

std::string_view gbkPrefix(std::string_view utf8, std::size_t maxBytes) {
    std::size_t total = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t n = decodeUtf8(utf8, pos, cp);
        const std::size_t bytes = n == 0 ? 1 : characterLength(cp);
        if (n == 0) n = 1;
        if (total + bytes > maxBytes) break;
        total += bytes;
        pos += n;
    }
    return utf8.substr(0, pos);
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back over the continuation bytes of a character the cut would split, to its lead byte.
    std::size_t back = 0;
    while (end > 0 && back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end, ++back;
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) return text.substr(0, end);
    return text.substr(0, maxBytes);
}

std::string utf8ToGbk(std::string_view utf8) {
    IconvHandle toGbk("GBK", "UTF-8");
    IconvHandle toGb18030("GB18030", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(utf8, pos, cp);
        if (n == 0) throw CodePageError("invalid UTF-8 byte sequence at offset " + std::to_string(pos));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (!toGbk.convert(utf8.substr(pos, n), out) && !toGb18030.convert(utf8.substr(pos, n), out)) {
            throw CodePageError("character at offset " + std::to_string(pos) + " has no GB18030 form");
        }
        pos += n;
    }
    return out;
}

std::string gbkToUtf8(std::string_view gbk) { return decodeGbk(gbk, false); }

std::string gbkToUtf8Lossy(std::string_view gbk) { return decodeGbk(gbk, true); }

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Most texts are mostly ASCII: skip eight such bytes at a time.
        std::uint64_t word;
        if (pos + 8 <= bytes.size() && (std::memcpy(&word, bytes.data() + pos, 8), (word & 0x8080808080808080ULL) == 0)) {
            pos += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(bytes, pos, cp);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace orvex::codepage
