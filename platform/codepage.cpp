#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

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

// One character's bytes, first byte in the highest used byte of `bytes`; length 0 for none.
struct Code {
    std::uint32_t bytes = 0;
    std::uint8_t length = 0;
};

// The index of a four-byte sequence among all four-byte sequences, counted from 81 30 81 30.
std::uint32_t fourByteIndex(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

constexpr std::uint32_t kFirstSupplementaryIndex = 0x90 * 12600 - 0x81 * 12600;  // 90 30 81 30
constexpr std::uint32_t kBmpFourByteCount = 39420;                                // up to 84 31 A4 39

Code fourByteCode(std::uint32_t index) {
    const unsigned b4 = 0x30 + index % 10;
    index /= 10;
    const unsigned b3 = 0x81 + index % 126;
    index /= 126;
    const unsigned b2 = 0x30 + index % 10;
    const unsigned b1 = 0x81 + index / 10;
    return {(b1 << 24) | (b2 << 16) | (b3 << 8) | b4, 4};
}

// The mapping both directions use, built once. GBK's own bytes come first, so text GBK holds is
// written as it always was (the euro sign as the single byte 80); the rest is GB18030, as the
// system's table has it, completed where that table leaves a character or a sequence out:
// - it reads A6D9 etc. as the vertical forms and FE59 etc. as the ideographs U+9FB4..., but has
//   no bytes for the private-use characters that held those places; these take the four-byte
//   sequences the table leaves unread, as the 2022 edition of GB18030 gives them;
// - it reads and writes FE51, FE52, FE53, FE6C, FE76, FE91 as supplementary ideographs that have
//   four-byte forms of their own, which leaves their private-use characters with no bytes; here
//   those bytes are the private-use characters, as every edition of GB18030 has them, and the
//   ideographs are written in their four-byte forms.
// Reading is the inverse of writing, so whatever is written reads back as the same text; the one
// sequence read that is never written is GB18030's A2E3 for the euro sign.
struct Tables {
    std::array<Code, 0x10000> bmp{};
    std::array<char32_t, 126 * 191> twoBytes{};      // lead 81..FE, trail 40..FE; 0 for none
    std::array<char16_t, kBmpFourByteCount> fourBytes{};  // 0 for none

    Tables() {
        IconvHandle toGbk("GBK", "UTF-32LE");
        IconvHandle toGb18030("GB18030", "UTF-32LE");
        std::string out;
        for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
            if (cp < 0x80) {
                bmp[cp] = {cp, 1};
                continue;
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
            out.clear();
            if (!(toGbk.convert(std::string_view(in, 4), out) && !out.empty())) {
                out.clear();
                if (!toGb18030.convert(std::string_view(in, 4), out)) out.clear();
            }
            if (out.empty() || out.size() > 4 || out.size() == 3) continue;
            Code code{0, static_cast<std::uint8_t>(out.size())};
            for (char c : out) code.bytes = (code.bytes << 8) | static_cast<unsigned char>(c);
            bmp[cp] = code;
        }
        static constexpr struct {
            char16_t cp;
            std::uint32_t bytes;
        } kPrivateUse[] = {
            {0xE78D, 0x84318236}, {0xE78E, 0x84318238}, {0xE78F, 0x84318237}, {0xE790, 0x84318239},
            {0xE791, 0x84318330}, {0xE792, 0x84318331}, {0xE793, 0x84318332}, {0xE794, 0x84318333},
            {0xE795, 0x84318334}, {0xE796, 0x84318335}, {0xE81E, 0x82359037}, {0xE826, 0x82359038},
            {0xE82B, 0x82359039}, {0xE82C, 0x82359130}, {0xE832, 0x82359131}, {0xE843, 0x82359132},
            {0xE854, 0x82359133}, {0xE864, 0x82359134}, {0xE816, 0xFE51}, {0xE817, 0xFE52},
            {0xE818, 0xFE53}, {0xE831, 0xFE6C}, {0xE83B, 0xFE76}, {0xE855, 0xFE91},
        };
        for (const auto& entry : kPrivateUse)
            bmp[entry.cp] = {entry.bytes, static_cast<std::uint8_t>(entry.bytes > 0xFFFF ? 4 : 2)};
        for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
            const Code code = bmp[cp];
            if (code.length == 2) {
                twoBytes[((code.bytes >> 8) - 0x81) * 191 + (code.bytes & 0xFF) - 0x40] = cp;
            } else if (code.length == 4) {
                fourBytes[fourByteIndex(code.bytes >> 24, (code.bytes >> 16) & 0xFF, (code.bytes >> 8) & 0xFF,
                                        code.bytes & 0xFF)] = static_cast<char16_t>(cp);
            }
        }
        twoBytes[(0xA2 - 0x81) * 191 + 0xE3 - 0x40] = 0x20AC;
    }
};

const Tables& tables() {
    static const Tables built;
    return built;
}

Code codeOf(char32_t cp) {
    if (cp < 0x10000) return tables().bmp[cp];
    return fourByteCode(kFirstSupplementaryIndex + (cp - 0x10000));
}

std::size_t characterLength(char32_t cp) {
    const std::size_t length = codeOf(cp).length;
    return length == 0 ? 4 : length;
}

// The character the bytes at gbk[pos] stand for and their count, or 0 when they start none.
std::size_t decodeCharacter(std::string_view gbk, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(gbk[pos + i])); };
    const std::size_t left = gbk.size() - pos;
    const unsigned lead = byte(0);
    if (lead == 0x80) {
        cp = 0x20AC;
        return 1;
    }
    if (lead < 0x81 || lead > 0xFE || left < 2) return 0;
    const unsigned second = byte(1);
    if (second >= 0x40 && second <= 0xFE) {
        cp = tables().twoBytes[(lead - 0x81) * 191 + second - 0x40];
        return cp == 0 ? 0 : 2;
    }
    if (second < 0x30 || second > 0x39 || left < 4) return 0;
    const unsigned third = byte(2), fourth = byte(3);
    if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) return 0;
    const std::uint32_t index = fourByteIndex(lead, second, third, fourth);
    if (index < kBmpFourByteCount) {
        cp = tables().fourBytes[index];
        return cp == 0 ? 0 : 4;
    }
    if (index < kFirstSupplementaryIndex || index - kFirstSupplementaryIndex > 0x10FFFF - 0x10000) return 0;
    cp = 0x10000 + (index - kFirstSupplementaryIndex);
    return 4;
}

std::string decodeGbk(std::string_view gbk, bool lossy) {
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
        char32_t cp = 0;
        const std::size_t n = decodeCharacter(gbk, pos, cp);
        if (n != 0) {
            appendUtf8(out, cp);
            pos += n;
            continue;
        }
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
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(utf8, pos, cp);
        if (n == 0) throw CodePageError("invalid UTF-8 byte sequence at offset " + std::to_string(pos));
        const Code code = codeOf(cp);
        if (code.length == 0)
            throw CodePageError("character at offset " + std::to_string(pos) + " has no GB18030 form");
        for (int shift = 8 * (code.length - 1); shift >= 0; shift -= 8)
            out += static_cast<char>((code.bytes >> shift) & 0xFF);
        pos += n;
    }
    return out;
}

std::string gbkToUtf8(std::string_view gbk) { return decodeGbk(gbk, false); }

std::string gbkToUtf8Lossy(std::string_view gbk) { return decodeGbk(gbk, true); }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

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
