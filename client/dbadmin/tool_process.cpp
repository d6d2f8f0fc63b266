#include "client/dbadmin/tool_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "client/dbadmin/database_admin.h"

namespace orvex::client {
namespace {

// How long a read waits for the tool before the wait hook runs again.
constexpr int kPollMilliseconds = 50;

void startTool(QProcess& process, const std::string& program, const std::vector<std::string>& arguments,
               const std::string& password) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (password.empty())
        environment.remove(QStringLiteral("PGPASSWORD"));
    else
        environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(password));
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
    // The tool dies with this program: the kernel sends it SIGKILL when its parent ends. A parent
    // that ended before the request took hold is no longer the tool's parent, so it ends at once.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(30000))
        throw DatabaseAdminError("无法运行" + program + "：" + process.errorString().toStdString());
}

}  // namespace

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& password,
                   const WaitHook& wait) {
    QProcess process;
    startTool(process, program, arguments, password);
    // The wait hook runs the event loop, which may take the process's end first; waitForFinished
    // then answers false for good, so the loop also asks whether it is still running.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(kPollMilliseconds))
        if (wait) wait();
    ToolResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

std::string toolFailureText(const std::string& program, const ToolResult& result) {
    std::string text = result.errors.empty() ? result.output : result.errors;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return program + "失败：" + (text.empty() ? "退出码" + std::to_string(result.exitCode) : text);
}

struct ToolLines::State {
    QProcess process;
    WaitHook wait;
    std::chrono::steady_clock::time_point waited = std::chrono::steady_clock::now();

    // The wait hook every few hundredths of a second, however fast the lines come: the dialog
    // keeps painting while a long output is read.
    void letWait(bool idle) {
        const auto now = std::chrono::steady_clock::now();
        if (!wait || (!idle && now - waited < std::chrono::milliseconds(kPollMilliseconds))) return;
        waited = now;
        wait();
    }
};

ToolLines::ToolLines(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& password, WaitHook wait)
    : d(std::make_unique<State>()) {
    d->wait = std::move(wait);
    startTool(d->process, program, arguments, password);
}

ToolLines::~ToolLines() {
    if (d->process.state() != QProcess::NotRunning) {
        d->process.kill();
        d->process.waitForFinished(30000);
    }
}

bool ToolLines::next(std::string& line) {
    QProcess& process = d->process;
    d->letWait(false);
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning) {
            // The last line may lack its line end.
            if (process.bytesAvailable() == 0) return false;
            break;
        }
        if (!process.waitForReadyRead(kPollMilliseconds)) d->letWait(true);
    }
    QByteArray read = process.readLine();
    if (read.endsWith('\n')) read.chop(1);
    line.assign(read.constData(), static_cast<std::size_t>(read.size()));
    return true;
}

ToolResult ToolLines::finish() {
    QProcess& process = d->process;
    while (process.state() != QProcess::NotRunning) {
        process.readAllStandardOutput();
        if (!process.waitForFinished(kPollMilliseconds)) d->letWait(true);
    }
    ToolResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

}  // namespace orvex::client
