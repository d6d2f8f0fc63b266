#pragma once

#include <QString>
#include <QStringList>

// setup without pages: the same package check and installation run as the wizard, with the
// edition, part and target folder taken from the command line. Questions are answered as an
// unattended run must: yes to going on (the reinstall), Abort/Cancel to a failed copy, so nothing
// loops. Messages and status texts go to standard error and standard output.
namespace orvex::setup {

struct UnattendedOptions {
    bool requested = false;  // --unattended was given
    QString edition;  // "Single" or "Net"
    bool server = false;  // Net: the server part (Console); otherwise the client part (DeskTop)
    QString target;  // "" : the default target folder
    QString problem;  // non-empty: the command line is wrong
};

// Reads setup's command line (without the program name).
UnattendedOptions parseUnattendedOptions(const QStringList& arguments);
QString unattendedUsage();

// The whole unattended run from the package folder; the exit status: 0 installed, 1 failed.
int runUnattended(const UnattendedOptions& options, const QString& packageFolder);

}  // namespace orvex::setup
