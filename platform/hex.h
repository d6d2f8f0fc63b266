#pragma once

// Hexadecimal digits, shared by every reader of hex text (GUIDs, registry exports, PostgreSQL's
// bytea). Usable in constant expressions.
namespace orvex {

// The value of a hex digit in either letter case, or -1 for any other character.
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace orvex
