/*
 * SameValue and ListedSpelling both apply the closed-list rule by comparing case_folding::Folded
 * forms, after first checking for byte-for-byte equality.
 */
#include "shared/closed_list.h"

#include "shared/case_folding.h"

namespace closed_list {

bool SameValue(std::string_view a, std::string_view b) {
    return a == b || case_folding::Folded(a) == case_folding::Folded(b);
}

// An exact spelling wins even when other entries fold alike, and repeated copies of one value are
// not ambiguity: {"Apple","APPLE"} gives nullopt for "apple" but "APPLE" for "APPLE".
std::optional<std::string> ListedSpelling(const std::vector<std::string>& values, std::string_view text) {
    for (const std::string& value : values)
        if (value == text) return value;
    const std::u32string folded = case_folding::Folded(text);
    std::optional<std::string> found;
    for (const std::string& value : values) {
        if (case_folding::Folded(value) != folded || (found && *found == value)) continue;
        if (found) return std::nullopt;  // two listed values the text could mean
        found = value;
    }
    return found;
}

}  // namespace closed_list
