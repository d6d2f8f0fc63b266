#pragma once

#include <string>

// The host's log: one line per event on standard error, with the local time. Never given a bag's
// contents or a connection string. Safe to call from several threads.
void hostLog(const std::string& line);
