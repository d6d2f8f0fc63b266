#pragma once

#include <filesystem>
#include <functional>
#include <string>

class TConsole;

// What the desktop checks of its installation as it starts, and how it saves its own settings
// (the login name, the server) without ending over a folder it cannot write. Main thread only.
namespace orvex::client {

// Why nobody can log in to the database these settings name: its first password was never shown
// (the marker of an installation stopped before it showed the password stands beside it, or, for
// a database on a server, in the installation folder), with what to do; "" when none stands.
std::string unshownPasswordProblem(const TConsole& console, const std::filesystem::path& installationFolder);

// Runs the write of a desktop setting. A settings folder that cannot be written (read-only, its
// disk full) does not end the session: the first such failure while `told` is false is told in a
// box, naming the folder, the cause and what to do (`told` becomes true), and the desktop works on
// without saving.
void saveDesktopSetting(bool& told, const std::function<void()>& write);

}  // namespace orvex::client
