// Whatever the bytes, reading a grid layout either fails with GridLayoutDocument::Error or gives
// columns whose document writes out, reads back to as many columns, and writes out again: no
// crash, no hang, no allocation beyond the fuzzer's memory limit.

#include <cstdlib>

#include "client/grid/layout_reader.h"

namespace {

// Reads the bytes and writes the columns' values back into the document; returns the bytes saved.
QByteArray roundTrip(const QByteArray& bytes, std::size_t& columnCount) {
    GridLayoutDocument document;
    document.load(bytes);
    GridColumns columns;
    LayoutSettings settings;
    readLayout(document, columns, settings);
    writeLayout(document, columns, settings.useSumRow.value_or(false));
    columnCount = columns.size();
    return document.save();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t first = 0;
    QByteArray once;
    try {
        once = roundTrip(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), first);
    } catch (const GridLayoutDocument::Error&) {
        return 0;
    }
    // What the grid saved, it must read again.
    std::size_t second = 0;
    try {
        roundTrip(once, second);
    } catch (const GridLayoutDocument::Error&) {
        std::abort();
    }
    if (second != first) std::abort();
    return 0;
}
