#include "setup/setup_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace orvex::setup {

QString ProgramsFolderPath(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/" + name;
}

bool RunAndWait(const QStringList& arguments, const QString& workingFolder, int& exitCode, QString* output) {
    if (arguments.isEmpty()) return false;
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    process.start(arguments.front(), arguments.mid(1));
    if (!process.waitForStarted(-1)) return false;
    if (output) {
        // Passed on line by line as it comes, so what a command prints still reaches setup's own
        // output; a password stays out of it (a desktop session keeps that output in its log).
        QByteArray all, line;
        const auto passOn = [&line] {
            if (!line.contains(kFirstPasswordMarker)) {
                std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
                std::fflush(stdout);
            }
            line.clear();
        };
        while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
            if (process.bytesAvailable() == 0) process.waitForReadyRead(100);
            const QByteArray chunk = process.readAll();
            all += chunk;
            for (char c : chunk) {
                line += c;
                if (c == '\n') passOn();
            }
        }
        if (!line.isEmpty()) passOn();
        *output = QString::fromLocal8Bit(all);
    }
    process.waitForFinished(-1);
    // After a crash QProcess gives the number of the signal that ended the program.
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.exitCode();
    return true;
}

bool FileInUse(const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

QString WindowsProductName() {
    QFile f("/etc/os-release");
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith("PRETTY_NAME=")) {
            QString v = line.mid(12).trimmed();
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

}  // namespace orvex::setup
