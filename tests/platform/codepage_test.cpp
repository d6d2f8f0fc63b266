#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

using namespace orvex::codepage;

namespace {

std::string utf8Of(char32_t cp) {
    std::string out;
    appendUtf8(out, cp);
    return out;
}

// The system's own conversion of one character, "" when it has none.
std::string systemConversion(iconv_t handle, const std::string& in) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return {};
    return std::string(buffer, outPtr - buffer);
}

}  // namespace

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

// Every scalar value is written, counted as written and read back as itself; what GBK holds is
// written in GBK's bytes as it always was.
TEST(CodePage, EveryCharacterIsWrittenAndReadBackAsItself) {
    const iconv_t gbk = iconv_open("GBK", "UTF-8");
    ASSERT_NE(gbk, reinterpret_cast<iconv_t>(-1));
    std::size_t failures = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF && failures < 20; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = utf8Of(cp);
        std::string bytes;
        try {
            bytes = utf8ToGbk(text);
            const std::string back = gbkToUtf8(bytes);
            if (back == text && gbkLength(text) == bytes.size()) continue;
            ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(cp) << " reads back as another text or is miscounted";
        } catch (const CodePageError& error) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(cp) << ": " << error.what();
        }
        ++failures;
    }
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string asGbk = systemConversion(gbk, utf8Of(cp));
        if (!asGbk.empty()) {
            EXPECT_EQ(utf8ToGbk(utf8Of(cp)), asGbk) << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
    iconv_close(gbk);
}

// Every sequence of one, two or four bytes that reads as a character is the sequence that
// character is written as; the euro sign's GB18030 form A2E3 is read too but written as 80.
TEST(CodePage, EverySequenceReadIsTheOneWritten) {
    std::size_t read = 0, failures = 0;
    const auto check = [&](const std::string& bytes) {
        std::string text;
        try {
            text = gbkToUtf8(bytes);
        } catch (const CodePageError&) {
            return;
        }
        ++read;
        const std::string again = utf8ToGbk(text);
        if (again == bytes || (bytes == "\xA2\xE3" && again == "\x80")) return;
        if (++failures < 20) ADD_FAILURE() << "a sequence reads as a text that is written otherwise: " << ::testing::PrintToString(bytes);
    };
    for (int b1 = 0x80; b1 <= 0xFF; ++b1) check(std::string(1, static_cast<char>(b1)));
    for (int b1 = 0x81; b1 <= 0xFE; ++b1) {
        for (int b2 = 0x30; b2 <= 0xFF; ++b2) {
            check({static_cast<char>(b1), static_cast<char>(b2)});
            if (b2 > 0x39) continue;
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4)
                    check({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
        }
    }
    // 80, GB18030's 23940 two-byte sequences (GBK's among them), its 39420 four-byte sequences of
    // the first plane and 1048576 of the others.
    EXPECT_EQ(read, 1u + 23940u + 39420u + 1048576u);
}

// Names with characters outside GBK, and the private-use characters whose places GB18030 gave to
// other characters, each in the bytes GB18030 gives it.
TEST(CodePage, CharactersOutsideGbkTakeTheirGb18030Bytes) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"\u4056", "\xFE\x6F"},                    // 䁖, GB18030's two-byte form
        {"\u3447", "\xFE\x56"},                    // 㑇
        {"张\u4056", "\xD5\xC5\xFE\x6F"},
        {"\u4056a中", "\xFE\x6F" "a" "\xD6\xD0"},
        {"\uFE10", "\xA6\xD9"},                    // a vertical form, in the place ...
        {"\uE78D", "\x84\x31\x82\x36"},          // ... its private-use character held
        {"\u9FB4", "\xFE\x59"},
        {"\uE81E", "\x82\x35\x90\x37"},
        {"\uE816", "\xFE\x51"},                    // a private-use character keeps its place ...
        {"\U00020087", "\x95\x32\x90\x31"},      // ... and the ideograph its own four bytes
        {"\uE855", "\xFE\x91"},
        {"\U000241FE", "\x96\x35\xB6\x30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToGbk(c.text), c.bytes) << c.text;
        EXPECT_EQ(gbkToUtf8(c.bytes), c.text) << c.text;
        EXPECT_EQ(gbkLength(c.text), std::string(c.bytes).size()) << c.text;
    }
}
