#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The PostgreSQL tools (pg_dump, pg_restore) as the database dialogs run them: programs with
// argument lists, the password in their environment (PGPASSWORD) only, and ended with the program
// that started them, however it ends (a tool left running would go on writing a backup or a
// database nobody waits for). Main thread only.
namespace orvex::client {

// Runs while a tool works, every few hundredths of a second: the dialogs let the message loop
// run in it.
using WaitHook = std::function<void()>;

struct ToolResult {
    int exitCode = 0;  // -1 when the tool did not end by itself
    std::string output;
    std::string errors;
};

// Runs the tool to its end. Throws DatabaseAdminError when it cannot be started.
ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& password,
                   const WaitHook& wait);

// "<program>失败：" and the tool's own error output (or its exit code).
std::string toolFailureText(const std::string& program, const ToolResult& result);

// A tool whose output is read line by line while it runs, so that output of any size is never
// held whole. Destroying it kills a tool still running.
class ToolLines {
public:
    // Throws DatabaseAdminError when the tool cannot be started.
    ToolLines(const std::string& program, const std::vector<std::string>& arguments, const std::string& password,
              WaitHook wait);
    ~ToolLines();
    ToolLines(const ToolLines&) = delete;
    ToolLines& operator=(const ToolLines&) = delete;

    // The next line without its line end; false after the last.
    bool next(std::string& line);
    // Waits for the tool's end (reading and dropping what it still writes) and gives its exit
    // code and error output.
    ToolResult finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace orvex::client
