/*
 * Keeps an exception thrown by an event handler from ending the program: notify catches whatever a
 * delivery throws, hands it to the report given at construction, and lets the event loop go on.
 */
#include "client/controls/guarded_application.h"

#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QString>

#include "client/controls/controls_common.h"
#include "platform/ui_service.h"

namespace orvex::client {

// Falls back to the application's name only when ApplicationTitle is empty.
void ReportException(const std::exception& error) {
    QString title = ApplicationTitle();
    if (title.isEmpty()) title = QCoreApplication::applicationName();
    ui::uiService()->messageBox(title.toStdString(), error.what(), ui::MB_ICONERROR | ui::MB_OK);
}

GuardedApplication::GuardedApplication(int& argc, char** argv, Report report)
    : QApplication(argc, argv), report_(std::move(report)) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report_(error);
    } catch (...) {
        // Anything that is not a std::exception is reported as a runtime_error with a fixed
        // message, so the report always receives a std::exception.
        report_(std::runtime_error("程序内部错误"));
    }
    // The event counts as handled: its handler has been reported, not left half-done to another.
    return true;
}

}  // namespace orvex::client
