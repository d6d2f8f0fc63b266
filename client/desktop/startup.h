#pragma once

#include <memory>

class TOvDeskTop;
class Tfrm_DeskTop;

// The desktop client's start-up, after the application object exists. Main thread only.

// Registers the window classes that the desktop and the windows open by name.
void RegisterProgramWindows();

// Loads the start-up settings, then runs the login loop behind the splash window until one
// attempt has connected, loaded the system information and logged an operator in, and returns
// the desktop main window, shown and prepared for that login. Returns null when the program is to
// end: settings missing (the user was told) or the login dialog cancelled. A failure of the
// transport during the system information or the login raises orvex::com::ComError.
std::unique_ptr<Tfrm_DeskTop> StartUp(TOvDeskTop& session);
