/*
 * Turns a path text with either separator into this machine's filesystem path, normalized.
 */
#include "platform/paths.h"

#include <string>

namespace orvex::paths {

std::filesystem::path localPath(std::string_view text) {
    std::string converted(text);
    for (char& c : converted)
        if (c == '\\') c = '/';
    // lexically_normal folds "." and "x/.." away without looking at the disk.
    return std::filesystem::path(converted).lexically_normal();
}

}  // namespace orvex::paths
