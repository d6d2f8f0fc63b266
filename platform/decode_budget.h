#pragma once

#include <atomic>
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

// What the decodings under way in a process may build together: each budget that shares it
// takes its bytes here as well, and gives them back when it goes. Thread-safe.
class SharedDecodeBound {
public:
    explicit SharedDecodeBound(std::size_t bytes) : limit_(bytes) {}
    SharedDecodeBound(const SharedDecodeBound&) = delete;
    SharedDecodeBound& operator=(const SharedDecodeBound&) = delete;

    // Takes the bytes when they fit within the bound; false, taking nothing, otherwise.
    bool take(std::size_t bytes) {
        std::size_t used = used_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit_ - used) return false;
        } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }
    void give(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::size_t limit() const { return limit_; }
    std::size_t used() const { return used_.load(std::memory_order_relaxed); }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// How much memory the decoding of one message may build: every decoded value, record-set cell,
// field and text takes its share before it is allocated, so a small message that claims many
// small cells fails before anything large is built. A budget may share a process-wide bound; it
// holds its bytes there until it goes, so it should live as long as what it decoded. Not
// synchronised: one decoding uses a budget at a time. Not copyable.
class DecodeBudget {
public:
    DecodeBudget() = default;  // no bound
    explicit DecodeBudget(std::size_t bytes, SharedDecodeBound* shared = nullptr)
        : left_(bytes), limit_(bytes), shared_(shared) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;
    ~DecodeBudget() {
        if (shared_) shared_->give(limit_ - left_);
    }

    // Takes count * size bytes; throws DecodeLimitError, taking nothing, when fewer are left here
    // or in the shared bound.
    void take(std::uint64_t count, std::size_t size = 1) {
        if (size != 0 && count > left_ / size) {
            throw DecodeLimitError("the data decodes to more than " + std::to_string(limit_ >> 20) +
                                   " MiB, the bound of one call");
        }
        const std::size_t bytes = static_cast<std::size_t>(count) * size;
        if (shared_ && !shared_->take(bytes)) {
            throw DecodeLimitError("the calls under way already decode to nearly " +
                                   std::to_string(shared_->limit() >> 20) + " MiB, the bound of the process");
        }
        left_ -= bytes;
    }
    // Takes what a text or byte array of the size holds on the heap beside its value: nothing for a
    // text short enough to live inside the value, else the size rounded up to the allocator's
    // 16 bytes plus its own 16.
    void takeHeap(std::size_t size, bool text) {
        if (const std::size_t bytes = heapShare(size, text)) take(1, bytes);
    }
    // What takeHeap takes for a text or byte array of the size.
    static std::size_t heapShare(std::size_t size, bool text) {
        constexpr std::size_t kInlineText = 15;
        if (size == 0 || (text && size <= kInlineText)) return 0;
        return (size + (text ? 1 : 0) + 15) / 16 * 16 + 16;
    }
    std::size_t limit() const { return limit_; }

private:
    std::size_t left_ = std::numeric_limits<std::size_t>::max();
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
    SharedDecodeBound* shared_ = nullptr;
};

}  // namespace orvex
