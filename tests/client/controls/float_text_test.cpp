// Cleaning, reading, limiting and grouping the texts of the numeric entries, case by case.
#include <stdexcept>

#include <gtest/gtest.h>

#include "client/controls/float_text.h"
#include "tests/client/controls/controls_fixture.h"

namespace cl = orvex::client;

// Each case is read twice, once through the QString overload and once through the UTF-8 overload,
// and the outcome becomes one string so a single comparison covers numbers, "none" and both kinds
// of refusal.
TEST(FloatText, ReadingExactlyKeepsANumberOrRefusesIt) {
    struct Case {
        const char* behaviour;
        QString text;
        int decimals;          // -1: any count
        // Besides the three kinds named here, "comma" also appears; it stands for the refusal
        // whose message equals kStraySeparatorText.
        const char* expected;  // "none", "error" or the number
    };
    // The cases show how decimals are counted on the written-out value. "2.500" with 2 passes
    // because trailing zeros do not count. "1.5e-2" is 0.015, which needs three decimals, so it is
    // refused with 2. Leading and trailing zeros are not significant digits, so
    // "000123456789012345000" keeps fifteen and reads as 1.23456789012345e17. A comma is accepted
    // only between groups of three digits in the integer part; every other comma gets the
    // separator refusal.
    const Case cases[] = {
        {"an empty text is no number", " ", 2, "none"},
        {"two decimals of two", "1.25", 2, "1.25"},
        {"a third decimal", "1.234", 2, "error"},
        {"trailing zeros are no decimals", "2.500", 2, "2.5"},
        {"a whole number written with a zero decimal", "8.0", 0, "8"},
        {"a half in a whole number", "2.5", 0, "error"},
        {"an exponent that writes out three decimals", "1.5e-2", 2, "error"},
        {"an exponent that writes out a whole number", "1.5e2", 0, "150"},
        {"a thousandth as an exponent", "1e-3", 2, "error"},
        {"too small for a double's digits, whatever the decimals", "1e-320", -1, "error"},
        {"beyond a double", "1e309", -1, "error"},
        {"fifteen significant digits", "123456789012345", -1, "123456789012345"},
        {"seventeen significant digits", "12345678901234567", -1, "error"},
        {"twenty nines", "99999999999999999999", -1, "error"},
        {"zeros around fifteen digits count for nothing", "000123456789012345000", -1, "1.23456789012345e+17"},
        {"a lone minus is no number", "-", -1, "error"},
        {"a point alone is no number", ".", -1, "error"},
        {"thousands grouped", "1,234.5", 2, "1234.5"},
        {"full-width digits", QStringLiteral("１２３"), 0, "123"},
        {"zero with a sign and an exponent", "-0e5", 0, "0"},
        {"blanks and an ideographic space are no number", QStringLiteral(" \u3000\t"), 0, "none"},
        {"no-break spaces are blanks as the ideographic space is", QStringLiteral("\u00A012\u3000"), 0, "12"},
        {"a no-break space inside a number ends it", QStringLiteral("1\u00A0234"), 0, "error"},
        {"a full-width comma alone", QStringLiteral("，"), 0, "comma"},
        {"a comma alone", ",", 0, "comma"},
        {"two commas", ",,", -1, "comma"},
        {"a comma between blanks", " , ", 2, "comma"},
        {"a sign and a comma", "-,", 2, "comma"},
        {"a comma before one digit", "1,5", 2, "comma"},
        {"a comma before two digits", "12,34", -1, "comma"},
        {"commas between single digits", "1,2,3", 0, "comma"},
        {"a comma after four digits", "1234,567", 0, "comma"},
        {"a comma after a leading zero", "0,123", 0, "comma"},
        {"two commas in a row", "1,,234", 0, "comma"},
        {"a comma before the point that closes no group", "1,23.5", 2, "comma"},
        {"a comma in the decimals", "1.234,5", -1, "comma"},
        {"a comma in the exponent", "1e1,0", -1, "comma"},
        {"a comma at the end", "1,234,", 0, "comma"},
        {"millions grouped", "-1,234,567.25", 2, "-1234567.25"},
        {"full-width thousands", QStringLiteral("１，２３４"), 0, "1234"},
        {"a blank inside", "1 234", 0, "error"},
        {"an exponent without digits", "1e", -1, "error"},
        {"an exponent of seven digits", "1e0000001", -1, "error"},
    };
    // The same expected outcome holds for both encodings of the text.
    for (const auto& c : cases) {
        // The text as an entry or a grid cell gives it and as a file's UTF-8 bytes.
        for (const bool utf8 : {false, true}) {
            // This stays empty until the try block or the handler fills it.
            std::string got;
            try {
                // The bytes live in a named string, so the string_view passed on the next line
                // points at memory that outlives the call.
                const std::string bytes = c.text.toStdString();
                // The string_view overload reads UTF-8 bytes, as a file supplies them. The QString
                // overload reads the UTF-16 text of an entry or a cell.
                const auto value = utf8 ? cl::ReadExactNumber(std::string_view(bytes), c.decimals) : cl::ReadExactNumber(c.text, c.decimals);
                // Fifteen significant digits with 'g' prints 1.25 as "1.25" and 150 as "150".
                // 1.23456789012345e17 gets the exponent form because its exponent, 17, is not
                // below the precision of 15.
                got = value ? QString::number(*value, 'g', 15).toStdString() : "none";
            } catch (const std::invalid_argument& error) {
                // The stray-separator refusal is recognised only by its message matching
                // kStraySeparatorText; any other invalid_argument counts as "error".
                got = std::string(error.what()) == cl::kStraySeparatorText ? "comma" : "error";
                if (got == "error") {
                    // Every refusal other than the separator one must carry this one fixed
                    // message.
                    EXPECT_STREQ(error.what(), "输入的浮点数无效");
                }
            }
            // The failure message names the behaviour and which overload was used.
            EXPECT_EQ(got, c.expected) << c.behaviour << (utf8 ? " (UTF-8)" : "");
        }
    }
}

// No value here passes through a double. "9007199254740993" is 2^53 + 1, which a double cannot
// hold, and the test still expects every digit back. Cents are the amount times 100, kept in a
// 64-bit integer.
TEST(FloatText, AnIntegerAndAnAmountAreReadWithEveryDigit) {
    struct Case {
        const char* behaviour;
        QString text;
        bool amount;           // read as cents, else as an integer
        const char* expected;  // the integer or the cents, "none", or the refusal
    };
    // The exact range message is compared, so these texts must match what the readers throw,
    // character for character.
    const char* const integerRange = "超出整数的范围(-9223372036854775808 至 9223372036854775807)";
    // These bounds are the amount reader's ten-thousandth bounds, ±922337203685477.5807/5808, cut
    // to two decimals. Times 100 they give ±92233720368547758 cents.
    const char* const amountRange = "超出金额的范围(-922337203685477.58 至 922337203685477.58)";
    // Some cases show the reading rules. "12.000" is accepted as an integer because only nonzero
    // decimals are a fraction. "1.5e18" is written out to 1500000000000000000. A fraction is
    // refused as a fraction even when the digits also lie out of range. "1e-2" as an amount is one
    // cent. "1.050" passes because its third decimal is zero.
    const Case cases[] = {
        {"sixteen digits", "9007199254740993", false, "9007199254740993"},
        {"eighteen digits", "123456789012345678", false, "123456789012345678"},
        {"nineteen digits", "1234567890123456789", false, "1234567890123456789"},
        {"the largest 64-bit integer", "9223372036854775807", false, "9223372036854775807"},
        {"the smallest", "-9223372036854775808", false, "-9223372036854775808"},
        {"one past the largest", "9223372036854775808", false, integerRange},
        {"one past the smallest", "-9223372036854775809", false, integerRange},
        {"twenty digits", "10000000000000000000", false, integerRange},
        {"grouped", "9,223,372,036,854,775,807", false, "9223372036854775807"},
        {"an exponent written out", "1.5e18", false, "1500000000000000000"},
        {"zeros after the point", "12.000", false, "12"},
        {"zero with a sign and an exponent", "-0e-5", false, "0"},
        {"a fraction", "12.5", false, "整数列不能有小数"},
        {"a fraction past the range", "1.23456789012345678901", false, "整数列不能有小数"},
        {"full-width digits", QStringLiteral("１２３"), false, "123"},
        {"no number", "12a", false, "无效的整数"},
        {"a lone sign", "-", false, "无效的整数"},
        {"separators only", ",", false, "逗号只能用作千位分隔符, 每三位数字一个, 如 1,234,567.89"},
        {"blanks", QStringLiteral(" \u00A0"), false, "none"},
        {"a cent above 2^46", "100000000000000.01", true, "10000000000000001"},
        {"the largest amount", "922337203685477.58", true, "92233720368547758"},
        {"the smallest amount", "-922337203685477.58", true, "-92233720368547758"},
        {"a cent past it", "922337203685477.59", true, amountRange},
        {"a cent past the smallest", "-922337203685477.59", true, amountRange},
        {"a third decimal", "1.005", true, "金额只能精确到分(两位小数)"},
        {"a third decimal of zero", "1.050", true, "105"},
        {"cents as an exponent", "1e-2", true, "1"},
        {"no amount", "1..2", true, "无效的金额"},
    };
    // The integer and cent readers are checked both through QString and through UTF-8 bytes.
    for (const auto& c : cases) {
        for (const bool utf8 : {false, true}) {
            std::string got;
            // Unlike the first test, the bytes are declared outside the try, but they still
            // outlive the string_view made from them.
            const std::string bytes = c.text.toStdString();
            try {
                // The amount flag picks the cent reader or the integer reader, and the utf8 flag
                // picks the overload.
                const auto value = c.amount ? (utf8 ? cl::ReadExactCents(std::string_view(bytes)) : cl::ReadExactCents(c.text))
                                            : (utf8 ? cl::ReadExactInteger(std::string_view(bytes)) : cl::ReadExactInteger(c.text));
                // A present value is printed in full with std::to_string, so no digit is lost in
                // the comparison.
                got = value ? std::to_string(*value) : "none";
            } catch (const std::invalid_argument& error) {
                // The exception text itself is the result, so a case names the exact refusal
                // message it expects.
                got = error.what();
            }
            EXPECT_EQ(got, c.expected) << c.behaviour << (utf8 ? " (UTF-8)" : "");
        }
    }
}

// An amount as a currency field keeps it: every digit to the ten-thousandth, never through a
// double, the field's whole range; a fifth decimal or a digit past the range is refused.
TEST(FloatText, TheAmountReaderKeepsTenThousandths) {
    // ReadExactAmount returns ten-thousandths. "1,234.5678" gives 12345678, "1.5e-3" (0.0015)
    // gives 15, and "100000000000000.01" gives 1000000000000000100, far past the 2^53 a double
    // holds exactly.
    const struct {
        const char* behaviour;
        QString text;
        std::string expected;  // the ten-thousandths, "none", or the refusal
    } cases[] = {
        {"a ten-thousandth", "0.0001", "1"},
        {"with thousands and four decimals", "1,234.5678", "12345678"},
        {"a cent past 2^53 ten-thousandths", "100000000000000.01", "1000000000000000100"},
        {"the largest", "922337203685477.5807", "9223372036854775807"},
        {"the smallest", "-922337203685477.5808", "-9223372036854775808"},
        {"an exponent writing out four decimals", "1.5e-3", "15"},
        {"blanks", "  ", "none"},
        {"a fifth decimal", "0.00001", "金额最多有四位小数(精确到0.0001)"},
        {"one past the largest", "922337203685477.5808", "超出金额的范围(-922337203685477.5808 至 922337203685477.5807)"},
        {"no number", "一百", "无效的金额"},
        {"a stray comma", "1,5", "逗号只能用作千位分隔符, 每三位数字一个, 如 1,234,567.89"},
    };
    // Each case is read as a QString and as UTF-8 bytes.
    for (const auto& c : cases) {
        for (const bool utf8 : {false, true}) {
            // SCOPED_TRACE attaches the behaviour and encoding to every failure in this iteration,
            // since the comparison below streams nothing.
            SCOPED_TRACE(std::string(c.behaviour) + (utf8 ? " (UTF-8)" : ""));
            const std::string bytes = c.text.toStdString();
            std::string got;
            try {
                // The string_view refers to the bytes declared above, which stay alive for the
                // call.
                const auto value = utf8 ? cl::ReadExactAmount(std::string_view(bytes)) : cl::ReadExactAmount(c.text);
                got = value ? std::to_string(*value) : "none";
            } catch (const std::invalid_argument& error) {
                got = error.what();
            }
            // The expected text is a number in ten-thousandths, "none" for blanks, or the exact
            // refusal message.
            EXPECT_EQ(got, c.expected);
        }
    }
}

// A file's UTF-8 bytes are read as characters in their shortest form only: the overlong forms of
// digits (C0 B1 for "1"), a surrogate or a stray continuation byte are no digits, so they are refused
// as the integer, amount and number readers refuse any other letter.
TEST(FloatText, TheUtf8ReadersTakeNoOverlongDigits) {
    // Only the UTF-8 overloads are used here, because the bytes are deliberately malformed and
    // could not come from a QString.
    const struct {
        const char* behaviour;
        std::string bytes;
        // The full-width case shows the cent reader scaling by 100: "１２" gives 12 as an integer
        // and 1200 as cents.
        const char* integer;  // what each reader gives
        const char* cents;
    } cases[] = {
        {"digits in two bytes each", "\xC0\xB1\xC0\xB2", "无效的整数", "无效的金额"},
        {"a digit in three bytes", "\xE0\x80\xB1", "无效的整数", "无效的金额"},
        {"a digit in four bytes", "\xF0\x80\x80\xB1", "无效的整数", "无效的金额"},
        {"a sign in two bytes", "\xC0\xAD" "5", "无效的整数", "无效的金额"},
        {"a stray continuation byte", "1\x80", "无效的整数", "无效的金额"},
        {"a lead without its continuation", "\xE0" "12", "无效的整数", "无效的金额"},
        {"a surrogate", "\xED\xA0\x80" "1", "无效的整数", "无效的金额"},
        {"full-width digits, in their own form", "\xEF\xBC\x91\xEF\xBC\x92", "12", "1200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The lambda turns a value, "none" or a refusal message into one string, so both readers
        // can be compared with the same code.
        auto read = [&](bool cents) -> std::string {
            try {
                const auto value = cents ? cl::ReadExactCents(std::string_view(c.bytes)) : cl::ReadExactInteger(std::string_view(c.bytes));
                return value ? std::to_string(*value) : "none";
            } catch (const std::invalid_argument& error) {
                return error.what();
            }
        };
        EXPECT_EQ(read(false), c.integer);
        EXPECT_EQ(read(true), c.cents);
        // This runs only when the integer reader refused, that is, when the expected text does not
        // begin with a digit. The full-width case begins with '1' and is skipped.
        if (c.integer[0] < '0' || c.integer[0] > '9') {
            EXPECT_THROW(cl::ReadExactNumber(std::string_view(c.bytes), -1), std::invalid_argument) << "the number reader too";
        }
    }
}

// ReadNumberText is more lenient than ReadExactNumber. A lone "-" or "+" reads as 0, where the
// exact reader refuses "-". An empty or all-blank text gives no value. Any malformed text throws
// the same fixed message.
TEST(FloatText, Reading) {
    struct Case {
        QString text;
        const char* expected;  // "none", "error" or the number
    };
    const Case cases[] = {
        {"", "none"},          {"   ", "none"},         {"-", "0"},         {"+", "0"},
        {" 12.5 ", "12.5"},    {"1,234,567", "1234567"}, {"-3.25", "-3.25"}, {"+7", "7"},
        {"1E3", "1000"},       {"1e-2", "0.01"},        {"abc", "error"},   {"1.2.3", "error"},
        {"1e", "error"},       {"--1", "error"},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            const auto value = cl::ReadNumberText(c.text);
            // The number is printed with the same 15-digit 'g' format as in the first test.
            got = value ? QString::number(*value, 'g', 15).toStdString() : "none";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "输入的浮点数无效");
            got = "error";
        }
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
    }
}

// The cases give the limit rules. When both limits are 0, or both are equal, nothing is applied. A
// max of 0 under a positive min leaves only the minimum. A min of 0 under a max of 10 is still a
// lower limit, so -4 becomes 0. Inverted limits that are both nonzero change nothing.
TEST(FloatText, Limits) {
    struct Case {
        const char* behaviour;
        double min, max, value, expected;
    };
    const Case cases[] = {
        {"both 0: no limits", 0, 0, -5, -5},
        {"equal limits change nothing", 3, 3, 10, 10},
        {"below the minimum rises to it", 1, 9999, 0, 1},
        {"above the maximum falls to it", 1, 9999, 12345, 9999},
        {"within the limits stays", 1, 9999, 50, 50},
        {"max 0 under min 5: only the minimum applies", 5, 0, 2, 5},
        {"max 0 under min 5: no upper limit", 5, 0, 1e6, 1e6},
        {"min 0 and max 10: the maximum applies", 0, 10, 11, 10},
        {"min 0 and max 10: so does the minimum", 0, 10, -4, 0},
        {"inverted and neither 0: unchanged", 8, 2, 100, 100},
    };
    // The braces build the limits argument in (min, max) order.
    for (const auto& c : cases) EXPECT_EQ(cl::ApplyLimits(c.value, {c.min, c.max}), c.expected) << c.behaviour;
}

// Commas are inserted only when the format begins with ",", and only into the integer part. A
// misplaced comma is regrouped, as in "1,234567" to "1,234,567". Decimals and exponent digits stay
// ungrouped. A lone sign or an empty text is returned as it is.
TEST(FloatText, GroupingWhileTyping) {
    struct Case {
        QString text, format, expected;
    };
    const Case cases[] = {
        {"1234567", ",#.00", "1,234,567"},
        {"1,234567", ",#.00", "1,234,567"},
        {"-1234.5", ",#.00", "-1,234.5"},
        {"123", ",#.00", "123"},
        {"1234", "#.00", "1234"},
        {"12345E3", ",#.00", "12,345E3"},
        {"-", ",#.00", "-"},
        {"", ",#.00", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cl::GroupNumberText(c.text, c.format), c.expected) << c.text.toStdString();
}

// An empty display format yields the default ",#.00". Otherwise the edit format keeps only the
// digit picture of the first section. A literal suffix, a quoted text and the exponent part are
// all dropped, and the comma inside the quotes does not turn on grouping.
TEST(FloatText, EditFormatFromTheDisplayFormat) {
    EXPECT_EQ(cl::EditFormatOf("", 2), ",#.00");
    EXPECT_EQ(cl::EditFormatOf("#,##0.00元", 2), "#,##0.00");
    EXPECT_EQ(cl::EditFormatOf("0.00;(0.00)", 2), "0.00");
    EXPECT_EQ(cl::EditFormatOf("\"合计,\"0.0", 2), "0.0");
    EXPECT_EQ(cl::EditFormatOf("0.00E+00", 2), "0.00");
}

// Acceptance is checked with two decimals allowed. A lone "-" is accepted even under a minimum of
// 1, while "-5" under that minimum is refused. A trailing "e" with no exponent digits is refused.
TEST(FloatText, AcceptedTexts) {
    struct Case {
        const char* behaviour;
        QString text;
        double min, max;
        bool accepted;
    };
    const Case cases[] = {
        {"digits", "123", 0, 0, true},
        {"a lone minus reads as 0", "-", 1, 9999, true},
        {"a negative number under a non-negative minimum", "-5", 1, 9999, false},
        {"a negative number without limits", "-5", 0, 0, true},
        {"two decimals", "1.25", 0, 0, true},
        {"a third decimal", "1.255", 0, 0, false},
        {"a letter", "12a", 0, 0, false},
        {"an exponent being typed is no number yet", "1e", 0, 0, false},
        {"an exponent with digits", "1e5", 0, 0, true},
        {"empty", "", 0, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cl::AcceptsNumberText(c.text, 2, {c.min, c.max}), c.accepted) << c.behaviour;
}

// Sections split by ';' choose the picture. The second is used for negatives and prints no minus
// of its own, giving "(2.00)". The third is used for zero. Quoted text and a currency sign are
// copied as they stand, and "#" decimals drop trailing zeros.
TEST(FloatText, FormattingWithADisplayFormat) {
    struct Case {
        double value;
        QString format, expected;
    };
    const Case cases[] = {
        {1234.5, "#,##0.00元", "1,234.50元"},
        {1234.5, "￥#,##0.00", "￥1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-2, "0.00;(0.00)", "(2.00)"},
        {0, "0.00;(0.00);\"无\"", "无"},
        {3, "\"合计:\"0", "合计:3"},
        {2.5, "0.##", "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cl::FormatFloatPicture(c.value, c.format), c.expected) << c.format.toStdString();
}

TEST(FloatText, FormattingWithTheEditFormat) {
    EXPECT_EQ(cl::FormatNumber(1234567, ",#.00"), "1,234,567.00");
    EXPECT_EQ(cl::FormatNumber(2.5, "0.##"), "2.5");
    // -0.001 rounds to zero at two decimals, and the result carries no minus sign.
    EXPECT_EQ(cl::FormatNumber(-0.001, "0.00"), "0.00");
}
