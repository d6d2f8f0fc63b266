/*
 * Tests TMystery, which turns each byte into two characters from the digits and the capitals K to
 * P, and back again. The result depends on a count, taken modulo the bit length of the text, and
 * on bit-permutation tables. Key material is read from the machine registry when an object is
 * constructed, so the TempRegistry fixture gives each test its own registry. The tests check round
 * trips, output length, the alphabet, count wrap-around, permutation index rules, and the error a
 * malformed table raises.
 */
#include "shared/g_mystery.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "registry_fixture.h"

using MysteryTest = TempRegistry;

namespace {

// Any byte outside the digits and the six capitals K to P fails the check.
bool inAlphabet(const std::string& scrambled) {
    for (char c : scrambled)
        if (!((c >= '0' && c <= '9') || (c >= 'K' && c <= 'P'))) return false;
    return true;
}

}  // namespace

TEST_F(MysteryTest, EmptyTextStaysEmpty) {
    const TMystery m;
    // An empty text has no bits for a count to be taken modulo, yet every count, up to 1000, must
    // still give an empty result.
    for (long long count : {0LL, 1LL, 37LL, 1000LL}) {
        EXPECT_EQ(m.Scramble("", count), "");
        EXPECT_EQ(m.Unscramble("", count), "");
    }
}

TEST_F(MysteryTest, EveryByteValueRoundTripsAndUsesTheAlphabet) {
    const TMystery m;
    // Code 0 is left out. Each other byte value, scrambled alone, must give exactly two characters
    // and come back unchanged. Count 37 on 8 bits acts as 5.
    for (int code = 1; code < 256; ++code) {
        const std::string bytes(1, static_cast<char>(code));
        for (long long count : {0LL, 3LL, 37LL}) {
            const std::string scrambled = TMystery::ScrambleBytes(bytes, count, "01537624");
            ASSERT_EQ(scrambled.size(), 2u);
            ASSERT_TRUE(inAlphabet(scrambled)) << scrambled;
            ASSERT_EQ(TMystery::UnscrambleBytes(scrambled, count, "01537624"), bytes) << code;
        }
    }
}

TEST_F(MysteryTest, TextsRoundTripAndAreTwoCharactersPerByte) {
    const TMystery m;
    for (const std::string text : {"a", "secret123", "密码", "混合 Mixed 文本!"}) {
        for (long long count : {0LL, 5LL, 37LL, 12345LL}) {
            const std::string scrambled = m.Scramble(text, count);
            EXPECT_TRUE(inAlphabet(scrambled));
            EXPECT_EQ(m.Unscramble(scrambled, count), text);
        }
    }
    EXPECT_EQ(m.Scramble("密码", 0).size(), 8u);  // four GBK bytes
    EXPECT_EQ(m.UnscramblePassword(m.ScramblePassword("pass word")), "pass word");
    // ScramblePassword equals Scramble with the passwordCount from the key settings loaded now.
    EXPECT_EQ(m.ScramblePassword("x"), m.Scramble("x", orvex::loadKeySettings().passwordCount));
}

TEST_F(MysteryTest, CountIsTakenModuloTheBitLength) {
    const TMystery m;
    // "abc" is 24 bits, so count 24 wraps to 0 and count 29 wraps to 5. Counts 0 and 1 must
    // differ, or the count would have no effect.
    EXPECT_EQ(m.Scramble("abc", 0), m.Scramble("abc", 24));
    EXPECT_EQ(m.Scramble("abc", 5), m.Scramble("abc", 29));
    EXPECT_NE(m.Scramble("abc", 0), m.Scramble("abc", 1));
}

TEST_F(MysteryTest, OddLengthAndLetterDigitsDecodeAsTheRuleSays) {
    const TMystery m;
    for (long long count : {0LL, 37LL}) {
        const std::string scrambled = m.Scramble("abcd", count);
        // A trailing odd character is dropped, so the scrambled text plus one more digit still
        // decodes to "abcd".
        EXPECT_EQ(m.Unscramble(scrambled + "7", count), "abcd");
    }
    // "A" to "J" decode to 0 to 9 like the digits.
    EXPECT_EQ(TMystery::UnscrambleBytes("AJ", 0, "01234567"), TMystery::UnscrambleBytes("09", 0, "01234567"));
}

TEST_F(MysteryTest, PermutationsAndTheirIndexRules) {
    EXPECT_EQ(TMystery::PermuteBits("10000000", "76543210"), "00000001");
    // Ten bits: the first eight are permuted as a block (11000000 becomes 10000001), and the
    // trailing 11 is left as it is.
    EXPECT_EQ(TMystery::PermuteBits("1100000011", "12345670"), "1000000111");
    EXPECT_EQ(TMystery::UnpermuteBits(TMystery::PermuteBits("10110001", "31402576"), "31402576"), "10110001");
    // Three bits, fewer than the eight the table covers, are refused with invalid_argument.
    EXPECT_THROW(TMystery::PermuteBits("101", "01234567"), std::invalid_argument);
    const TMystery m;
    // Indices 64 and 1 must pick the same permutation. A negative index raises out_of_range rather
    // than wrapping.
    EXPECT_EQ(m.PermuteBitsByIndex("10110001", 64), m.PermuteBitsByIndex("10110001", 1));
    EXPECT_THROW(m.PermuteBitsByIndex("10110001", -1), std::out_of_range);
}

TEST_F(MysteryTest, KeyMaterialComesFromTheMachineSettings) {
    // Key settings are read at construction, so builtIn keeps what it read before the registry is
    // written, and configured sees PasswordCount 11.
    const TMystery builtIn;
    const std::string before = builtIn.ScramblePassword("secret");
    {
        orvex::Registry machine(orvex::RegistryRoot::LocalMachine);
        ASSERT_TRUE(machine.openKey("software\\Orvex Information Technology\\Keys", true));
        machine.writeInteger("PasswordCount", 11);
    }
    const TMystery configured;
    EXPECT_EQ(configured.ScramblePassword("secret"), builtIn.Scramble("secret", 11));
    EXPECT_NE(configured.ScramblePassword("secret"), before);
    {
        orvex::Registry machine(orvex::RegistryRoot::LocalMachine);
        ASSERT_TRUE(machine.openKey("software\\Orvex Information Technology\\Keys", false));
        // A malformed ScramblerTable makes the constructor itself throw KeySettingsError naming
        // the value, so bad machine settings show up as soon as an object is made.
        machine.writeString("ScramblerTable", "01234567,01234568");
    }
    try {
        TMystery broken;
        FAIL();
    } catch (const orvex::KeySettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("ScramblerTable"), std::string::npos);
    }
}
