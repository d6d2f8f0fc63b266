#include "client/controls/exact_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/formats.h"

namespace orvex::client {

namespace {

// The characters of a UTF-16 text, one code unit each: a surrogate is no character of a number.
struct Utf16Characters {
    QStringView text;
    qsizetype at = 0;
    bool next(char32_t& c) {
        if (at >= text.size()) return false;
        c = text[at++].unicode();
        return true;
    }
};

// The characters of a UTF-8 text; bytes that are no character read as U+FFFD, which is no
// character of a number either.
struct Utf8Characters {
    std::string_view text;
    std::size_t at = 0;
    // A character in its shortest form only: an overlong form (C0 B1 for "1"), a surrogate, a
    // lead without its continuation bytes or a stray continuation byte is no character, so it
    // can never stand for a digit or a sign.
    bool next(char32_t& c) {
        if (at >= text.size()) return false;
        const auto byte = [this](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
        const char32_t lead = byte(at);
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        c = 0xFFFD;
        if (length == 0 || at + length > text.size()) {
            at += 1;
            return true;
        }
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) {
                at += 1;
                return true;
            }
            value = (value << 6) | (byte(at + i) & 0x3F);
        }
        at += length;
        if (value >= kShortest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) c = value;
        return true;
    }
};

// A character as a number's text means it: an input method's full-width forms as ASCII, any blank
// (the ideographic space, the no-break space, a tab) as a blank, as the date reader has them.
char32_t numberCharacter(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
    if (c > 32 && c <= 0x10FFFF && QChar::isSpace(c)) return U' ';
    return c;
}

bool isBlank(char32_t c) { return c <= 32; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

[[noreturn]] void refuse(const char* why) { throw std::invalid_argument(why); }

// The digits of a number as they are read: the first kKept significant ones, and where the
// significant ones start and end, so that reading needs no text of its own however long the text.
class Digits {
public:
    // More than a 64-bit integer's nineteen digits and an amount's seventeen in cents.
    static constexpr int kKept = 20;

    void add(char32_t digit) {
        if (digit != U'0') {
            if (first_ < 0) first_ = count_;
            while (kept_ < kKept && kept_ < count_ - first_) significant_[kept_++] = '0';
            if (kept_ < kKept) significant_[kept_++] = static_cast<char>(digit);
            last_ = count_ + 1;
        }
        ++count_;
    }
    std::int64_t count() const { return count_; }
    bool zero() const { return first_ < 0; }
    // Where the last significant digit ends, counted in digits read.
    std::int64_t end() const { return last_; }
    // How many digits the significant ones span, from the first to the last.
    std::int64_t span() const { return zero() ? 0 : last_ - first_; }
    // The number the significant digits make with the decimal point `point` digits from the
    // start; nothing when a double does not hold it with all its digits.
    std::optional<double> real(std::int64_t point) const {
        if (span() > kExactDigits) return std::nullopt;
        char text[kKept + 24];
        char* at = std::copy(significant_, significant_ + kept_, text);
        *at++ = 'e';
        at = std::to_chars(at, text + sizeof text, point - last_).ptr;
        double value = 0;
        const auto read = std::from_chars(text, at, value);
        if (read.ec != std::errc() || !std::isfinite(value) || value < std::numeric_limits<double>::min()) return std::nullopt;
        return value;
    }
    // The whole number the digits make with the point `point` digits from the start, when it has
    // no fraction and is at most `most`; nothing when it is larger.
    std::optional<std::uint64_t> whole(std::int64_t point, std::uint64_t most) const {
        if (zero()) return 0;
        // The whole number's digits from the first significant one; twenty would pass 2^64.
        const std::int64_t digits = point - first_;
        if (digits > 19) return std::nullopt;
        unsigned __int128 value = 0;
        for (std::int64_t i = 0; i < digits; ++i)
            value = value * 10 + (i < kept_ ? static_cast<unsigned>(significant_[i] - '0') : 0u);
        if (value > most) return std::nullopt;
        return static_cast<std::uint64_t>(value);
    }

private:
    char significant_[kKept] = {};
    int kept_ = 0;
    std::int64_t count_ = 0, first_ = -1, last_ = 0;
};

// Thousand separators as they stand in the whole digits: a first group of one to three digits
// without a leading zero, then groups of exactly three.
class Grouping {
public:
    void digit(char32_t d) {
        if (digits_ == 0 && groups_ == 0) leadingZero_ = d == U'0';
        ++digits_;
    }
    void separator() {
        if (digits_ == 0 || (groups_ == 0 ? digits_ > 3 || leadingZero_ : digits_ != 3)) refuse(kStraySeparatorText);
        ++groups_;
        digits_ = 0;
    }
    void end() const {
        if (groups_ > 0 && digits_ != 3) refuse(kStraySeparatorText);
    }

private:
    int digits_ = 0, groups_ = 0;
    bool leadingZero_ = false;
};

// A number's text read a character at a time: an optional sign, the whole digits (perhaps
// grouped), the decimals and an exponent, with blanks around them.
class NumberText {
public:
    // `invalid` is why a text that is no number is refused.
    explicit NumberText(const char* invalid)
        : invalid_(invalid),
          point_(static_cast<char32_t>(formats::decimalSeparator())),
          separator_(static_cast<char32_t>(formats::thousandSeparator())) {}

    void take(char32_t c) {
        switch (part_) {
            case Part::Before:
                if (isBlank(c)) return;
                part_ = Part::Whole;
                if (c == U'+' || c == U'-') {
                    negative_ = c == U'-';
                    return;
                }
                return whole(c);
            case Part::Whole: return whole(c);
            case Part::Decimals:
                if (isDigit(c)) return digits_.add(c);
                return afterDigits(c);
            case Part::ExponentSign:
                part_ = Part::Exponent;
                if (c == U'+' || c == U'-') {
                    negativeExponent_ = c == U'-';
                    return;
                }
                return exponent(c);
            case Part::Exponent: return exponent(c);
            case Part::After:
                if (!isBlank(c)) noNumber(c);
                return;
        }
    }

    // The number read, with at most `decimals` decimals (any count below 0), as a double when it
    // keeps every digit; nothing when there were only blanks.
    std::optional<double> real(int decimals) const {
        if (!read()) return std::nullopt;
        if (digits_.zero()) return 0.0;  // every zero, whatever its sign and exponent
        if (decimals >= 0 && digits_.end() - pointAt() > decimals) refuse(kInvalidNumberText);
        // A number beyond a double, or too small to keep its digits (a subnormal), is not kept exactly.
        const std::optional<double> value = digits_.real(pointAt());
        if (!value) refuse(kInvalidNumberText);
        return negative_ ? -*value : *value;
    }

    // The whole number read, every digit of it, with `decimals` decimals written into it (an
    // amount's cents: 2); refused with `fraction` when it has more, with `range` beyond `most`
    // (`mostNegative` for a negative number).
    std::optional<std::int64_t> scaled(int decimals, std::uint64_t most, std::uint64_t mostNegative, const char* fraction,
                                       const char* range) const {
        if (!read()) return std::nullopt;
        if (digits_.zero()) return 0;  // every zero, whatever its sign and exponent
        if (digits_.end() - pointAt() > decimals) refuse(fraction);
        const std::optional<std::uint64_t> magnitude = digits_.whole(pointAt() + decimals, negative_ ? mostNegative : most);
        if (!magnitude) refuse(range);
        // -2^63 written as its two's complement, the rest as they are.
        return negative_ ? static_cast<std::int64_t>(0 - *magnitude) : static_cast<std::int64_t>(*magnitude);
    }

private:
    // Whether a number was written (false for blanks only); refused when the text ended before
    // it was whole.
    bool read() const {
        if (part_ == Part::Before) return false;
        if (part_ == Part::Whole) grouping_.end();
        if (digits_.count() == 0 || part_ == Part::ExponentSign || (part_ == Part::Exponent && exponentDigits_ == 0))
            refuse(invalid_);
        return true;
    }
    // Where the decimal point stands in the digits once the exponent is written out.
    std::int64_t pointAt() const { return wholeDigits_ + (negativeExponent_ ? -exponent_ : exponent_); }

    enum class Part { Before, Whole, Decimals, ExponentSign, Exponent, After };

    void whole(char32_t c) {
        if (isDigit(c)) {
            grouping_.digit(c);
            digits_.add(c);
            ++wholeDigits_;
        } else if (c == separator_) {
            grouping_.separator();
        } else {
            grouping_.end();
            if (c == point_) part_ = Part::Decimals;
            else afterDigits(c);
        }
    }
    void afterDigits(char32_t c) {
        if (c == U'e' || c == U'E') part_ = Part::ExponentSign;
        else if (isBlank(c)) part_ = Part::After;
        else noNumber(c);
    }
    void exponent(char32_t c) {
        if (isDigit(c) && exponentDigits_ < 6) {
            exponent_ = exponent_ * 10 + static_cast<int>(c - U'0');
            ++exponentDigits_;
        } else if (isBlank(c) && exponentDigits_ > 0) {
            part_ = Part::After;
        } else {
            noNumber(c);
        }
    }
    [[noreturn]] void noNumber(char32_t c) const { refuse(c == separator_ ? kStraySeparatorText : invalid_); }

    const char* const invalid_;
    const char32_t point_, separator_;
    Part part_ = Part::Before;
    Digits digits_;
    Grouping grouping_;
    std::int64_t wholeDigits_ = 0;
    int exponent_ = 0, exponentDigits_ = 0;
    bool negative_ = false, negativeExponent_ = false;
};

// The largest magnitudes: a 64-bit integer's, and an amount's in cents (a currency field's
// ten-thousandths hold 922337203685477.5807, of which the whole cents are kept).
constexpr std::uint64_t kIntegerMost = 9223372036854775807u;
constexpr std::uint64_t kCentsMost = 92233720368547758u;

template <class Characters>
NumberText readText(Characters characters, const char* invalid) {
    NumberText number(invalid);
    for (char32_t c; characters.next(c);) number.take(numberCharacter(c));
    return number;
}

}  // namespace

std::optional<double> ReadExactNumber(const QString& text, int decimals) {
    return readText(Utf16Characters{text}, kInvalidNumberText).real(decimals);
}

std::optional<double> ReadExactNumber(std::string_view utf8, int decimals) {
    return readText(Utf8Characters{utf8}, kInvalidNumberText).real(decimals);
}

std::optional<std::int64_t> ReadExactInteger(const QString& text) {
    return readText(Utf16Characters{text}, kInvalidIntegerText).scaled(0, kIntegerMost, kIntegerMost + 1, kIntegerFractionText, kIntegerRangeText);
}

std::optional<std::int64_t> ReadExactInteger(std::string_view utf8) {
    return readText(Utf8Characters{utf8}, kInvalidIntegerText).scaled(0, kIntegerMost, kIntegerMost + 1, kIntegerFractionText, kIntegerRangeText);
}

std::optional<std::int64_t> ReadExactCents(const QString& text) {
    return readText(Utf16Characters{text}, kInvalidAmountText).scaled(2, kCentsMost, kCentsMost, kAmountCentsText, kAmountRangeText);
}

std::optional<std::int64_t> ReadExactCents(std::string_view utf8) {
    return readText(Utf8Characters{utf8}, kInvalidAmountText).scaled(2, kCentsMost, kCentsMost, kAmountCentsText, kAmountRangeText);
}

std::optional<std::int64_t> ReadExactAmount(const QString& text) {
    return readText(Utf16Characters{text}, kInvalidAmountText).scaled(4, kIntegerMost, kIntegerMost + 1, kAmountPlacesText, kAmountFullRangeText);
}

std::optional<std::int64_t> ReadExactAmount(std::string_view utf8) {
    return readText(Utf8Characters{utf8}, kInvalidAmountText).scaled(4, kIntegerMost, kIntegerMost + 1, kAmountPlacesText, kAmountFullRangeText);
}

}  // namespace orvex::client
