/*
 * Checks the Variant value type against fixed expectations: that empty, null and empty text stay
 * distinct, that each kind reports its numeric type code, how values turn into text, the wording
 * of failed conversions, and how text and numbers convert to one another. Each test builds its
 * values directly and shares no state with the others.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include "platform/formats.h"

using namespace orvex;

TEST(Variant, UnassignedNullAndEmptyTextAreThreeValues) {
    const Variant unassigned, null = Variant::null(), empty("");
    EXPECT_TRUE(unassigned.isEmpty());
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(empty.isText());
    // None of the three compares equal to another, so code that tests for "no value" has to ask
    // which of them it means.
    EXPECT_FALSE(unassigned == null);
    EXPECT_FALSE(null == empty);
    EXPECT_FALSE(unassigned == empty);
}

TEST(Variant, KindsCarryThePlatformTypeCodes) {
    const struct {
        Variant value;
        VarType type;
        std::uint16_t code;
    } cases[] = {
        {Variant(std::int8_t{-1}), VarType::Int8, 16},     {Variant(std::uint8_t{1}), VarType::UInt8, 17},
        {Variant(std::int16_t{1}), VarType::Int16, 2},     {Variant(std::uint16_t{1}), VarType::UInt16, 18},
        {Variant(1), VarType::Int32, 3},                   {Variant(1u), VarType::UInt32, 19},
        {Variant(std::int64_t{1}), VarType::Int64, 20},    {Variant(std::uint64_t{1}), VarType::UInt64, 21},
        {Variant(1.5f), VarType::Single, 4},               {Variant(1.5), VarType::Double, 5},
        {Variant(Currency{15000}), VarType::Currency, 6},  {Variant(Decimal::fromString("1.5")), VarType::Decimal, 14},
        {Variant(DateTime{1}), VarType::Date, 7},          {Variant("x"), VarType::Text, 8},
        {Variant(true), VarType::Boolean, 11},             {Variant(ByteArray{1, 2}), VarType::ByteArray, 0x2011},
        {Variant(std::shared_ptr<Recordset>()), VarType::Dispatch, 9},
    };
    // The cast checks that each VarType enumerator's value is the code itself, not just that the
    // kind is right.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(static_cast<std::uint16_t>(c.value.type()), c.code);
    }
}

// Doubles print in their shortest round form (0.1 + 0.2 gives "0.3"). Exponent form appears at
// 1E-5 and below and for 1e20, but not for 123456789012345. Currency is a count of
// ten-thousandths, so 12345000 gives "1234.5".
TEST(Variant, ConvertsToTextAsThePlatformShowsIt) {
    const struct {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(5), "5"},
        {Variant(-42), "-42"},
        {Variant(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {Variant(2.5), "2.5"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1e20), "1E20"},
        {Variant(0.0001), "0.0001"},
        {Variant(0.00001), "1E-5"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(-1.25e-7), "-1.25E-7"},
        {Variant(Currency{12345000}), "1234.5"},
        {Variant(Currency{-5}), "-0.0005"},
        {Variant(Decimal::fromString("-0012.3400")), "-12.34"},
        {Variant(Decimal::fromString("79228162514264337593543950335")), "79228162514264337593543950335"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(formats::encodeDate(2026, 12, 13)), "2026-12-13"},
        {Variant(), ""},
    };
    // The type name in the failure message shows which kind printed wrongly.
    for (const auto& c : cases) EXPECT_EQ(c.value.toText(), c.text) << varTypeName(c.value.type());
}

// Messages follow one pattern that names the source type and the target type. A Null value refuses
// text, though an unassigned Variant gives "" above.
TEST(Variant, FailedConversionsSayWhatFromAndInto) {
    try {
        Variant::null().toText();
        FAIL();
    } catch (const VariantError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (OleStr)");
    }
    try {
        // 2^40 fits Int64 but not Int32, so this is an overflow rather than a failed conversion.
        Variant(std::int64_t{1} << 40).toInt32();
        FAIL();
    } catch (const VariantError& e) {
        EXPECT_STREQ(e.what(), "Overflow while converting variant of type (Int64) into type (Integer)");
    }
    try {
        Variant::null().toInt32();
        FAIL();
    } catch (const VariantError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
    EXPECT_THROW(Variant("abc").toInt32(), VariantError);
    EXPECT_THROW(Variant("abc").toDouble(), VariantError);
    EXPECT_THROW(Variant(ByteArray{}).toText(), VariantError);
    // One more than the largest Decimal accepted in the text test above.
    EXPECT_THROW(Decimal::fromString("79228162514264337593543950336"), VariantError);
}

TEST(Variant, NumericConversions) {
    EXPECT_EQ(Variant(" 12 ").toInt32(), 12);
    // 2.5 rounds down to 2 while 3.5 rounds up to 4, so halves go to the even neighbour.
    EXPECT_EQ(Variant("2.5").toInt32(), 2);  // half to even
    EXPECT_EQ(Variant(3.5).toInt32(), 4);
    // True converts to -1, not 1.
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_DOUBLE_EQ(Variant("1e3").toDouble(), 1000);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_EQ(Variant("2026-01-02").toDateTime(), formats::encodeDate(2026, 1, 2));
}
