#pragma once

#include <exception>
#include <functional>

#include <QUrl>

class QMdiArea;
class QWidget;

// What the desktop's application object offers every window: the report of an exception that no
// handler caught, opening files and web addresses with the desktop's programs, and the MDI area
// of the main window that windows opened by name join. Main thread only.
namespace orvex::client {

// The application's default report of an exception that escaped a handler: a message box with
// the application's title, the exception's text and the error icon, through the UI service.
void HandleException(const std::exception& error);
// Runs the handler and reports any exception it raises as HandleException does.
void Guarded(const std::function<void()>& handler);

// Opens the file or web address with the desktop's program for it, shown normally. Returns false
// when no program took it.
bool ShellOpen(const QUrl& url);
// Tests watch what would be opened; returns the opener that was installed.
using ShellOpener = std::function<bool(const QUrl&)>;
ShellOpener InstallShellOpener(ShellOpener opener);

// Moves the window over the middle of the main window, or of the screen while there is none.
void CentreOnMainForm(QWidget* window);

// The MDI area of the main window; null while there is none.
QMdiArea* MainMdiArea();
void SetMainMdiArea(QMdiArea* area);

}  // namespace orvex::client
