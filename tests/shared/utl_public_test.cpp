/*
 * Tests the utl_public helpers against fixed expectations: semicolon-separated fields, dropping
 * the Initial Catalog entry of a connection string, small text helpers, copying between memory
 * streams and byte-array variants, the host name, message boxes and the report section names. Most
 * cases are tables of input and expected output walked by one loop, so a new case is one more row.
 * The message-box test swaps a recording UI service in and puts the previous one back before it
 * inspects what was recorded.
 */
#include "shared/utl_public.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace utl_public;
using orvex::ByteArray;
using orvex::MemoryStream;
using orvex::Variant;

TEST(utl_public, SeparatedFields) {
    // An empty text has no fields, while any other text has one more field than it has separators,
    // so "a;;b" counts the empty field in the middle.
    EXPECT_EQ(CountSeparatedFields("", ';'), 0);
    EXPECT_EQ(CountSeparatedFields("a", ';'), 1);
    EXPECT_EQ(CountSeparatedFields("a;;b", ';'), 3);

    const struct {
        const char* text;
        int n;
        const char* field;
    } gets[] = {{"a;b;c", 1, "b"}, {"a;b;c", 5, ""}, {"a;;b", 1, ""}, {"a;b;c", 0, "a"},
                {"a;b;c", 2, "c"}, {"a;b;c", -1, ""}, {"信;息", 1, "息"}};
    // Fields count from zero; a negative index or one past the end gives an empty field rather
    // than failing, and multibyte text splits only at the separator.
    for (const auto& c : gets) EXPECT_EQ(GetSeparatedField(c.text, ';', c.n), c.field) << c.text << " " << c.n;

    const struct {
        const char* text;
        int n;
        const char* rest;
    } removes[] = {{"a;b;c", 0, "b;c"}, {"a;b;c", 1, "a;c"}, {"a;b;c", 2, "a;b"},
                   {"a;b;c", 3, "a;b;c"}, {"abc", 0, ""}, {"a;b;c", -1, "a;b;c"}};
    // Removing a field also drops one separator next to it, so index 1 of "a;b;c" leaves "a;c"; an
    // index out of range returns the text unchanged, and removing the only field leaves an empty
    // text.
    for (const auto& c : removes) EXPECT_EQ(RemoveSeparatedField(c.text, ';', c.n), c.rest) << c.text << " " << c.n;
}

TEST(utl_public, RemoveInitialCatalog) {
    EXPECT_EQ(RemoveInitialCatalog("Provider=SQLite;Data Source=a.db"), "Provider=SQLite;Data Source=a.db");
    // Only the entry's own text goes, found without regard to case; the separators on both sides
    // of it stay, which leaves ";;" where it stood.
    EXPECT_EQ(RemoveInitialCatalog("Provider=SQLOLEDB.1;Initial Catalog=erp;Data Source=srv"),
              "Provider=SQLOLEDB.1;;Data Source=srv");
    EXPECT_EQ(RemoveInitialCatalog("Provider=SQLOLEDB.1;Data Source=srv;INITIAL CATALOG=erp"),
              "Provider=SQLOLEDB.1;Data Source=srv;;");
}

TEST(utl_public, TextHelpers) {
    // The suffix is what follows the last underscore: the whole text when there is none, empty
    // when the text ends in one.
    EXPECT_EQ(SuffixAfterUnderscore("sm_opr_name"), "name");
    EXPECT_EQ(SuffixAfterUnderscore("rid"), "rid");
    EXPECT_EQ(SuffixAfterUnderscore("sm_opr_"), "");
    EXPECT_EQ(ReplaceFirst("$p and $p", "$p", "x"), "x and $p");
    EXPECT_EQ(ReplaceFirst("a $p b", "$p", ""), "a  b");
    // Only the first match is replaced, and the match is case-sensitive, so "B" is not found in
    // "abc".
    EXPECT_EQ(ReplaceFirst("abc", "z", "y"), "abc");
    EXPECT_EQ(ReplaceFirst("abc", "B", "y"), "abc");
    // Spaces, tabs, line breaks and control characters such as \x01 are trimmed from both ends,
    // and all-blank text becomes empty.
    EXPECT_EQ(VarToTrimmedText(" \t\r\n 张三 \x01"), "张三");
    EXPECT_EQ(VarToTrimmedText("   "), "");
}

TEST(utl_public, StreamsAndByteArrays) {
    MemoryStream stream;
    Variant bytes;
    StreamToVarArray(stream, bytes);
    EXPECT_EQ(bytes, Variant(ByteArray{}));

    stream.write("ab", 2);
    // An empty byte array writes nothing, leaving the two bytes, but it still moves the position
    // back to 0.
    VarArrayToStream(Variant(ByteArray{}), stream);
    EXPECT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream.position(), 0u);

    // From position 1 the two bytes overwrite "b" and extend the stream to three bytes.
    stream.setPosition(1);
    VarArrayToStream(Variant(ByteArray{'X', 'Y'}), stream);  // written at the position, not after emptying
    EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()), "aXY");
    StreamToVarArray(stream, bytes);
    EXPECT_EQ(bytes, Variant(ByteArray{'a', 'X', 'Y'}));

    // A variant that holds text rather than bytes throws VariantError, and the stream keeps its
    // three bytes.
    EXPECT_THROW(VarArrayToStream(Variant("text"), stream), orvex::VariantError);
    EXPECT_EQ(stream.size(), 3u);
}

TEST(utl_public, LocalHostName) {
    char expected[256] = {};
    gethostname(expected, sizeof expected - 1);
    // The expected name is cut to its first 64 characters.
    EXPECT_EQ(GetLocalHostName(), std::string(expected).substr(0, 64));
}

TEST(utl_public, MessageBoxesGoThroughTheUiService) {
    auto recorder = std::make_shared<orvex::ui::RecordingUiService>();
    // The previous service is restored before any assertion runs, so a failing check cannot leave
    // the recorder installed for later tests.
    const auto previous = orvex::ui::installUiService(recorder);
    // The queued IDCANCEL is what the info box returns; the dialog is still expected to give mrOk.
    recorder->answer(orvex::ui::IDCANCEL);
    EXPECT_EQ(ShowInfoBox("连接失败", orvex::ui::MB_OKCANCEL | orvex::ui::MB_ICONERROR), orvex::ui::IDCANCEL);
    EXPECT_EQ(ShowMessageDlg("失败", orvex::ui::mbOK, orvex::ui::DialogKind::mtInformation), orvex::ui::mrOk);
    orvex::ui::installUiService(previous);

    const auto shown = recorder->shown();
    ASSERT_EQ(shown.size(), 2u);
    // The caption is not passed in, so ShowInfoBox supplies it.
    EXPECT_EQ(shown[0].caption, "信息");
    EXPECT_EQ(shown[0].text, "连接失败");
    EXPECT_EQ(shown[0].flags, orvex::ui::MB_OKCANCEL | orvex::ui::MB_ICONERROR);
    EXPECT_TRUE(shown[1].isDialog);
    EXPECT_EQ(shown[1].kind, orvex::ui::DialogKind::mtInformation);
    EXPECT_EQ(shown[1].buttons, unsigned{orvex::ui::mbOK});
}

TEST(utl_public, ReportSectionNames) {
    EXPECT_STREQ(ReportSectionNames[0], "MacSec");
    EXPECT_STREQ(ReportSectionNames[1], "MastSec");
    EXPECT_STREQ(ReportSectionNames[2], "DtlSec");
    EXPECT_STREQ(ReportSectionNames[3], "SubDtlSec");
}
