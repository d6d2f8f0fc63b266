/*
 * Converts GUIDs to the registry's text form and to and from their 16-byte memory layout, and
 * hashes them for unordered containers.
 */
#include "platform/com/guid.h"

#include <cstdio>
#include <cstring>

namespace orvex::com {

std::string toString(const GUID& g) {
    char text[39];
    // Thirty-two hex digits, four dashes and two braces make 38 characters, and the terminator
    // fills the 39-byte buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::string toBytes(const GUID& g) {
    std::string bytes(16, '\0');
    // Low byte first: a Data1 of 0x12345678 becomes the bytes 78 56 34 12. Data4 is copied in its
    // own order.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(g.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<char>(g.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<char>(g.Data3 >> (8 * i));
    std::memcpy(&bytes[8], g.Data4.data(), 8);
    return bytes;
}

std::optional<GUID> fromBytes(std::string_view bytes) {
    if (bytes.size() != 16) return std::nullopt;
    const auto b = [&](int i) { return static_cast<std::uint8_t>(bytes[i]); };
    GUID g;
    g.Data1 = std::uint32_t{b(0)} | (std::uint32_t{b(1)} << 8) | (std::uint32_t{b(2)} << 16) | (std::uint32_t{b(3)} << 24);
    g.Data2 = static_cast<std::uint16_t>(b(4) | (b(5) << 8));
    g.Data3 = static_cast<std::uint16_t>(b(6) | (b(7) << 8));
    std::memcpy(g.Data4.data(), bytes.data() + 8, 8);
    return g;
}

std::size_t GuidHash::operator()(const GUID& g) const noexcept {
    // Data1, Data2 and Data3 fill the 64 bits without overlap, and Data4 is read as one 64-bit
    // word. Both go into the result, so GUIDs that compare equal always hash alike.
    std::uint64_t a = (std::uint64_t{g.Data1} << 32) | (std::uint64_t{g.Data2} << 16) | g.Data3;
    std::uint64_t b = 0;
    std::memcpy(&b, g.Data4.data(), 8);
    return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ b);
}

}  // namespace orvex::com
