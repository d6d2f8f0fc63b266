#pragma once

#include <QString>
#include <QStringList>

#include "setup/install_run.h"

// Where an installation goes. One rule turns the folder a user chose (浏览.. in the wizard,
// --target without pages) into the installation folder, so that the folder that holds the
// product's installation, or any folder inside it, means that installation and never a second one
// nested in it; and one text says, before anything is copied, what a reinstall into another
// folder leaves behind. Any thread.
namespace orvex::setup {

// The folders the product is installed in for this user, as its settings name them (InstallPath
// of the part chosen first, then of the other part), each ending with "/"; empty when none.
QStringList installedFolders(const PackageInfo& info, bool clientPart);

// The installation folder for a folder the user chose, ending with "/": the chosen folder itself
// or the nearest folder above it that is an installation of the product (named by `installed`, or
// holding setup's Uninstall.txt of this product); otherwise, with productFolder, the chosen folder
// + the product's Chinese name (the wizard's 浏览..), else the chosen folder itself (--target).
QString installationFolderFor(const QString& chosen, const PackageInfo& info, const QStringList& installed,
                              bool productFolder);

// What a reinstall into `target` leaves in the folder the product is installed in, said before
// anything is copied; "" when the target is that folder or nothing is installed. The single-user
// edition's database lives in its installation folder, so there the new installation starts
// with a new, empty database.
QString otherFolderNotice(const QString& installed, const QString& target, const QString& edition);

// The same as a question of the run: the notice and whether to go on.
QString otherFolderQuestion(const QString& installed, const QString& target, const QString& edition);

}  // namespace orvex::setup
