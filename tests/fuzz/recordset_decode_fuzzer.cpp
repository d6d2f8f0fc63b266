// Whatever the bytes, decoding either fails with RecordsetError or gives a record set whose
// encoding decodes to the same encoding again.

#include <cstdlib>

#include "platform/recordset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const orvex::Recordset decoded =
            orvex::Recordset::decode(std::string_view(reinterpret_cast<const char*>(data), size));
        const std::string encoded = decoded.encode();
        if (orvex::Recordset::decode(encoded).encode() != encoded) std::abort();
    } catch (const orvex::RecordsetError&) {
    }
    return 0;
}
