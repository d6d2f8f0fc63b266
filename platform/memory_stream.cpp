/*
 * Stores bytes in a vector with one cursor shared by reads and writes. A write grows the vector as
 * needed, and a read stops at the end of what lies past the cursor.
 */
#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace orvex {

void MemoryStream::clear() {
    data_.clear();
    position_ = 0;
}

void MemoryStream::write(const void* data, std::size_t size) {
    if (size == 0) return;
    // Resizing zero-fills any gap left by a position set past the end, as well as the room for the
    // new bytes.
    if (position_ + size > data_.size()) data_.resize(position_ + size);
    std::memcpy(data_.data() + position_, data, size);
    position_ += size;
}

std::size_t MemoryStream::read(void* data, std::size_t size) {
    // A position at or past the end reads nothing rather than failing.
    if (position_ >= data_.size()) return 0;
    const std::size_t count = std::min(size, data_.size() - position_);
    std::memcpy(data, data_.data() + position_, count);
    position_ += count;
    return count;
}

}  // namespace orvex
