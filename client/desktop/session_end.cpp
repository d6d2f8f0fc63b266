#include "client/desktop/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "client/desktop/ovdesktop.h"

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the watch's pipe; -1 while no watch exists.
volatile sig_atomic_t signalPipe = -1;

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe holds enough signals already.
    if (signalPipe >= 0) (void)!::write(signalPipe, &byte, 1);
    errno = saved;
}

// Logs the live session out when the main thread's objects are destroyed at the process's end.
// A thread-local object's destructor runs first in exit(), before the static objects go and in the
// reverse order of construction, so the objects the logout uses (the servers in this process keep
// some per thread) still live when it runs. At the program's normal end the session is gone first.
struct LogoutAtProcessEnd {
    ~LogoutAtProcessEnd() {
        if (TOvDeskTop* session = TOvDeskTop::Instance()) session->Logout();
    }
};

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the end signals");
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::readSignals);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

TerminationWatch::~TerminationWatch() {
    for (const int number : kSignals) ::signal(number, SIG_DFL);
    signalPipe = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationWatch::readSignals() {
    unsigned char byte = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        if (signal_ == 0) signal_ = byte;
    // Every running loop returns, a modal dialog's too, and each loop started later returns at
    // once: the program goes on to its end, which logs the operator out.
    if (signal_ != 0) QCoreApplication::exit(ExitCode());
}

void EndSessionAtExit() {
    thread_local LogoutAtProcessEnd logout;
    (void)logout;
}
