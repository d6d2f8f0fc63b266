#include "shared/closed_list.h"

#include <gtest/gtest.h>

// What a closed list of Mr, Ms, 先生, Δέλτα and Ｍｒｓ takes for a text: the listed spelling, or nothing.
TEST(closed_list, ATextTakesTheListedSpellingOfTheValueItDiffersFromInLetterCaseOnly) {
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
            ASSERT_TRUE(taken.has_value());
            EXPECT_EQ(*taken, c.taken);
        } else {
            EXPECT_FALSE(taken.has_value()) << *taken;
        }
    }
}

TEST(closed_list, AValueSpeltExactlyAsTheTextComesBeforeOneDifferingInCase) {
    EXPECT_EQ(closed_list::ListedSpelling({"MR", "Mr"}, "Mr"), "Mr");
    EXPECT_EQ(closed_list::ListedSpelling({"MR", "Mr"}, "mr"), "MR") << "the first in list order";
    EXPECT_EQ(closed_list::ListedSpelling({}, "Mr"), std::nullopt);
}
