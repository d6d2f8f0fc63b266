// Whatever the bytes, reading a report template either fails with ReptFormatError or gives a
// template that writes out, reads back and writes out again to the same bytes.

#include <cstdlib>

#include "client/reports/rept_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ReptContent content = readRept(std::string_view(reinterpret_cast<const char*>(data), size));
        const auto stamp = content.document.Info.LastChange;
        const std::string once = writeRept(content.document, content.sectionNames, stamp);
        const ReptContent again = readRept(once);
        if (writeRept(again.document, again.sectionNames, stamp) != once) std::abort();
    } catch (const ReptFormatError&) {
    }
    return 0;
}
