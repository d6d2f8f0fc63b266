#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

// SQLite's printf() and its other name format() for one session, held to the session's longest
// value (SQLITE_LIMIT_LENGTH): widths and precisions asking for more than a value may hold (the
// largest of each conversion added up) are refused before anything is built, and a text SQLite
// gave up building past that length (it answers NULL for it) is refused as too big. SQLite repeats
// a "%c" one character at a time, however far past the length, in a single step that no deadline
// stops; the refusal comes first. The session's own statements and a client's text alike meet it.
// Internal to platform/ado; used by the thread that uses its session.
namespace orvex::ado {

class SqlitePrintf {
public:
    // Takes the place of the built-in printf() and format() on the session, for as long as this
    // lives; the session must be closed first.
    explicit SqlitePrintf(sqlite3* db);
    ~SqlitePrintf();
    SqlitePrintf(const SqlitePrintf&) = delete;
    SqlitePrintf& operator=(const SqlitePrintf&) = delete;

private:
    static void call(sqlite3_context* context, int argc, sqlite3_value** argv);
    // The built-in printf() with the arguments, run on a session of its own in memory; its value
    // goes to the caller's context through hand_over().
    sqlite3_stmt* builtin(int argc);
    static void handOver(sqlite3_context* context, int argc, sqlite3_value** argv);
    // Runs the built-in over the arguments (the format replaced when given); false when it failed.
    bool runBuiltin(sqlite3_stmt* stmt, int argc, sqlite3_value** argv, const std::string* format);

    sqlite3* db_;
    sqlite3* own_ = nullptr;
    std::map<int, sqlite3_stmt*> calls_;  // by number of arguments
    sqlite3_context* caller_ = nullptr;    // of the printf() now running
    bool handedNull_ = false;              // whether the built-in's last value was NULL
};

}  // namespace orvex::ado
