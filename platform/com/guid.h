#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/hex.h"

namespace orvex::com {

// A globally unique identifier, laid out as the platform lays it out. Class, interface and type
// library identities are GUIDs; their text form is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};

namespace detail {
// Parses the text form, with or without braces, in any letter case; nullopt for anything else.
constexpr std::optional<GUID> parse(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    for (std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (text[dash] != '-') return std::nullopt;
    }
    std::uint8_t bytes[16] = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    GUID g;
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}
}  // namespace detail

// A GUID from its text form at compile time; a malformed text does not compile.
consteval GUID guid(std::string_view text) {
    const std::optional<GUID> g = detail::parse(text);
    if (!g) throw "malformed GUID text";
    return *g;
}

// The GUID of a text form, with or without braces; nullopt when the text is no GUID.
inline std::optional<GUID> parseGuid(std::string_view text) { return detail::parse(text); }

// The registry's text form: upper case, with braces.
ORVEX_EXPORT std::string toString(const GUID& g);

// The 16 bytes in the platform's memory order (Data1 to Data3 little-endian), and back.
ORVEX_EXPORT std::string toBytes(const GUID& g);
ORVEX_EXPORT std::optional<GUID> fromBytes(std::string_view bytes);

struct ORVEX_EXPORT GuidHash {
    std::size_t operator()(const GUID& g) const noexcept;
};

}  // namespace orvex::com
