/*
 * Writes row ids into a bag as comma-joined decimal text and parses that text back strictly, in
 * the same order.
 */
#include "shared/shown_order.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace shown_order {

void SetShownOrder(TOvParameters& bag, const std::vector<std::int32_t>& rids) {
    if (rids.empty()) {
        bag.SetParam(kShownOrderKey, orvex::Variant());
        return;
    }
    std::string text;
    // For example, {7, -3, 12} is stored as "7,-3,12".
    for (std::int32_t rid : rids) text += (text.empty() ? "" : ",") + std::to_string(rid);
    bag.SetParam(kShownOrderKey, orvex::Variant(text));
}

std::vector<std::int32_t> ShownOrder(const TOvParameters& bag) {
    const orvex::Variant value = bag.GetParam(kShownOrderKey);
    // A Null value, like an absent key, means no ids. An empty text also gives none, because the
    // loop below never runs.
    if (value.isEmpty() || value.isNull()) return {};
    const char* const kUnreadable = "窗口显示的记录顺序无法识别，本次移动未执行";
    if (!value.isText()) throw std::invalid_argument(kUnreadable);
    const std::string& text = value.text();
    std::vector<std::int32_t> rids;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at != end) {
        std::int32_t rid = 0;
        const auto [next, error] = std::from_chars(at, end, rid);
        // Each id must be followed by the end or a ",": "1,,2" and ",1" fail in from_chars, "1x"
        // fails the separator test, and a value beyond 32 bits fails as out of range.
        if (error != std::errc() || (next != end && *next != ',')) throw std::invalid_argument(kUnreadable);
        rids.push_back(rid);
        at = next == end ? end : next + 1;
        // A comma at the very end, as in "1,2,", is rejected rather than read as an empty last id.
        if (next != end && at == end) throw std::invalid_argument(kUnreadable);
    }
    return rids;
}

}  // namespace shown_order
