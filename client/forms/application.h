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
// When the exception says that the server ended the session (SessionEnded), the session renewal
// that the program installed then runs (the desktop offers its login), once at a time.
void HandleException(const std::exception& error);
// Runs the handler and reports any exception it raises as HandleException does.
void Guarded(const std::function<void()>& handler);

// What HandleException does after telling the user that the session ended; returns the renewal
// that was installed. None is installed at first.
using SessionRenewal = std::function<void()>;
SessionRenewal InstallSessionRenewal(SessionRenewal renewal);

// Opens the file or web address with the desktop's program for it, shown normally. When no
// program takes it (no browser installed), the user is told in one information dialog that the
// page could not be opened and where it is; that may come a moment later, when the desktop's
// launcher gives up. Returns false when the launcher could not even be started.
bool ShellOpen(const QUrl& url);
// The one message of a page that could not be opened: "打开" + where + "失败,请检查是否安装了浏览器".
void ReportUnopened(const QUrl& url);
// Tests watch what would be opened; returns the opener that was installed. An opener returns
// false when nothing took the page; one that finds out later calls ReportUnopened itself.
using ShellOpener = std::function<bool(const QUrl&)>;
ShellOpener InstallShellOpener(ShellOpener opener);

// Moves the window over the middle of the main window, or of the screen while there is none.
void CentreOnMainForm(QWidget* window);

// The MDI area of the main window; null while there is none.
QMdiArea* MainMdiArea();
void SetMainMdiArea(QMdiArea* area);

}  // namespace orvex::client
