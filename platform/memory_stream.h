#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/export.h"

namespace orvex {

// A growable block of bytes with a read/write position, as the platform's memory stream.
// A value type; one thread uses it at a time.
class ORVEX_EXPORT MemoryStream {
public:
    std::size_t size() const { return data_.size(); }
    std::size_t position() const { return position_; }
    // Positions past the end are allowed; the next write fills the gap with zeros.
    void setPosition(std::size_t position) { position_ = position; }
    void clear();  // empties the stream and rewinds it

    // Writes at the position, overwriting and growing as needed; the position moves past the data.
    void write(const void* data, std::size_t size);
    // Reads up to size bytes from the position; returns how many were read.
    std::size_t read(void* data, std::size_t size);

    const std::vector<std::uint8_t>& bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

}  // namespace orvex
