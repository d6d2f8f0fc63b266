// Whatever the bytes: as UTF-8 text they are written in GBK/GB18030 as bytes that read back as the
// same text and that gbkLength counts; as GBK bytes that read as a text, that text is written as
// the same bytes (the euro sign's A2E3 as 80) and reads back as itself.

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codepage.h"

using namespace orvex::codepage;

namespace {

void asText(std::string_view text) {
    if (!isValidUtf8(text)) return;
    const std::string bytes = utf8ToGbk(text);
    if (gbkLength(text) != bytes.size() || gbkToUtf8(bytes) != text) std::abort();
    // A prefix ends on a character and its bytes are the written bytes' start.
    const std::string_view prefix = gbkPrefix(text, bytes.size() / 2);
    if (bytes.compare(0, gbkLength(prefix), utf8ToGbk(prefix)) != 0) std::abort();
}

void asBytes(std::string_view bytes) {
    std::string text;
    try {
        text = gbkToUtf8(bytes);
    } catch (const CodePageError&) {
        return;
    }
    if (gbkToUtf8Lossy(bytes) != text || !isValidUtf8(text)) std::abort();
    const std::string again = utf8ToGbk(text);
    if (gbkToUtf8(again) != text) std::abort();
    if (again == bytes) return;
    // Only the euro sign's GB18030 form is read without being written.
    std::string euroAsWritten;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0xA2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) == 0xE3) {
            euroAsWritten += '\x80';
            i += 2;
        } else {
            // Copy the whole character, so an A2 inside a two- or four-byte one is not taken.
            const bool fourBytes = c > 0x80 && i + 1 < bytes.size() && bytes[i + 1] >= 0x30 && bytes[i + 1] <= 0x39;
            const std::size_t length = c <= 0x80 ? 1 : fourBytes ? 4 : 2;
            euroAsWritten.append(bytes.substr(i, length));
            i += length;
        }
    }
    if (again != euroAsWritten) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    asText(input);
    asBytes(input);
    return 0;
}
