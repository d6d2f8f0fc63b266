#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace orvex::ado {

// What the database server tells a session besides its answers: PostgreSQL's notices and
// warnings. A client's own statement can raise them at will, as often and as long as it likes
// (a notice of a megabyte, a name of seventy thousand bytes the server says it shortened), so
// nothing passes them on whole: by default they are dropped; a program that keeps a log sets a
// sink, which gets each one cut to kNoticeBytes. Thread-safe.
using NoticeSink = void (*)(std::string_view severity, std::string_view text);

inline constexpr std::size_t kNoticeBytes = 512;

// The sink for every session's notices from now on (nullptr: dropped).
ORVEX_EXPORT void setNoticeSink(NoticeSink sink);

// Hands a notice to the sink, cut to kNoticeBytes at a character's boundary.
ORVEX_EXPORT void passNotice(std::string_view severity, std::string_view text);

// What the database layer finds wrong with a database as it opens it and that no call's answer
// names (an SQLite file the process may read but not write), for the program's log. Each is
// given once for as long as it lasts: again only after the database was found sound in between.
// By default dropped. Thread-safe.
using WarningSink = void (*)(std::string_view text);
ORVEX_EXPORT void setWarningSink(WarningSink sink);

// Hands the warning about `subject` (a file's path) to the sink unless it was handed on since
// `subject` was last found sound; `sound` records that it is sound now (nothing is handed on).
ORVEX_EXPORT void passWarning(std::string_view subject, bool sound, std::string_view text);

// Failures of the database layer that only the program's administrator should read in full (a
// database server that cannot be reached, named by its address), each under a kind that names it
// without what a caller chose, so a program that keeps a log can count their floods. By default
// dropped. Thread-safe.
using FailureSink = void (*)(std::string_view kind, std::string_view text);
ORVEX_EXPORT void setFailureSink(FailureSink sink);
// Hands the failure to the sink; false when none is set.
ORVEX_EXPORT bool passFailure(std::string_view kind, std::string_view text);

// Looks at an SQLite database file without reading it (as a program starts, before any call
// opens it) and hands on the same warning as opening it for a call would when the file can be
// read but not written. Nothing happens to a file that is missing or cannot be opened at all.
ORVEX_EXPORT void warnOfUnwritableSqliteFile(const std::string& path);

}  // namespace orvex::ado
