// Whatever the bytes, decoding either fails with RecordsetError or gives a record set whose
// encoding decodes to the same encoding again, and whose values, once made, do the same.

#include <cstdlib>
#include <string>

#include "platform/recordset.h"

namespace {

// The encoding of the set's values once they are made: taking the row-major form (an appended
// row, cancelled) makes every value from the bytes a decoded set keeps.
std::string madeEncoding(orvex::Recordset set) {
    set.append();
    set.cancel();
    return set.encode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const orvex::Recordset decoded =
            orvex::Recordset::decode(std::string_view(reinterpret_cast<const char*>(data), size));
        const std::string encoded = decoded.encode();
        if (orvex::Recordset::decode(encoded).encode() != encoded) std::abort();
        // The values made from the kept bytes encode to bytes that give the same values again
        // (a signalling NaN of a single comes back quiet, so not always to the bytes themselves).
        if (decoded.isOpen()) {
            const std::string made = madeEncoding(decoded);
            if (madeEncoding(orvex::Recordset::decode(made)) != made) std::abort();
        }
    } catch (const orvex::RecordsetError&) {
    }
    return 0;
}
