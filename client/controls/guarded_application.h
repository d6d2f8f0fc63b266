#pragma once

#include <exception>
#include <functional>

#include <QApplication>

class QEvent;
class QObject;

namespace orvex::client {

// The plain report of an exception that escaped a handler: a message box with the application's
// title (the program's name while it has none), the exception's text and the error icon, through
// the UI service.
void ReportException(const std::exception& error);

// The application object of the client's programs (the desktop, the report designer, setup): an
// exception that reaches the event loop from any handler is given to the report, and the program
// goes on with its next event. Main thread only.
class GuardedApplication : public QApplication {
public:
    using Report = std::function<void(const std::exception&)>;
    GuardedApplication(int& argc, char** argv, Report report = ReportException);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Report report_;
};

}  // namespace orvex::client
