#pragma once

#include <filesystem>
#include <string>

// Where the help pages of an installation lie. Every part that has a desktop (the single-user
// edition, the network edition's client part) installs them in its own folder, so help is looked
// for there, never in the server's folder, which may be on another machine. Any thread.
namespace orvex::client {

// The help "file" of the product in the installation folder: the folder of pages
// <installFolder>/Desktop/Help/<product>.chm, a local path with "/" only, whichever separator
// the folder's text uses and ends with (relative to the current folder when it is empty).
std::filesystem::path HelpFolder(const std::string& installFolder, const std::string& product);

}  // namespace orvex::client
