/*
 * Tests TOvParameters, a bag of named values kept in a record set of eight columns: a name plus
 * one column for each kind of value. Names are matched without regard to case and stored
 * lower-cased and cut to 30 bytes. A value lands in the column of its kind and reads back as text,
 * except blobs, which stay bytes. GetData and SetData carry the bag as a Variant holding the
 * record set, which is how it crosses the wire, and MergeData folds in another bag's rows.
 */
#include "shared/ovparameters.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/formats.h"

using namespace orvex;

namespace {

// Names come in row order, and that order changes when setting a name again moves its row to the
// end.
std::vector<std::string> names(const TOvParameters& bag) {
    std::vector<std::string> out;
    for (int i = 0; i < bag.ParamCount(); ++i) out.push_back(bag.GetParamName(i));
    return out;
}

// The column that holds the value of a named parameter, read from the variant form.
std::string columnOf(const TOvParameters& bag, const std::string& name) {
    // Rows are found by their stored lower-case name. The first non-null value column after the
    // name column is the one reported.
    const auto rs = bag.GetData().recordset();
    for (std::size_t row = 0; row < rs->recordCount(); ++row) {
        if (rs->cell(row, 0).text() != name) continue;
        for (std::size_t f = 1; f < rs->fieldCount(); ++f)
            if (!rs->cell(row, f).isNull()) return rs->fields()[f].name;
        return "none";
    }
    return "absent";
}

}  // namespace

TEST(TOvParameters, ValuesGoToTheColumnOfTheirKindAndReadBackAsText) {
    // The value carries a time of day as well as a date, so the case shows that reading it back
    // drops the time.
    const DateTime today1530 = formats::encodeDateTime({2026, 12, 13}, {15, 30, 0, 0});
    // Integers of any width that fit 32 bits go to ParamInteger, and reals to ParamFloat.
    // Currency, counted in ten-thousandths, goes as text, so 12345 reads back as 1.2345. Text of
    // 255 characters stays in ParamString, while 256 spill into ParamMemo. Null fills no column.
    const struct {
        Variant value;
        const char* column;
        Variant read;
    } cases[] = {
        {Variant(5), "ParamInteger", Variant("5")},
        {Variant(std::int8_t{-3}), "ParamInteger", Variant("-3")},
        {Variant(std::uint16_t{65535}), "ParamInteger", Variant("65535")},
        {Variant(std::int64_t{-2147483648LL}), "ParamInteger", Variant("-2147483648")},
        {Variant(2.5), "ParamFloat", Variant("2.5")},
        {Variant(1.5f), "ParamFloat", Variant("1.5")},
        // An amount or a decimal keeps every digit: its text, not a real.
        {Variant(Currency{12345}), "ParamString", Variant("1.2345")},
        {Variant(Currency{1000000000000000100}), "ParamString", Variant("100000000000000.01")},
        {Variant(Decimal::fromString("3.25")), "ParamString", Variant("3.25")},
        {Variant(Decimal::fromString("12345678901234567.89")), "ParamString", Variant("12345678901234567.89")},
        {Variant(today1530), "ParamDateTime", Variant("2026-12-13")},
        {Variant(true), "ParamBoolean", Variant("True")},
        {Variant(false), "ParamBoolean", Variant("False")},
        {Variant(""), "ParamString", Variant("")},
        {Variant(std::string(255, 'a')), "ParamString", Variant(std::string(255, 'a'))},
        {Variant(std::string(256, 'a')), "ParamMemo", Variant(std::string(256, 'a'))},
        {Variant(ByteArray{0, 1, 255}), "ParamBlob", Variant(ByteArray{0, 1, 255})},
        {Variant(ByteArray{}), "ParamBlob", Variant(ByteArray{})},
        {Variant::null(), "none", Variant()},
    };
    for (const auto& c : cases) {
        TOvParameters bag;
        bag.SetParam("Value", c.value);
        // The lookup "value" and the read "VALUE" both find the name stored from "Value", since
        // names are lower-cased.
        EXPECT_EQ(columnOf(bag, "value"), c.column) << c.value.toText();
        EXPECT_EQ(bag.GetParam("VALUE"), c.read) << c.column;
    }
}

TEST(TOvParameters, TextsAreMeasuredInGbkBytes) {
    // Each 中 is two GBK bytes but three in UTF-8, so 127 of them make 254 bytes and the limit is
    // measured in GBK.
    std::string chinese;
    for (int i = 0; i < 127; ++i) chinese += "中";
    TOvParameters bag;
    bag.SetParam("a", chinese + "a");  // 255 bytes
    bag.SetParam("b", chinese + "中");  // 128 characters, 256 bytes
    EXPECT_EQ(columnOf(bag, "a"), "ParamString");
    EXPECT_EQ(columnOf(bag, "b"), "ParamMemo");
    // ParamMemo gives back the UTF-8 text whole.
    EXPECT_EQ(bag.GetParam("b").text(), chinese + "中");
}

TEST(TOvParameters, TodayAtHalfPastThreeReadsBackAsTodaysDate) {
    // The date comes from the local clock, so the date read back is today in the local time zone
    // on whatever day the test runs.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const formats::Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    TOvParameters bag;
    bag.SetParam("ServerDate", formats::encodeDateTime(today, {15, 30, 0, 0}));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", today.year, today.month, today.day);
    EXPECT_EQ(bag.GetParam("serverdate").text(), expected);
}

TEST(TOvParameters, NamesAreLowerCasedCutAndKeptInTheOrderLastSet) {
    TOvParameters bag;
    bag.SetParam("Opr", 5);
    EXPECT_EQ(bag.GetParam("opr").text(), "5");
    EXPECT_EQ(bag.GetParamName(0), "opr");

    bag.Clear();
    bag.SetParam("a", 1);
    bag.SetParam("b", 2);
    // Setting "A" replaces a's value and moves its row to the end, hence b before a.
    bag.SetParam("A", 3);
    EXPECT_EQ(names(bag), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(bag.GetParam("a").text(), "3");

    // A name longer than 30 bytes is stored cut, and found again under its full spelling.
    const std::string longName = "A" + std::string(40, 'x');
    // The same long name is set twice. The second value replaces the first, so there are three
    // rows, not four.
    bag.SetParam(longName, "first");
    bag.SetParam(longName, "second");
    EXPECT_EQ(bag.ParamCount(), 3);
    // The name is lower-cased and cut to 30 bytes: "a" plus 29 x.
    EXPECT_EQ(bag.GetParamName(2), "a" + std::string(29, 'x'));
    EXPECT_EQ(bag.GetParam(longName).text(), "second");
}

TEST(TOvParameters, NamesAnotherProgramStoredInAnyCaseAreFound) {
    // A bag built elsewhere (a client in another language) may keep "DBConnStr" as it wrote it.
    auto rows = std::make_shared<orvex::Recordset>(TOvParameters::FieldDefs());
    // Eight cells, matching FieldDefs: the name as the other program spelt it, the string value,
    // and nulls for the six other value columns.
    rows->appendRow({"DBConnStr", "Provider=SQLite;Data Source=/tmp/x.db", orvex::Variant::null(), orvex::Variant::null(),
                     orvex::Variant::null(), orvex::Variant::null(), orvex::Variant::null(), orvex::Variant::null()});
    rows->post();
    TOvParameters bag;
    bag.SetData(orvex::Variant(rows));
    EXPECT_EQ(bag.GetParam("DBconnStr").text(), "Provider=SQLite;Data Source=/tmp/x.db");
    EXPECT_EQ(bag.GetParam("dbconnstr").text(), "Provider=SQLite;Data Source=/tmp/x.db");
    bag.SetParam("DBCONNSTR", "other");  // replaces the row rather than adding a second
    EXPECT_EQ(bag.ParamCount(), 1);
    EXPECT_EQ(bag.GetParam("DBconnStr").text(), "other");
}

TEST(TOvParameters, UnassignedRemovesNullKeepsARowWithoutValue) {
    TOvParameters bag;
    bag.SetParam("a", 1);
    // A null value keeps a row whose value reads empty. An unassigned Variant removes the row, and
    // removing a name that is absent does nothing.
    bag.SetParam("b", Variant::null());
    EXPECT_EQ(bag.ParamCount(), 2);
    EXPECT_EQ(names(bag), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(bag.GetParam("b").isEmpty());
    bag.SetParam("a", Variant());
    EXPECT_EQ(bag.ParamCount(), 1);
    bag.SetParam("absent", Variant());
    EXPECT_EQ(bag.ParamCount(), 1);
}

TEST(TOvParameters, ReadingPastTheEndOrAbsentNamesIsQuiet) {
    TOvParameters bag;
    bag.SetParam("a", 1);
    // Index 1 is past the only row, and like -1 it gives an empty result rather than throwing.
    EXPECT_EQ(bag.GetParamName(1), "");
    EXPECT_TRUE(bag.GetParamByIndex(1).isEmpty());
    EXPECT_TRUE(bag.GetParamByIndex(-1).isEmpty());
    EXPECT_TRUE(bag.GetParam("missing").isEmpty());
    EXPECT_EQ(bag.GetParamByIndex(0).text(), "1");
}

TEST(TOvParameters, ValuesTheBagCannotHoldFailAndKeepTheOldRow) {
    TOvParameters bag;
    bag.SetParam("n", 1);
    // One shifted by 32 bits is past the 32-bit range, and a record set is no storable kind. Both
    // throw VariantError, and the earlier value 1 stays.
    EXPECT_THROW(bag.SetParam("n", std::int64_t{1} << 32), VariantError);
    EXPECT_THROW(bag.SetParam("n", std::make_shared<Recordset>()), VariantError);
    EXPECT_EQ(bag.GetParam("n").text(), "1");
}

TEST(TOvParameters, VariantFormIsADetachedRecordSetWithTheEightColumns) {
    TOvParameters bag;
    // Even an empty bag gives an open record set, with the eight columns and no rows.
    const Variant emptyForm = bag.GetData();
    ASSERT_TRUE(emptyForm.isRecordset());
    const auto rs = emptyForm.recordset();
    EXPECT_EQ(rs->recordCount(), 0u);
    const std::vector<std::pair<std::string, AdoType>> expected = {
        {"ParamName", AdoType::adVarChar},        {"ParamString", AdoType::adVarChar},
        {"ParamInteger", AdoType::adInteger},     {"ParamFloat", AdoType::adDouble},
        {"ParamDateTime", AdoType::adDBDate},     {"ParamBoolean", AdoType::adBoolean},
        {"ParamBlob", AdoType::adLongVarBinary},  {"ParamMemo", AdoType::adLongVarChar}};
    ASSERT_EQ(rs->fieldCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rs->fields()[i].name, expected[i].first);
        EXPECT_EQ(rs->fields()[i].type, expected[i].second);
    }
    // ParamName is 30 wide and ParamString 255, matching the cut applied to names and the point
    // where text moves to ParamMemo.
    EXPECT_EQ(rs->fields()[0].definedSize, 30);
    EXPECT_EQ(rs->fields()[1].definedSize, 255);

    bag.SetParam("a", "x");
    const Variant form = bag.GetData();
    bag.SetParam("a", "changed");
    TOvParameters other;
    other.SetData(form);
    EXPECT_EQ(other.GetParam("a").text(), "x");  // later changes do not reach the form

    // Setting an open but empty record set empties the bag rather than being ignored.
    other.SetData(emptyForm);
    EXPECT_EQ(other.ParamCount(), 0);
}

TEST(TOvParameters, SetDataSurvivesTheWireAndWorksOnTheReceivedSet) {
    TOvParameters client;
    client.SetParam("DBconnStr", "Provider=SQLite;Data Source=x.db");
    client.SetParam("blob", ByteArray{9, 8, 7});
    // Encoding and decoding stand in for the wire, and the blob must keep its bytes through them.
    const Recordset received = Recordset::decode(client.GetData().recordset()->encode());
    auto shared = std::make_shared<Recordset>(received);
    TOvParameters server;
    // The received set holds two rows, so after SetParam("new") the shared set counts three,
    // showing that SetData did not copy it.
    server.SetData(Variant(shared));
    EXPECT_EQ(server.GetParam("dbconnstr").text(), "Provider=SQLite;Data Source=x.db");
    EXPECT_EQ(server.GetParam("blob"), Variant(ByteArray{9, 8, 7}));
    server.SetParam("new", 1);
    EXPECT_EQ(shared->recordCount(), 3u);  // the bag works on the received record set itself
}

TEST(TOvParameters, SetDataEmptiesOnUnassignedOrEmptyTextAndIgnoresOthers) {
    // An unassigned Variant or an empty text clears the bag. Null, a number, other text, a null
    // record set pointer and a record set never opened are all ignored and leave both rows.
    const struct {
        Variant data;
        int count;
    } cases[] = {
        {Variant(), 0},
        {Variant(""), 0},
        {Variant::null(), 2},
        {Variant(5), 2},
        {Variant("text"), 2},
        {Variant(std::shared_ptr<Recordset>()), 2},
        {Variant(std::make_shared<Recordset>()), 2},  // not open
    };
    for (const auto& c : cases) {
        TOvParameters bag;
        bag.SetParam("a", 1);
        bag.SetParam("b", 2);
        EXPECT_NO_THROW(bag.SetData(c.data));
        EXPECT_EQ(bag.ParamCount(), c.count) << varTypeName(c.data.type());
    }
}

TEST(TOvParameters, MergeReplacesMovesAndAddsAsText) {
    TOvParameters bag, settings;
    bag.SetParam("product", "old");
    bag.SetParam("client", "pc1");
    settings.SetParam("Product", "ERP");
    settings.SetParam("SvrPath", "C:\\Orvex\\");
    settings.SetParam("Port", 5135);
    settings.SetParam("Gone", Variant::null());
    bag.SetParam("gone", "x");
    // Gone is null in settings, and gone is absent after the merge. Product is replaced and moved
    // after client, svrpath and port are appended, and port's integer arrives as the text 5135.
    bag.MergeData(settings.GetData());
    EXPECT_EQ(names(bag), (std::vector<std::string>{"client", "product", "svrpath", "port"}));
    EXPECT_EQ(bag.GetParam("product").text(), "ERP");
    EXPECT_EQ(bag.GetParam("port"), Variant("5135"));

    // An unassigned Variant merges nothing, but null or a number is refused with VariantError,
    // unlike SetData, which ignores them.
    bag.MergeData(Variant());
    EXPECT_EQ(bag.ParamCount(), 4);
    EXPECT_THROW(bag.MergeData(Variant::null()), VariantError);
    EXPECT_THROW(bag.MergeData(Variant(3)), VariantError);

    bag.MergeData(bag.GetData());  // merging itself changes nothing but the order
    EXPECT_EQ(bag.ParamCount(), 4);
}

TEST(TOvParameters, StreamsAndByteArrays) {
    MemoryStream stream;
    stream.write("old", 3);
    TOvParameters::VarArrayToStream(Variant(ByteArray{1, 2, 3, 4}), stream);
    EXPECT_EQ(stream.bytes(), (std::vector<std::uint8_t>{1, 2, 3, 4}));  // emptied first
    // The stream is rewound to position 0, so StreamToVarArray reads all four bytes from the
    // start.
    EXPECT_EQ(stream.position(), 0u);
    Variant out;
    TOvParameters::StreamToVarArray(stream, out);
    EXPECT_EQ(out, Variant(ByteArray{1, 2, 3, 4}));
}

TEST(TOvParameters, CopiesAreIndependent) {
    TOvParameters a;
    a.SetParam("x", 1);
    // The copy gets its own record set, so changing b leaves a at 1.
    TOvParameters b = a;
    b.SetParam("x", 2);
    EXPECT_EQ(a.GetParam("x").text(), "1");
}
