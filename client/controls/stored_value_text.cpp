/*
 * Turns a stored Variant into text: "" for Unassigned or Null, its own text unless it is a byte
 * array, which becomes upper-case hex inside X'…'.
 */
#include "client/controls/stored_value_text.h"

#include <cstdint>

namespace orvex::client {

std::string StoredValueText(const orvex::Variant& stored) {
    if (stored.isEmpty() || stored.isNull()) return {};
    if (!stored.isByteArray()) return stored.toText();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "X'";
    for (const std::uint8_t byte : stored.bytes()) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text + "'";
}

}  // namespace orvex::client
