#pragma once

#include <string>

// The host's log: one line per event on standard error, with the local time. Never given a bag's
// contents or a connection string. Safe to call from several threads.
void hostLog(const std::string& line);

// A line of an event that anyone can repeat at will (an activation, a failed call). Of each kind
// the first ten lines of a minute are written and the others only counted; when the minute is
// over, one line says how many more there were. `kind` names the event without what a caller chose
// (no client id, no peer), so the kinds stay few.
void hostLogRepeated(const std::string& kind, const std::string& line);

// Writes the counts of the minutes that are over; with `all`, of every kind now (at shutdown).
void hostLogFlushRepeats(bool all = false);
