#pragma once

#include <QString>
#include <QStringList>

// The setup program's utility routines, with their meaning on this system. Any thread.
namespace orvex::setup {

// What orvex-initdb prints before the generated first password of a new database's super user.
inline constexpr const char* kFirstPasswordMarker = "初始密码: ";

// The folder of the product's menu entries: the XDG applications folder + "/" + name (no "/" at
// the end).
QString ProgramsFolderPath(const QString& name);

// Starts the program with its arguments, already split (no shell), in the working folder, waits
// without time limit for its end and gives its exit code (after a crash, minus the number of the
// signal that ended it: -9 for SIGKILL); false, with nothing
// run, when it cannot be started. Its output goes where setup's goes; with output given, its
// standard output and error are also kept there, merged, as they came, and a line holding
// kFirstPasswordMarker is kept there only: the caller shows that password in its own place.
bool RunAndWait(const QStringList& arguments, const QString& workingFolder, int& exitCode, QString* output = nullptr);

// False when the file does not exist; else true when it cannot be opened for reading and writing,
// as a running program's file cannot (ETXTBSY) or a file of another user.
bool FileInUse(const QString& path);

// The system's product name: PRETTY_NAME of /etc/os-release; "" when it cannot be read.
QString WindowsProductName();

}  // namespace orvex::setup
