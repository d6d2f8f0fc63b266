#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the desktop as 退出 does when the system ends it instead: SIGTERM, SIGHUP or SIGINT (an OS
// logout or shutdown, a closed terminal) make every event loop return, so that the program's own
// end logs the operator out and lets the server objects go; the signal handler only writes the
// signal's number into a pipe, read here on the main thread. One object at a time, made on the
// main thread after the application object; the handlers are the default ones again once it is
// gone.
class TerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // True once one of the signals came; the program then starts no more event loop of its own.
    bool Requested() const { return signal_ != 0; }
    // 128 + the signal that came, the status a shell gives a program ended by it; 0 before.
    int ExitCode() const { return signal_ == 0 ? 0 : 128 + signal_; }

private:
    void readSignals();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    int signal_ = 0;
};

// From now on an end of the process through exit() on the main thread (as Qt's X11 platform ends
// it when the connection to the X display is lost, with the windows still open) logs the live
// session's operator out first. Called on the main thread once the login has gone through, so
// that whatever the logout uses has been made before this hook and is destroyed only after it runs.
void EndSessionAtExit();
