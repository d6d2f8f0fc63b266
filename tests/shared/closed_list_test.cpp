/*
 * Tests closed_list::ListedSpelling, which gives back the listed spelling of a text or nothing. A
 * value spelt exactly like the text wins first. Otherwise the text is matched under Unicode full
 * case folding, and it takes a value only when exactly one listed value matches; two matches mean
 * refusal. Blanks, width differences, other lengths and bytes that are not UTF-8 are never
 * matched. Each table-driven test runs its cases under SCOPED_TRACE, so a failure names its case.
 */
#include "shared/closed_list.h"

#include <gtest/gtest.h>

// What a closed list of Mr, Ms, 先生, Δέλτα and Ｍｒｓ takes for a text: the listed spelling, or nothing.
TEST(closed_list, ATextTakesTheListedSpellingOfTheValueItDiffersFromInLetterCaseOnly) {
    // The list mixes ASCII, CJK without case, Greek with an accented letter and full-width Latin,
    // so one table covers scripts whose case mapping differs.
    const std::vector<std::string> values{"Mr", "Ms", "先生", "Δέλτα", "Ｍｒｓ"};
    const struct {
        const char* what;
        const char* text;
        const char* taken;  // nullptr: refused
    } cases[] = {
        {"the listed spelling", "Mr", "Mr"},
        {"lower case", "mr", "Mr"},
        {"upper case", "MS", "Ms"},
        {"a text without letters", "先生", "先生"},
        {"Greek in capitals", "ΔΈΛΤΑ", "Δέλτα"},
        {"full-width letters in another case", "ｍｒｓ", "Ｍｒｓ"},
        {"a trailing blank", "先生 ", nullptr},
        {"a leading blank", " Mr", nullptr},
        {"half-width for full-width", "Mrs", nullptr},
        {"full-width for half-width", "Ｍｒ", nullptr},
        {"a longer text", "Mrs.", nullptr},
        {"a shorter text", "M", nullptr},
        {"a value the list lacks", "Dr", nullptr},
        {"bytes that are no UTF-8", "M\xff", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto taken = closed_list::ListedSpelling(values, c.text);
        if (c.taken) {
            // ASSERT rather than EXPECT ends the case before *taken could read an empty optional.
            ASSERT_TRUE(taken.has_value());
            EXPECT_EQ(*taken, c.taken);
        } else {
            EXPECT_FALSE(taken.has_value()) << *taken;
        }
    }
}

TEST(closed_list, AValueSpeltExactlyAsTheTextComesBeforeOneDifferingInCase) {
    // "Mr" also folds equal to "MR", yet it is not refused as ambiguous, because the exact
    // spelling is tried before folding.
    EXPECT_EQ(closed_list::ListedSpelling({"MR", "Mr"}, "Mr"), "Mr");
    // A value listed twice in the exact spelling is still returned, not refused as ambiguous.
    EXPECT_EQ(closed_list::ListedSpelling({"MR", "Mr", "MR"}, "MR"), "MR");
    // An empty list matches nothing.
    EXPECT_EQ(closed_list::ListedSpelling({}, "Mr"), std::nullopt);
}

// Letters are compared in Unicode's full case folding, so listed values that are distinct stay
// distinct, every case form of one letter meets, and a text two listed values could stand for is
// refused rather than given either.
TEST(closed_list, DistinctListedValuesStayDistinctAndEveryCaseFormOfALetterMeets) {
    const struct {
        const char* what;
        std::vector<std::string> values;
        const char* text;
        const char* taken;  // nullptr: refused
    } cases[] = {
        {"I is the i beside a dotted İ", {"İ", "i"}, "I", "i"},
        {"i is itself beside a dotted İ", {"İ", "i"}, "i", "i"},
        {"dotted İ is itself beside i", {"İ", "i"}, "İ", "İ"},
        {"I is no dotted İ", {"İ"}, "I", nullptr},
        {"i with a combining dot is the dotted İ", {"İ"}, "i̇", "İ"},
        {"a dotless ı is no I", {"I"}, "ı", nullptr},
        {"a word with a final sigma in capitals", {"ΟΔΟΣ"}, "οδος", "ΟΔΟΣ"},
        {"capitals for a word with a final sigma", {"οδος"}, "ΟΔΟΣ", "οδος"},
        {"a final sigma for a medial one", {"οδοσ"}, "οδος", "οδοσ"},
        {"sharp s is double s", {"STRASSE"}, "straße", "STRASSE"},
        {"the capital sharp s", {"straße"}, "STRAẞE", "straße"},
        {"the Kelvin sign is K", {"k"}, "K", "k"},
        {"two listed spellings the text could mean", {"MR", "Mr"}, "mr", nullptr},
        {"two listed values a folded text could mean", {"Straße", "STRASSE"}, "strasse", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto taken = closed_list::ListedSpelling(c.values, c.text);
        if (c.taken) {
            ASSERT_TRUE(taken.has_value());
            EXPECT_EQ(*taken, c.taken);
        } else {
            EXPECT_FALSE(taken.has_value()) << *taken;
        }
    }
}
