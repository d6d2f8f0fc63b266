#pragma once

#include <string_view>

#include <QString>

// Quoting a value inside a message: what a user typed, a file held or a template said is quoted by
// a bounded beginning of it, so that a message stays short enough to read and quick to show
// however long the value was. Every message that quotes such a value builds its quote here.
// Plain functions; safe from any thread.
namespace orvex::client {

// The most characters (UTF-16 units) a quote keeps before its cut mark.
inline constexpr int kQuotedChars = 100;

// What ends a quote that was cut: "…（已截断）".
QString quotedCutMark();

// Returns the text whole when it has at most maxChars characters; otherwise its longest beginning
// of at most maxChars that ends between two characters as the user sees them (never inside a
// surrogate pair, nor between a letter and its combining marks unless one such sequence is
// longer than the bound), followed by the cut mark. Only the bound is applied: a message's own
// text is cut this way.
QString boundedText(const QString& text, int maxChars);

// The quote of a value: its bounded beginning (boundedText) with every control and invisible
// format character, line separators and lone surrogates shown as U+FFFD, so the value can neither
// break the message into lines of its own nor steer the direction of what follows; a value that
// holds right-to-left letters is also wrapped in a first-strong isolate (U+2068 … U+2069), so it
// cannot move the message's own words around it.
QString quotedPart(const QString& text, int maxChars = kQuotedChars);

// The same for a value in UTF-8; only the bytes the quote needs are decoded.
QString quotedPart(std::string_view utf8, int maxChars = kQuotedChars);

}  // namespace orvex::client
