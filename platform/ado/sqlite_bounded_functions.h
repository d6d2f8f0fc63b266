#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

// SQLite's text functions whose built-in work grows with the product of their inputs' lengths, for
// one session, in forms that give the same values with bounded work. The built-ins compare the
// second input at every place of the first within one step of the engine, which no deadline
// reaches: instr() of a 20 MB text for a 100 kB one runs for minutes, trim() with a long set of
// characters for hours. Here:
// - instr() and replace() find their pattern with memmem() (glibc's two-way search: linear in both
//   lengths), and replace() refuses a value past the session's longest (SQLITE_LIMIT_LENGTH) as it
//   grows;
// - trim(), ltrim() and rtrim() with a set of characters look each place up in a table of the set;
// - LIKE (with or without ESCAPE, case-sensitive as every session is) and GLOB match the pieces of
//   the pattern between its wildcards each at its first place, in work at most the product of the
//   two lengths, and ask `stopped` as they go: a match still under way when it says yes ends the
//   statement with SQLITE_INTERRUPT;
// - json_patch() is SQLite's own, run on a session of its own in memory, for inputs whose merge
//   (the keys it compares) is within a bound of about a second, and refused past it;
// - the other functions that read a JSON text are SQLite's own too, on that session, for a
//   text whose parse stays within the session's longest value (see sqlite_bounded_json.h).
// Internal to platform/ado; used by the thread that uses its session.
namespace orvex::ado {

class SqliteBoundedFunctions {
public:
    // Whether the statement now running is to stop (its deadline passed, its caller left, the
    // server stops); asked now and then during a long call, with the owner given here.
    using Stopped = bool (*)(void* owner);

    // Takes the place of the built-ins on the session, for as long as this lives; the session must
    // be closed first. Registered after any PRAGMA case_sensitive_like, which would put the
    // built-in LIKE back.
    SqliteBoundedFunctions(sqlite3* db, Stopped stopped, void* owner);
    ~SqliteBoundedFunctions();
    SqliteBoundedFunctions(const SqliteBoundedFunctions&) = delete;
    SqliteBoundedFunctions& operator=(const SqliteBoundedFunctions&) = delete;

    // Puts this LIKE in the place of SQLite's own again (which PRAGMA case_sensitive_like gives
    // the session); false when it could not (a statement of the session is running).
    bool registerLike();

    // Whether the session's current statement is to stop: asked by the functions.
    bool stopped() const { return stopped_(owner_); }
    sqlite3* db() const { return db_; }
    // A session of its own in memory, where SQLite's built-ins are what they are, held to this
    // one's longest value; nullptr when it cannot be opened. Owned by this object.
    sqlite3* builtins();
    // A statement of SQLite's built-ins on that session, prepared once and kept; nullptr when it
    // cannot be made. The caller resets it after each use.
    sqlite3_stmt* builtin(const std::string& sql);

private:
    static constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    static constexpr std::size_t kKeptBuiltins = 32;
    sqlite3* db_;
    sqlite3* own_ = nullptr;
    std::map<std::string, sqlite3_stmt*> builtins_;
    Stopped stopped_;
    void* owner_;
};

}  // namespace orvex::ado
