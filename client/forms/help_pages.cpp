/*
 * Builds the help path by appending Desktop/Help/<product>.chm to the install folder, passed
 * through paths::localPath. It stays relative when the folder is empty.
 */
#include "client/forms/help_pages.h"

#include "platform/paths.h"

namespace orvex::client {

std::filesystem::path HelpFolder(const std::string& installFolder, const std::string& product) {
    const std::filesystem::path pages = std::filesystem::path("Desktop") / "Help" / (product + ".chm");
    return installFolder.empty() ? pages : orvex::paths::localPath(installFolder) / pages;
}

}  // namespace orvex::client
