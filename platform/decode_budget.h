#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/export.h"

namespace orvex {

// Raised when decoding would build more than its budget allows.
class ORVEX_EXPORT DecodeLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much memory the decoding of one message may build: every decoded value, record-set cell,
// field and text takes its share before it is allocated, so a small message that claims many
// small cells fails before the host has built anything large. Not synchronised: one decoding
// uses a budget at a time.
class DecodeBudget {
public:
    DecodeBudget() = default;  // no bound
    explicit DecodeBudget(std::size_t bytes) : left_(bytes), limit_(bytes) {}

    // Takes count * size bytes; throws DecodeLimitError, taking nothing, when fewer are left.
    void take(std::uint64_t count, std::size_t size = 1) {
        if (size != 0 && count > left_ / size) {
            throw DecodeLimitError("the data decodes to more than " + std::to_string(limit_ >> 20) +
                                   " MiB, the bound of one call");
        }
        left_ -= static_cast<std::size_t>(count) * size;
    }
    std::size_t limit() const { return limit_; }

private:
    std::size_t left_ = std::numeric_limits<std::size_t>::max();
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace orvex
