/*
 * Implements exact decimal arithmetic on a number held as an __int128 of digits scaled down by ten
 * to the power of its decimals. fromText and each operation build a raw digits-and-decimals pair
 * and pass it through normalised. normalised strips trailing fractional zeros, then throws
 * std::invalid_argument with one of the user-facing reason texts when more than 18 decimals remain
 * or the magnitude reaches 10^36. text turns the stored pair back into decimal text.
 */
#include "client/controls/calc_number.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Returns 1 for n of zero or less; constexpr so that kLimit below is a compile-time constant.
constexpr __int128 pow10(int n) {
    __int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// 10^36: a magnitude must stay below it, so a number holds at most 36 digits.
constexpr __int128 kLimit = pow10(CalcNumber::kMaxDigits);

__int128 magnitude(__int128 v) { return v < 0 ? -v : v; }

[[noreturn]] void refuse(const char* reason) { throw std::invalid_argument(reason); }

}  // namespace

CalcNumber::CalcNumber(__int128 digits, int decimals) : digits_(digits), decimals_(decimals) {}

// Strips zeros before checking the decimals, so a long run of trailing zeros is accepted. Example:
// (1500, 3) becomes (15, 1), which is 1.5.
CalcNumber CalcNumber::normalised(__int128 digits, int decimals) {
    while (decimals > 0 && digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }
    if (decimals > kMaxDecimals) refuse(kCalcInexactText);
    if (magnitude(digits) >= kLimit) refuse(kCalcRangeText);
    return CalcNumber(digits, decimals);
}

// Example "-0.50": the sign is taken; the leading '0' is not counted; '5' and '0' give digits 50,
// decimals 2. normalised then yields (-5, 1). Empty text or a lone "-" reads as zero.
CalcNumber CalcNumber::fromText(const QString& text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == QLatin1Char('-');
    if (negative) ++i;
    __int128 digits = 0;
    int decimals = 0, count = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        // A second '.' reaches this check and is refused as inexact.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) refuse(kCalcInexactText);
        // Leading zeros are no digits of the number.
        if (digits != 0 || c != QLatin1Char('0')) ++count;
        // Counting before the multiply keeps digits below 10^36, so the next line cannot overflow.
        if (count > kMaxDigits) refuse(kCalcRangeText);
        digits = digits * 10 + (c.unicode() - '0');
        if (point) ++decimals;
    }
    return normalised(negative ? -digits : digits, decimals);
}

// Writes digits from the lowest up and reverses at the end. Example: (5, 2) writes '5', then '0',
// then '.' and '0', giving "0.05". Zero writes just "0".
QString CalcNumber::text() const {
    const bool negative = digits_ < 0;
    unsigned __int128 rest = static_cast<unsigned __int128>(magnitude(digits_));
    QString reversed;
    // Keeps going past the last nonzero digit until the integer position is written, so a fraction
    // always has a leading "0".
    for (int written = 0; rest != 0 || written <= decimals_; ++written) {
        if (written == decimals_ && decimals_ > 0) reversed += QLatin1Char('.');
        reversed += QChar(u'0' + static_cast<char16_t>(rest % 10));
        rest /= 10;
    }
    if (negative) reversed += QLatin1Char('-');
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// Callers pass at least decimals_, so the power is never negative. Example: 1.5 scaled to 2
// decimals gives 150.
__int128 CalcNumber::scaledTo(int decimals) const { return digits_ * pow10(decimals - decimals_); }

// Example: 1.5 + 0.25 gives 150 + 25 = 175 at 2 decimals, which is 1.75.
CalcNumber CalcNumber::plus(const CalcNumber& other) const {
    const int decimals = std::max(decimals_, other.decimals_);
    // Both below 10^36 once scaled to at most 18 decimals: the sum fits in 128 bits.
    return normalised(scaledTo(decimals) + other.scaledTo(decimals), decimals);
}

CalcNumber CalcNumber::minus(const CalcNumber& other) const { return plus(CalcNumber(-other.digits_, other.decimals_)); }

// Decimals add. Example: 1.5 × 0.2 gives 15 × 2 = 30 at 2 decimals, which normalises to 0.3.
CalcNumber CalcNumber::times(const CalcNumber& other) const {
    __int128 product = 0;
    if (__builtin_mul_overflow(digits_, other.digits_, &product)) refuse(kCalcRangeText);
    return normalised(product, decimals_ + other.decimals_);
}

// Example 1 / 8: the dividend grows 10, 100, 1000 until 8 divides it, at 3 decimals; the quotient
// is 125, which is 0.125. 1 / 3 is refused once 18 decimals are reached.
CalcNumber CalcNumber::dividedBy(const CalcNumber& other) const {
    if (other.digits_ == 0) refuse(kCalcDivideByZeroText);
    // The quotient of the digits, with decimals added one at a time until it ends: a quotient
    // that has not ended within the calculator's decimals is refused, never cut.
    __int128 dividend = digits_;
    // Can go negative. Example: 6 / 0.02 starts at -2 decimals.
    int decimals = decimals_ - other.decimals_;
    while (dividend % other.digits_ != 0) {
        if (decimals >= kMaxDecimals || __builtin_mul_overflow(dividend, static_cast<__int128>(10), &dividend))
            refuse(kCalcInexactText);
        ++decimals;
    }
    __int128 quotient = dividend / other.digits_;
    // Turns negative decimals back into trailing zeros. Example: 3 at -2 decimals becomes 300.
    for (; decimals < 0; ++decimals)
        if (__builtin_mul_overflow(quotient, static_cast<__int128>(10), &quotient)) refuse(kCalcRangeText);
    return normalised(quotient, decimals);
}
