// The template file: what it writes and reads, the container's edge cases, and refusal of every
// truncated or damaged template.
#include <random>

#include <gtest/gtest.h>

#include "client/reports/rept_format.h"
#include "platform/codepage.h"
#include "tests/client/reports/report_fixture.h"

namespace {

const QString kTemplate = QStringLiteral(R"(
report name="人员一览表" author="王五" comment="人员"
variable name="Total" expr="1+2"
page width=2100 height=2970 margins=100,100,100,100
band PageHeader name=PageHeader1 height=40
memo name=Title left=0 top=0 width=700 height=30 text="人员一览表" font="WenQuanYi Micro Hei" size=16 style=bold align=center,middle
band MasterData name=MasterData1 height=20 dataset=MastSec multititle=1
memo name=Name left=10 top=0 width=100 height=20 text="[name]" treetext="姓名" field="name" fieldtype=ftMemo fieldsize=300 frame=all
line name=Line1 left=0 top=19 width=700 height=0
sections MacSec MastSec
)");

std::string written(const QString& source, orvex::DateTime now = {45000.5}) {
    const ReptSource parsed = parseReptSource(source);
    return writeRept(parsed.document, parsed.sectionNames, now);
}

// Byte length of the text once encoded, used to size the texts in the tail; for an ASCII name such
// as MacSec this is its character count, 6.
std::size_t gbk(const QString& text) { return orvex::codepage::gbkLength(text.toStdString()); }

// The offset just past the byte 252 that ends the page block: the tail after it is the section
// table and the report information, whose size the texts below fix.
std::size_t pageBlockEnd(const std::string& bytes, const QStringList& sections, const ReportInfo& info) {
    // Starts at 1 for the section count byte that follows the 252, as the zero count in the
    // no-sections test shows.
    std::size_t tail = 1;
    for (const QString& name : sections) tail += 2 + gbk(name);
    // Fixed-size fields of the information plus two bytes per password character; for kTemplate's
    // sections the loop above has already added 1 + (2+6) + (2+7) = 18.
    tail += 7 * 2 + 2 + 2 * static_cast<std::size_t>(info.Password.size()) + 1 + 1 + 16;
    for (const QString* text : {&info.Comment, &info.Name, &info.Author})
        tail += gbk(*text);
    // Counting back from the end works only when sections and info are the ones written, so
    // callers pass the values read back or known from the source.
    return bytes.size() - tail;
}

// A full write then read of kTemplate, checking at least one value of each kind: page, band flags,
// memo font and field data, sections, variables and information.
TEST(ReptFormat, RoundTripKeepsPagesBandsMemosSectionsAndInformation) {
    const std::string bytes = written(kTemplate);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 25);
    const ReptContent content = readRept(bytes);
    ASSERT_EQ(content.document.Pages.size(), 1u);
    const ReportPage& page = content.document.Pages[0];
    ASSERT_EQ(page.Bands.size(), 2u);
    EXPECT_EQ(page.Bands[1].Type, stMasterData);
    EXPECT_EQ(page.Bands[1].DataSet, "MastSec");
    EXPECT_TRUE(page.Bands[1].UseMultiTitle);
    const TOvMemoView& title = page.Bands[0].Views[0];
    EXPECT_EQ(title.Memo, "人员一览表");
    EXPECT_EQ(title.FontName, "WenQuanYi Micro Hei");
    EXPECT_EQ(title.FontSize, 16);
    EXPECT_EQ(title.FontStyle, fsBold);
    EXPECT_EQ(title.Alignment, frtaCenter | frtaMiddle);
    const TOvMemoView& name = page.Bands[1].Views[0];
    EXPECT_EQ(name.TreeText, "姓名");
    EXPECT_EQ(name.FieldName, "name");
    EXPECT_EQ(name.FieldType, ftMemo);  // 16 and 300 come back as written
    EXPECT_EQ(name.FieldSize, 300);
    EXPECT_EQ(name.FrameTyp, frameAll);
    EXPECT_EQ(page.Bands[1].Views[1].kind, ViewKind::Line);
    EXPECT_EQ(content.sectionNames, QStringList({"MacSec", "MastSec"}));
    ASSERT_EQ(content.document.Variables.size(), 1u);
    EXPECT_EQ(content.document.Variables[0].Expression, "1+2");
    EXPECT_EQ(content.document.Info.Name, "人员一览表");
    EXPECT_EQ(content.document.Info.Author, "王五");
    EXPECT_EQ(content.document.Info.LastChange.days, 45000.5);  // writing stamps the change date
    EXPECT_TRUE(content.hasInfo);
}

// Memos and report information holding characters outside GBK (names' CJK extension A
// characters, which GB18030 writes in two bytes) are written and read back unchanged.
TEST(ReptFormat, TextsOutsideGbkAreWrittenAndReadBack) {
    const QString source = QStringLiteral(R"(
report name="王㑇的报表" author="张䁖" comment="䁖a中"
page width=2100 height=2970 margins=100,100,100,100
band PageHeader name=PageHeader1 height=40
memo name=M1 left=0 top=0 width=700 height=30 text="张䁖"
memo name=M2 left=0 top=30 width=700 height=30 text="王㑇"
memo name=M3 left=0 top=60 width=700 height=30 text="䁖a中"
sections MacSec
)");
    // Written with the default stamp so the rewrite at the end can be compared byte for byte.
    const std::string bytes = written(source);
    EXPECT_NE(bytes.find("\xD5\xC5\xFE\x6F"), std::string::npos);  // 张䁖 as GB18030 writes it
    const ReptContent content = readRept(bytes);
    ASSERT_EQ(content.document.Pages.size(), 1u);
    const auto& views = content.document.Pages[0].Bands[0].Views;
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].Memo, QStringLiteral("张䁖"));
    EXPECT_EQ(views[1].Memo, QStringLiteral("王㑇"));
    EXPECT_EQ(views[2].Memo, QStringLiteral("䁖a中"));
    EXPECT_EQ(content.document.Info.Name, QStringLiteral("王㑇的报表"));
    EXPECT_EQ(content.document.Info.Author, QStringLiteral("张䁖"));
    EXPECT_EQ(content.document.Info.Comment, QStringLiteral("䁖a中"));
    // Written again, the template is the same bytes.
    EXPECT_EQ(writeRept(content.document, content.sectionNames, {45000.5}), bytes);
}

// Memo properties set and read through their upper-case names; FIELDSIZE keeps only 16 bits, so
// 70000 comes back as 70000 - 65536 = 4464.
TEST(ReptFormat, FieldSizeKeepsSixteenBitsByName) {
    TOvMemoView memo;
    struct Case { const char* name; orvex::Variant value; orvex::Variant expected; };
    const Case cases[] = {
        {"FIELDSIZE", orvex::Variant(std::int32_t{300}), orvex::Variant(std::int32_t{300})},
        {"FIELDSIZE", orvex::Variant(std::int32_t{70000}), orvex::Variant(std::int32_t{70000 - 65536})},
        {"FIELDTYPE", orvex::Variant(std::int32_t{16}), orvex::Variant(std::int32_t{16})},
        {"TREETEXT", orvex::Variant("金额"), orvex::Variant("金额")},
        {"FIELDNAME", orvex::Variant("amount"), orvex::Variant("amount")},
    };
    for (const Case& c : cases) {
        // Each case must both be accepted and read back equal; the name is streamed so a failure
        // shows which one.
        EXPECT_TRUE(setMemoProperty(memo, c.name, c.value)) << c.name;
        EXPECT_EQ(memoProperty(memo, c.name), c.expected) << c.name;
    }
    EXPECT_FALSE(setMemoProperty(memo, "fieldsize", orvex::Variant(std::int32_t{1})));  // names are upper case
}

TEST(ReptFormat, NoSectionsWritesTheEndByteThenACountOfZero) {
    // The smallest source: one page, one band, no report line and no sections.
    const QString source = QStringLiteral("page\nband MasterData name=B height=10 dataset=1\n");
    const std::string bytes = written(source);
    const std::size_t end = pageBlockEnd(bytes, {}, ReportInfo{});
    EXPECT_EQ(static_cast<unsigned char>(bytes[end - 1]), 252);
    EXPECT_EQ(static_cast<unsigned char>(bytes[end]), 0);
}

// Cutting the stream right after the page block is one of the two ends the container allows,
// yielding a document with flags saying neither table was present.
TEST(ReptFormat, AStreamEndingAfterThePageBlockLoadsWithoutSectionsOrInformation) {
    const std::string bytes = written(kTemplate);
    const ReptContent full = readRept(bytes);
    const std::size_t end = pageBlockEnd(bytes, full.sectionNames, full.document.Info);
    ASSERT_EQ(static_cast<unsigned char>(bytes[end - 1]), 252);
    const ReptContent cut = readRept(bytes.substr(0, end));
    EXPECT_FALSE(cut.hasSectionTable);
    EXPECT_TRUE(cut.sectionNames.isEmpty());
    EXPECT_FALSE(cut.hasInfo);
    EXPECT_TRUE(cut.document.Info.Name.isEmpty());
    EXPECT_EQ(cut.document.Pages.size(), 1u);
}

// Each prefix of the written template, from empty up to one byte short, must be refused with the
// broken-template message, except the end of the page block and the end of the section table.
TEST(ReptFormat, EveryTruncationIsRefusedExceptTheTwoEndsTheContainerAllows) {
    const std::string bytes = written(kTemplate);
    const ReptContent full = readRept(bytes);
    const std::size_t afterPageBlock = pageBlockEnd(bytes, full.sectionNames, full.document.Info);
    std::size_t afterSections = afterPageBlock + 1;
    // Uses the character count instead of the GBK length, which agrees here only because both
    // section names are ASCII.
    for (const QString& name : full.sectionNames) afterSections += 2 + static_cast<std::size_t>(name.size());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        if (n == afterPageBlock || n == afterSections) {
            EXPECT_NO_THROW(readRept(bytes.substr(0, n))) << n;
            continue;
        }
        try {
            readRept(bytes.substr(0, n));
            ADD_FAILURE() << "a template cut at " << n << " of " << bytes.size() << " bytes was read";
        } catch (const ReptFormatError& e) {
            // rfind at position 0 is a starts-with test on the message.
            EXPECT_EQ(std::string(e.what()).rfind(kReptBrokenMessage, 0), 0u) << e.what();
        }
    }
    // The prefix ending at the section table keeps the names but has no information block.
    const ReptContent sectionsOnly = readRept(bytes.substr(0, afterSections));
    EXPECT_EQ(sectionsOnly.sectionNames, full.sectionNames);
    EXPECT_FALSE(sectionsOnly.hasInfo);
}

TEST(ReptFormat, DamagedValuesAreRefused) {
    const std::string bytes = written(kTemplate);
    struct Case { const char* what; std::size_t offset; unsigned char value; };
    // The section names are given as written by kTemplate; the damaged offsets near the end rely
    // on the fixed tail layout of this template.
    const std::size_t end = pageBlockEnd(bytes, {"MacSec", "MastSec"}, readRept(bytes).document.Info);
    const Case cases[] = {
        {"version 26", 0, 26},
        {"page block version 2", 1, 2},
        {"page block not ended by 252", end - 1, 251},
        {"information mark not 88", bytes.size() - 18, 87},
        {"password flag 2", bytes.size() - 17, 2},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        // One byte is replaced per case on a fresh copy so the cases do not accumulate.
        damaged[c.offset] = static_cast<char>(c.value);
        EXPECT_THROW(readRept(damaged), ReptFormatError) << c.what;
    }
    // Even one extra byte after a complete template is refused.
    EXPECT_THROW(readRept(bytes + "x"), ReptFormatError) << "trailing bytes";
}

TEST(ReptFormat, AStreamWithoutVersionByteReadsAsVersion21) {
    const std::string bytes = written(QStringLiteral("page\nband MasterData name=B height=10 dataset=3\n"));
    // Dropping the first byte leaves a stream starting at the page block, which the reader must
    // still accept and report as version 21.
    const ReptContent content = readRept(bytes.substr(1));
    EXPECT_EQ(content.version, 21);
    ASSERT_EQ(content.document.Pages.size(), 1u);
    EXPECT_EQ(content.document.Pages[0].Bands[0].DataSet, "3");
}

// Older streams lack the zero byte after the grid texts and ignore the written character set.
TEST(ReptFormat, VersionsBelow23HoldTheGridTextsWithoutZeroByteAndUseTheDefaultCharacterSet) {
    ReptSource source = parseReptSource(QStringLiteral(
        "page\nband MasterHeader name=MH height=9\nmemo name=M width=9 height=9 treetext=TTTX field=FFFX\n"));
    // Set to a value other than 1 so the check below can tell the read-back value from the old
    // versions' default.
    source.document.Pages[0].Bands[0].Views[0].FontCharset = 134;
    std::string bytes = writeRept(source.document, {}, {});
    EXPECT_EQ(readRept(bytes).document.Pages[0].Bands[0].Views[0].FontCharset, 134);
    for (const char* text : {"TTTX", "FFFX"}) {
        const std::size_t at = bytes.find(text);
        ASSERT_NE(at, std::string::npos);
        // At the current version each of these texts is followed by a zero byte, which is removed
        // to mimic the old layout.
        ASSERT_EQ(bytes[at + 4], '\0');
        bytes.erase(at + 4, 1);
    }
    // Only the version byte changes; with it the reader must read both texts without the zero byte
    // and give FontCharset 1 instead of 134.
    bytes[0] = 22;
    const ReptContent old = readRept(bytes);
    EXPECT_EQ(old.version, 22);
    const TOvMemoView& memo = old.document.Pages[0].Bands[0].Views[0];
    EXPECT_EQ(memo.TreeText, "TTTX");
    EXPECT_EQ(memo.FieldName, "FFFX");
    EXPECT_EQ(memo.FontCharset, 1);
}

TEST(ReptFormat, AnUnknownObjectClassIsNamedInTheMessage) {
    std::string bytes = written(QStringLiteral("page\n"));
    // Version, page block version, empty printer name (length and zero byte), then the page mark;
    // the page's band count follows its six sizes and the orientation.
    ASSERT_EQ(static_cast<unsigned char>(bytes[5]), 255);
    // 6 header bytes (offsets 0 to 5, the last being the page mark), six 4-byte sizes and one
    // orientation byte put the band count at offset 31.
    const std::size_t count = 6 + 6 * 4 + 1;
    std::string addIn("\x0A\x07\x00TChart3\x00\x02\x00\x00\x00xy", 17);
    // Replaces the two-byte band count with one and puts the object of class TChart3 after it, so
    // the reader must meet that class.
    bytes = bytes.substr(0, count) + std::string("\x01\x00", 2) + addIn + bytes.substr(count + 2);
    try {
        readRept(bytes);
        FAIL() << "read";
    } catch (const ReptMissingComponents& e) {
        EXPECT_EQ(e.names, QStringList({"TChart3"}));
        EXPECT_EQ(std::string(e.what()),
                  "Report contains the following non-plugged components:\rTChart3\rYou must include these components into your project.");
    }
}

}  // namespace

namespace {

// A bounded mutation campaign that runs wherever the tests run (the libFuzzer campaign needs
// clang): changed, inserted and removed bytes of a valid template are refused or read back into a
// template that writes out the same way twice.
TEST(ReptFormat, MutatedTemplatesAreRefusedOrReadConsistently) {
    const std::string valid = written(kTemplate);
    // A fixed seed makes every round, and any failing round number, reproducible.
    std::mt19937 random(24);
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = valid;
        // Each round applies one to four edits: overwrite, insert, erase up to eight bytes, or
        // flip one bit.
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes.insert(at, 1, static_cast<char>(random())); break;
                case 2: bytes.erase(at, 1 + random() % 8); break;
                default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
            }
            // Refilling an emptied string keeps the next random() % bytes.size() from dividing by
            // zero.
            if (bytes.empty()) bytes = valid;
        }
        try {
            const ReptContent content = readRept(bytes);
            // A fixed date keeps the change stamp from making two writes differ.
            const std::string once = writeRept(content.document, content.sectionNames, {1.0});
            const ReptContent again = readRept(once);
            // The two writes are compared with each other, not with the mutated input, which need
            // not be in the form the writer produces.
            ASSERT_EQ(writeRept(again.document, again.sectionNames, {1.0}), once) << round;
            ++read;
        } catch (const ReptFormatError& e) {
            // Any refusal must carry one of the two known message openings: a broken or oversized
            // template, or missing components.
            ASSERT_EQ(std::string(e.what()).rfind("REPT", 0) == 0 || std::string(e.what()).rfind("Report contains", 0) == 0, true)
                << e.what();
        }
    }
    // The campaign is only useful if some mutated inputs still parse, so at least one must be
    // read.
    EXPECT_GT(read, 0);  // some changes (a text's letters, a colour) still make a template
}

}  // namespace

// kMaxReptBytes itself is allowed through the size check, so all-0xFF input of that size must fail
// as a broken template, not as too large.
TEST(ReptFormat, TheSizeBoundIsMetBeforeAnyByteIsRead) {
    // Bytes up to the bound are read (and these are no template); one byte more is refused as
    // too large whatever they hold.
    const std::string atBound(kMaxReptBytes, '\xFF');
    try {
        readRept(atBound);
        ADD_FAILURE() << "read";
    } catch (const ReptTooLarge&) {
        ADD_FAILURE() << "refused as too large at the bound";
    } catch (const ReptFormatError&) {
    }
    try {
        // One byte over the bound fails with ReptTooLarge and its fixed message, before the
        // content is looked at.
        readRept(atBound + '\xFF');
        ADD_FAILURE() << "read";
    } catch (const ReptTooLarge& e) {
        EXPECT_STREQ(e.what(), "报表模板的大小超过4MB(一个报表模板最多4MB), 没有打开.");
    }
}
