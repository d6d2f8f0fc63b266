#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace orvex::ado {

// A statement with its ":name" markers replaced by the backend's positional markers. Markers
// inside string literals, quoted identifiers and comments are left alone, and so is "::" (a
// PostgreSQL cast). A name that occurs twice gets one position.
struct PositionalSql {
    std::string text;
    std::vector<std::string> names;  // position i+1 holds names[i]
};

enum class MarkerStyle { QuestionNumber, DollarNumber };  // SQLite "?1", PostgreSQL "$1"

ORVEX_EXPORT PositionalSql toPositional(std::string_view sql, MarkerStyle style);

}  // namespace orvex::ado
