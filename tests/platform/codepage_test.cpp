#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace orvex::codepage;

TEST(CodePage, CountsBytesAsGbkWithGb18030ForTheRest) {
    const struct {
        const char* text;
        std::size_t bytes;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"信息", 4},
        {"a信b", 4},
        {"€", 1},                  // code page 936 holds the euro sign in one byte
        {"\xF0\x9F\x98\x80", 4},   // an emoji is outside GBK
        {"\xE3\x90\x80", 4},       // U+3400, a CJK extension A character outside GBK
        {"\xFF", 1},               // an invalid byte counts as one
    };
    for (const auto& c : cases) EXPECT_EQ(gbkLength(c.text), c.bytes) << c.text;
}

TEST(CodePage, PrefixNeverCutsACharacter) {
    EXPECT_EQ(gbkPrefix("ab信息", 3), "ab");
    EXPECT_EQ(gbkPrefix("ab信息", 4), "ab信");
    EXPECT_EQ(gbkPrefix("ab信息", 100), "ab信息");
    EXPECT_EQ(gbkPrefix("a\xF0\x9F\x98\x80", 4), "a");
    EXPECT_EQ(gbkPrefix("abc", 0), "");
}

TEST(CodePage, ConvertsBothWaysWithoutLoss) {
    const std::string text = "系统信息 abc € \xF0\x9F\x98\x80";
    const std::string gbk = utf8ToGbk(text);
    EXPECT_EQ(gbk.size(), gbkLength(text));
    EXPECT_EQ(gbkToUtf8(gbk), text);
    EXPECT_EQ(utf8ToGbk("信"), "\xD0\xC5");
}

TEST(CodePage, RejectsInvalidInputClearly) {
    EXPECT_THROW(utf8ToGbk("a\xC3"), CodePageError);
    EXPECT_THROW(gbkToUtf8("a\x81"), CodePageError);
    EXPECT_EQ(gbkToUtf8Lossy("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));  // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(isValidUtf8("信息"));
}

TEST(CodePage, LowerCasesOnlyAsciiLetters) {
    EXPECT_EQ(asciiLower("DBconnStr信Ä"), "dbconnstr信Ä");
    EXPECT_TRUE(equalsIgnoreCase("ParamName", "PARAMNAME"));
    EXPECT_FALSE(equalsIgnoreCase("ParamName", "ParamNam"));
}
