#include "server/frame/statement_failure.h"

#include <string_view>

namespace orvex::server {

namespace {

// Whether the first line names what happened in Chinese: a character of the CJK blocks or their
// punctuation (U+3000 to U+9FFF, and the full-width forms), as the system's own messages begin.
bool saysItInChinese(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xE3 && lead <= 0xE9) return true;  // U+3000..U+9FFF
        if (lead == 0xEF && static_cast<unsigned char>(line[i + 1]) >= 0xBC) return true;  // U+FF00..
    }
    return false;
}

}  // namespace

std::string statementFailureText(const std::string& failure, bool command) {
    if (failure.empty() || saysItInChinese(failure)) return failure;
    return std::string(command ? kCommandFailed : kQueryFailed) + "\n详细信息: " + failure;
}

}  // namespace orvex::server
