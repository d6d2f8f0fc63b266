#pragma once

#include <filesystem>
#include <string_view>

#include "platform/export.h"

// The system writes folders and files in its settings and bags with "\" between names, and
// builds paths by appending names with "\" ("SvrPath" + "Desktop\Help\..."). Such a text becomes
// a path of this machine only where a file is opened. Safe from any thread.
namespace orvex::paths {

// The path a text written with "\" (or "/") separators names on this machine.
ORVEX_EXPORT std::filesystem::path localPath(std::string_view text);

}  // namespace orvex::paths
