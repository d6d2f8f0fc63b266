#pragma once

class QIcon;

// The application's icon: what the frames of its windows, its dialogs and the desktop's task bar
// show. Without it the window frames fall back to the class library's own logo. Main thread only.
namespace orvex::client {

// The emblem in the sizes frames and task bars ask for.
QIcon ApplicationIcon();
// Makes it the icon of every window the application shows, unless it has one already.
void InstallApplicationIcon();

}  // namespace orvex::client
