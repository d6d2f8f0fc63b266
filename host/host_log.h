#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The host's log: one line per event on standard error, with the local time. Never given a bag's
// contents or a connection string. A line may carry a text a client chose (a database's message,
// a notice its statement raised), so each is cut to kLogLineBytes and says how much was left
// out. Safe to call from several threads.
inline constexpr std::size_t kLogLineBytes = 1024;
void hostLog(const std::string& line);

// A line of an event that anyone can repeat at will (an activation, a failed call). Of each kind
// the first ten lines of a minute are written and the others only counted; when the minute is
// over, one line says how many more there were. `kind` names the event without what a caller chose
// (no client id, no peer), so the kinds stay few.
void hostLogRepeated(const std::string& kind, const std::string& line);

// What a client's statement made the database tell the host's session (see setNoticeSink), as a
// repeatable line.
void hostLogDatabaseNotice(std::string_view severity, std::string_view text);

// Writes the counts of the minutes that are over; with `all`, of every kind now (at shutdown).
void hostLogFlushRepeats(bool all = false);
