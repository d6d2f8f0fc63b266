#pragma once

#include <QString>

// The number a calculator works on: a decimal held exactly as digits and a count of decimals, so
// that an amount of any digits a currency value holds, or a whole number of 64 bits, goes through
// the calculator as it is. Every operation is exact or refused: a result that would have to be
// rounded (a division that does not end, more decimals than the calculator keeps) or that lies
// past its range throws std::invalid_argument with the reason in the words the user reads. Pure
// value type; any thread.
class CalcNumber {
public:
    // The most decimals and the most digits a calculator number holds.
    static constexpr int kMaxDecimals = 18;
    static constexpr int kMaxDigits = 36;

    CalcNumber() = default;
    // Reads "[-]digits[.digits]" ("." as separator, no grouping, no exponent); throws as above.
    static CalcNumber fromText(const QString& text);
    // The exact decimal text, "." as separator, no grouping, the fraction's last zeros dropped.
    QString text() const;
    bool isZero() const { return digits_ == 0; }

    CalcNumber plus(const CalcNumber& other) const;
    CalcNumber minus(const CalcNumber& other) const;
    CalcNumber times(const CalcNumber& other) const;
    CalcNumber dividedBy(const CalcNumber& other) const;

private:
    CalcNumber(__int128 digits, int decimals);
    // Drops the fraction's last zeros and checks the range.
    static CalcNumber normalised(__int128 digits, int decimals);
    // The digits scaled to `decimals` decimals (not fewer than the number has).
    __int128 scaledTo(int decimals) const;

    __int128 digits_ = 0;
    int decimals_ = 0;
};

// Why the calculator refuses a result.
inline constexpr const char* kCalcRangeText = "计算结果超出计算器的范围";
inline constexpr const char* kCalcInexactText = "计算结果不能精确表示(除不尽或小数位数过多), 未取用";
inline constexpr const char* kCalcDivideByZeroText = "除数不能为零";
