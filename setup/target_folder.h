#pragma once

#include <QString>
#include <QStringList>

#include "setup/install_run.h"

// Where an installation goes. One rule turns the folder a user chose (浏览.. in the wizard,
// --target without pages, or nothing: the folder proposed) into the installation folder, on its
// real path (links resolved), so that the folder that holds the product's installation, or any
// folder inside it however it is reached, means that installation and never a second one nested
// in it; and one text says, before anything is copied, what a reinstall into another folder leaves
// behind. Any thread.
namespace orvex::setup {

// The folder holds an installation of the product by its own files: setup's record of it
// (Uninstall.txt naming the product) or the single-user edition's database.
bool holdsInstallation(const QString& folder, const PackageInfo& info);

// The folder's real path, ending with "/": links resolved in the part of it that exists, the
// folders below that not made yet appended as written.
QString realFolder(const QString& folder);

// The folders the product is installed in for this user, as its settings name them (InstallPath
// of the part chosen first, then of the other part), each a real path ending with "/"; empty when
// none.
QStringList installedFolders(const PackageInfo& info, bool clientPart);

// The installation folder for a folder the user chose, a real path ending with "/": the nearest
// folder at or above the chosen one that is an installation of the product (named by `installed`,
// or holding setup's Uninstall.txt of this product); otherwise, with productFolder, the chosen
// folder + the product's Chinese name (the wizard's 浏览..), else the chosen folder itself.
QString installationFolderFor(const QString& chosen, const PackageInfo& info, const QStringList& installed,
                              bool productFolder);

// The folder a run installs into unless the user names another: the folder the product is
// installed in (the first of `installed`), else the default, programsBase + the product's
// Chinese name; a real path ending with "/".
QString proposedFolder(const SetupEnvironment& env, const PackageInfo& info, const QStringList& installed);

// That the folder the settings name (`installed`) no longer holds the installation, and so not
// the user's data either.
QString goneInstallationText(const QString& installed);

// What a reinstall into `target` leaves in the folder the product is installed in, said before
// anything is copied; "" when the target is that folder or nothing is installed. When that folder
// no longer holds the installation (moved or deleted), that is said, even for the folder itself,
// with what the target holds instead. The single-user
// edition's database lives in its installation folder: in the target the new installation uses
// the database it finds there (another installation's, with its rows), else a new, empty one.
QString otherFolderNotice(const PackageInfo& info, const QString& installed, const QString& target,
                          const QString& edition);

// The same as a question of the run: the notice and whether to go on.
QString otherFolderQuestion(const PackageInfo& info, const QString& installed, const QString& target,
                            const QString& edition);

}  // namespace orvex::setup
