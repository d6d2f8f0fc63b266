#pragma once

// Checking UTF-8 32 bytes at a time with AVX2, for the short texts of a decoded record set,
// where a byte-by-byte check took most of the decoding. Internal to the platform library.
//
// The check is the table lookup of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021): three 16-entry tables, indexed by the high and low nibble of the
// previous byte and the high nibble of the current one, flag every invalid two-byte pattern; the
// bytes two and three places after a three- or four-byte lead must be continuations.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace orvex::utf8 {

// Whether the processor runs the AVX2 check.
inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

namespace detail {

#define ORVEX_AVX2 __attribute__((target("avx2"), always_inline)) inline

ORVEX_AVX2 __m256i table(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t a4,
                         std::uint8_t a5, std::uint8_t a6, std::uint8_t a7, std::uint8_t a8, std::uint8_t a9,
                         std::uint8_t a10, std::uint8_t a11, std::uint8_t a12, std::uint8_t a13, std::uint8_t a14,
                         std::uint8_t a15) {
    return _mm256_setr_epi8(static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2),
                            static_cast<char>(a3), static_cast<char>(a4), static_cast<char>(a5),
                            static_cast<char>(a6), static_cast<char>(a7), static_cast<char>(a8),
                            static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
                            static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14),
                            static_cast<char>(a15), static_cast<char>(a0), static_cast<char>(a1),
                            static_cast<char>(a2), static_cast<char>(a3), static_cast<char>(a4),
                            static_cast<char>(a5), static_cast<char>(a6), static_cast<char>(a7),
                            static_cast<char>(a8), static_cast<char>(a9), static_cast<char>(a10),
                            static_cast<char>(a11), static_cast<char>(a12), static_cast<char>(a13),
                            static_cast<char>(a14), static_cast<char>(a15));
}

// The bytes of `input` shifted up by n, the top n bytes of `previous` shifted in.
template <int n>
ORVEX_AVX2 __m256i before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

// The tables and masks of the check. Made once for many texts and kept in registers: made where
// they are used, they were built anew, byte by byte, for every short text.
struct Tables {
    __m256i byte1High, byte1Low, byte2High, nibble, thirdLead, fourthLead, high;
};

ORVEX_AVX2 Tables tables() {
    constexpr std::uint8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                           kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6,
                           kOverlong4 = 1 << 6, kTwoConts = 1 << 7;
    constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
    Tables t;
    t.byte1High = table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    t.byte1Low = table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                       kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000);
    t.byte2High = table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
                        kTooShort);
    t.nibble = _mm256_set1_epi8(0x0F);
    t.thirdLead = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    t.fourthLead = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    t.high = _mm256_set1_epi8(static_cast<char>(0x80));
    // Hidden from the compiler's constant folding, so that it keeps them rather than rebuilds them.
    asm("" : "+x"(t.byte1High), "+x"(t.byte1Low), "+x"(t.byte2High), "+x"(t.nibble), "+x"(t.thirdLead),
        "+x"(t.fourthLead), "+x"(t.high));
    return t;
}

// The error bits of one block, given the block before it.
ORVEX_AVX2 __m256i blockErrors(const Tables& t, __m256i input, __m256i previous) {
    const __m256i prev1 = before<1>(input, previous);
    const __m256i byte1High = _mm256_shuffle_epi8(t.byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), t.nibble));
    const __m256i byte1Low = _mm256_shuffle_epi8(t.byte1Low, _mm256_and_si256(prev1, t.nibble));
    const __m256i byte2High = _mm256_shuffle_epi8(t.byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), t.nibble));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    // Two and three bytes after a lead of three or four bytes there must be a continuation.
    const __m256i third = _mm256_subs_epu8(before<2>(input, previous), t.thirdLead);
    const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), t.fourthLead);
    const __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), t.high);
    return _mm256_xor_si256(must23, special);
}

}  // namespace detail

// The bytes not yet known to be UTF-8 among the texts given to add(): each text is checked on its
// own (a sequence never runs from one text into the next), and any fault leaves bits that valid()
// then reports. Made for the many short texts of a decoded record set, which get no verdict of
// their own; where the fault lies is for a byte-wise check to find.
// Called from code that is itself inlined into an AVX2 function (which then inlines these).
#define ORVEX_AVX2_CALLED __attribute__((target("avx2"))) inline
class Avx2Faults {
public:
    ORVEX_AVX2_CALLED Avx2Faults() : tables_(detail::tables()), faults_(_mm256_setzero_si256()) {}
    // Adds the `size` bytes at `text` and returns true; or returns false, adding nothing, when
    // fewer than 32 bytes lie between the text's end and `end`, where the readable bytes end: the
    // check reads whole blocks and clears what lies beyond the text, so a sequence cut off at the
    // end is seen as the fault it is.
    ORVEX_AVX2_CALLED bool add(const char* text, std::size_t size, const char* end) {
        // 32 bytes kept and 32 cleared: the 32 from kInside - n keep the first n bytes of a block.
        alignas(64) static constexpr std::uint8_t kWindow[64] = {
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        constexpr std::size_t kInside = 32;
        if (static_cast<std::size_t>(end - text) - size < kInside) return false;
        __m256i previous = _mm256_setzero_si256();
        // Whole blocks, then one block holding the rest of the text and at least one zero after it.
        std::size_t at = 0;
        for (; at + 32 <= size; at += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
            faults_ = _mm256_or_si256(faults_, detail::blockErrors(tables_, input, previous));
            previous = input;
        }
        const __m256i inside = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kWindow + kInside - (size - at)));
        const __m256i input = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at)), inside);
        if (at == 0 && _mm256_movemask_epi8(input) == 0) return true;  // a short text all ASCII
        faults_ = _mm256_or_si256(faults_, detail::blockErrors(tables_, input, previous));
        return true;
    }
    // Whether every text added so far is UTF-8.
    ORVEX_AVX2_CALLED bool valid() const { return _mm256_testz_si256(faults_, faults_); }

private:
    detail::Tables tables_;
    __m256i faults_;
};

#undef ORVEX_AVX2
#undef ORVEX_AVX2_CALLED

}  // namespace orvex::utf8
