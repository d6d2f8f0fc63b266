#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

// Whether a text is in a closed list, the one rule every route asks (a dialog's field, a paste, an
// import, the server's write of a dictionary column, the dictionary's own values). Two texts are
// one value when they are spelt the same or differ in letter case only, compared in Unicode's full
// case folding (case_folding.h), so distinct letters stay distinct ("I" is not "İ") and every
// case form of a letter meets ("ς", "σ" and "Σ"). Nothing else is forgiven: blanks, widths and
// line breaks count. Plain functions; any thread.
namespace closed_list {

// Whether the two texts are one value by that rule.
ORVEX_EXPORT bool SameValue(std::string_view a, std::string_view b);

// The listed value the text stands for: the value spelt exactly as the text, else the one value
// of the list it is SameValue with; nullopt when none is, or when several distinct values are
// (the text cannot say which it means). An empty text is no value and is left to the caller.
ORVEX_EXPORT std::optional<std::string> ListedSpelling(const std::vector<std::string>& values, std::string_view text);

}  // namespace closed_list
