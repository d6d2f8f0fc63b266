#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

// Whether a text is in a closed list, the one rule every route asks (a dialog's field, a paste, an
// import, the server's write of a dictionary column). Plain functions; any thread.
namespace closed_list {

// The listed value the text stands for: the value spelt exactly as the text, else the first one,
// in list order, that differs from it in letter case only (letters compared lowered, in any
// script); nullopt when none. Nothing else is forgiven: blanks, widths and line breaks count.
// An empty text is no value and is left to the caller.
ORVEX_EXPORT std::optional<std::string> ListedSpelling(const std::vector<std::string>& values, std::string_view text);

}  // namespace closed_list
