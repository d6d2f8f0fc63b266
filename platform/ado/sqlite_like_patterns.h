#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/variant.h"

// Which LIKEs of an SQLite statement SQLite's own LIKE may run. Its work is the product of the
// text's and the pattern's lengths for a pattern with a '%' before its end, within one step no
// deadline reaches; but a pattern whose only '%'s end it ('abc%', 'a_c') it matches in work of at
// most the pattern's length, as a prefix. Only SQLite's own LIKE lets the planner search an index
// for such a prefix, so a statement whose every LIKE has such a pattern, known before it runs (a
// literal, or a parameter with its value bound), may run it.
// Internal to platform/ado.
namespace orvex::ado {

// The value bound to the statement's parameter ?N (1-based); nullptr when there is none.
using BoundParameter = std::function<const Variant*(int index)>;

// The number of LIKE operators of the statement text when every one has a pattern of work bounded
// by its length (0 when there is no LIKE); nullopt when any has not, or cannot be told: a pattern
// that is an expression, a column, a parameter other than ?N, a LIKE written as a function, an
// escape that is no single-character literal. The text is read as SQLite's tokenizer reads it.
std::optional<int> likesOfBoundedWork(std::string_view sql, const BoundParameter& parameter);

}  // namespace orvex::ado
