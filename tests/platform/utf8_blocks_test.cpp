// The record set's block check of UTF-8 against the byte-wise check: on random texts, on the
// sequences at the edges of UTF-8 placed across the check's 32-byte blocks, and on many texts
// checked together.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8_blocks.h"
#include "tests/platform/utf8_samples.h"

using namespace orvex;

namespace {

// The texts, one after another in one buffer with the 32 bytes of `after` behind them, checked
// together: whether the check took them all, and its verdict.
struct BlockVerdict {
    bool added = true;
    bool valid = true;
};

__attribute__((target("avx2"))) BlockVerdict blockCheck(const std::vector<std::string>& texts, char after) {
    std::string buffer;
    std::vector<std::size_t> starts;
    for (const std::string& text : texts) {
        starts.push_back(buffer.size());
        buffer += text;
        buffer += after;  // a byte between texts, as a record set's lengths and markers lie there
    }
    buffer.append(32, after);
    const char* end = buffer.data() + buffer.size();
    utf8::Avx2Faults faults;
    BlockVerdict verdict;
    for (std::size_t i = 0; i < texts.size(); ++i) verdict.added &= faults.add(buffer.data() + starts[i], texts[i].size(), end);
    verdict.valid = faults.valid();
    return verdict;
}

bool byteWise(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        if (!codepage::isValidUtf8(text)) return false;
    return true;
}

TEST(Utf8Blocks, RandomTextsAreRefusedExactlyAsByteByByte) {
    if (!utf8::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(11);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        // One text alone, then a few together; the bytes behind them are of no account.
        std::vector<std::string> texts{samples::utf8ishText(random, random() % 100, 30)};
        const char after = static_cast<char>(random());
        for (std::size_t n = random() % 4; n > 0; --n) texts.push_back(samples::utf8ishText(random, random() % 40, 60));
        const BlockVerdict alone = blockCheck({texts[0]}, after);
        ASSERT_TRUE(alone.added);
        EXPECT_EQ(alone.valid, codepage::isValidUtf8(texts[0])) << ::testing::PrintToString(texts[0]);
        const BlockVerdict together = blockCheck(texts, after);
        ASSERT_TRUE(together.added);
        EXPECT_EQ(together.valid, byteWise(texts)) << ::testing::PrintToString(texts);
        (together.valid ? accepted : refused)++;
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(Utf8Blocks, TheEdgesOfUtf8AreJudgedAsByteByByteWhereverABlockEnds) {
    if (!utf8::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    struct Edge {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const std::vector<Edge> edges = {
        {"two-byte overlong", "\xC0\x80", false},         {"two-byte overlong C1", "\xC1\xBF", false},
        {"three-byte overlong", "\xE0\x9F\xBF", false},   {"four-byte overlong", "\xF0\x8F\xBF\xBF", false},
        {"first surrogate", "\xED\xA0\x80", false},       {"last surrogate", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},     {"lead F5", "\xF5\x80\x80\x80", false},
        {"byte FF", "\xFF", false},                       {"lone continuation", "\x80", false},
        {"cut two-byte", "\xC3", false},                  {"cut three-byte", "\xE4\xB8", false},
        {"cut four-byte", "\xF0\x9F\x98", false},         {"five bytes long", "\xF8\x88\x80\x80\x80", false},
        {"continuation too many", "\xC3\xA9\x80", false}, {"smallest two-byte", "\xC2\x80", true},
        {"smallest three-byte", "\xE0\xA0\x80", true},   {"last before surrogates", "\xED\x9F\xBF", true},
        {"first after surrogates", "\xEE\x80\x80", true}, {"smallest four-byte", "\xF0\x90\x80\x80", true},
        {"largest", "\xF4\x8F\xBF\xBF", true},            {"NUL", std::string(1, '\0'), true},
    };
    for (const Edge& edge : edges) {
        ASSERT_EQ(codepage::isValidUtf8(edge.bytes), edge.valid) << edge.what;
        for (std::size_t before : {0, 1, 29, 30, 31, 32, 33, 62, 63, 64}) {
            for (std::size_t behind : {0, 1, 2, 3, 40}) {
                const std::string text = std::string(before, 'a') + edge.bytes + std::string(behind, 'b');
                for (char after : {'\0', 'z', '\x80', '\xFF'}) {
                    const BlockVerdict verdict = blockCheck({text}, after);
                    EXPECT_EQ(verdict.valid, edge.valid) << edge.what << " after " << before << " behind " << behind;
                    // Beside a valid text, checked in the same blocks.
                    EXPECT_EQ(blockCheck({"中文", text, "é"}, after).valid, edge.valid) << edge.what;
                }
            }
        }
    }
}

__attribute__((target("avx2"))) bool addsWith(std::size_t behind) {
    const std::string buffer(64, 'a');
    utf8::Avx2Faults faults;
    return faults.add(buffer.data(), 16, buffer.data() + 16 + behind);
}

TEST(Utf8Blocks, ATextWithFewerThan32ReadableBytesBehindItIsLeftToTheByteWiseCheck) {
    if (!utf8::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    EXPECT_FALSE(addsWith(0));
    EXPECT_FALSE(addsWith(31));
    EXPECT_TRUE(addsWith(32));
}

}  // namespace
