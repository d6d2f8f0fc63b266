#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/export.h"

// Reading the programs' ini files as the platform's profile reader does. Safe from any thread.
namespace orvex::ini {

// The value of key in section: section and key names compared without regard to ASCII case,
// the value without surrounding blanks and control characters; fallback when the file, the
// section or the key is not there. Lines starting with ";" are comments; a UTF-8 byte-order mark
// is skipped.
ORVEX_EXPORT std::string readString(const std::filesystem::path& file, std::string_view section,
                                    std::string_view key, const std::string& fallback);

}  // namespace orvex::ini
