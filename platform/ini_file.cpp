/*
 * Looks up one key of one section in an ini file by reading the file line by line, and returns the
 * first match found inside a matching section. Each section header decides whether the key lines
 * after it count, so a section whose name appears twice is searched under both headers.
 */
#include "platform/ini_file.h"

#include <fstream>

#include "platform/codepage.h"

namespace orvex::ini {

namespace {

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string readString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       const std::string& fallback) {
    // A file that cannot be opened reads no lines, so fallback is returned.
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inSection = false;
    bool firstLine = true;
    while (std::getline(in, line)) {
        // Only the first line may carry the UTF-8 byte-order mark.
        if (firstLine && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        firstLine = false;
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == ';') continue;
        if (text.front() == '[') {
            const std::size_t end = text.find(']');
            // A header without a closing bracket turns the section off rather than keeping the
            // previous one.
            inSection = end != std::string::npos &&
                        codepage::equalsIgnoreCase(trimmed(std::string_view(text).substr(1, end - 1)), section);
            continue;
        }
        const std::size_t equals = text.find('=');
        // Lines without "=" are skipped. The key is the text before the first "=", so a value may
        // itself contain "=".
        if (inSection && equals != std::string::npos &&
            codepage::equalsIgnoreCase(trimmed(std::string_view(text).substr(0, equals)), key))
            return trimmed(std::string_view(text).substr(equals + 1));
    }
    return fallback;
}

}  // namespace orvex::ini
