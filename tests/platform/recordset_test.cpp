#include "platform/recordset.h"

#include <gtest/gtest.h>

#include "platform/formats.h"

using namespace orvex;

namespace {

Recordset people() {
    Recordset rs({{"rid", AdoType::adInteger, 4, false},
                  {"name", AdoType::adVarChar, 10, true},
                  {"born", AdoType::adDBDate, 6, true}});
    rs.appendRow({1, "Ann", formats::encodeDate(1990, 1, 2)});
    rs.appendRow({2, "Bob", Variant::null()});
    rs.appendRow({3, "张三", "2000-05-06"});
    return rs;
}

}  // namespace

TEST(Recordset, FieldsAreFoundWithoutRegardToCase) {
    const Recordset rs = people();
    EXPECT_EQ(rs.fieldIndex("NAME"), 1u);
    EXPECT_EQ(rs.findField("missing"), -1);
    EXPECT_THROW(rs.fieldIndex("missing"), RecordsetError);
}

TEST(Recordset, CursorWalksRowsAndStopsAtEof) {
    Recordset rs = people();
    std::vector<std::string> names;
    for (rs.first(); !rs.eof(); rs.next()) names.push_back(rs.value("name").text());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "张三"}));
    EXPECT_THROW(rs.value(0), RecordsetError);
    EXPECT_THROW(rs.next(), RecordsetError);
    rs.last();
    EXPECT_EQ(rs.value("rid").integer(), 3);
}

TEST(Recordset, ValuesAreConvertedToTheFieldType) {
    Recordset rs = people();
    rs.moveTo(2);
    EXPECT_EQ(rs.value("born").type(), VarType::Date);
    EXPECT_EQ(formats::isoDate(rs.value("born").dateTime()), "2000-05-06");
    rs.setValue("rid", "7");
    EXPECT_EQ(rs.value("rid").type(), VarType::Int32);
    rs.setValue("born", formats::encodeDateTime({2001, 1, 1}, {15, 30, 0, 0}));
    EXPECT_EQ(rs.value("born"), Variant(formats::encodeDate(2001, 1, 1)));  // a date field drops the time
    rs.post();
}

TEST(Recordset, CurrencyFieldsConvertTextsAndDecimalsExactly) {
    Recordset rs({{"amount", AdoType::adCurrency, 8}});
    const struct {
        Variant value;
        std::int64_t scaled;
    } cases[] = {
        {Variant("922337203685477.5807"), INT64_MAX},
        {Variant("-922337203685477.5808"), INT64_MIN},
        {Variant("1.00005"), 10000},   // half to even
        {Variant("1.00015"), 10002},
        {Variant(Decimal::fromString("-2.5")), -25000},
        {Variant(7), 70000},
        {Variant(0.1), 1000},
    };
    for (const auto& c : cases) {
        rs.appendRow({c.value});
        EXPECT_EQ(rs.value(0).currency().scaled, c.scaled) << c.value.toText();
    }
    EXPECT_THROW(rs.appendRow({Variant("922337203685477.5808")}), RecordsetError);
}

TEST(Recordset, RefusesValuesThatDoNotFitAndKeepsTheRow) {
    Recordset rs = people();
    rs.first();
    EXPECT_THROW(rs.setValue("name", "一二三四五六"), RecordsetError);  // 12 GBK bytes into 10
    EXPECT_THROW(rs.setValue("rid", std::int64_t{1} << 40), RecordsetError);
    EXPECT_THROW(rs.setValue("rid", "x"), RecordsetError);
    EXPECT_THROW(rs.setValue("born", "yesterday"), RecordsetError);
    EXPECT_EQ(rs.value("name").text(), "Ann");
    rs.setValue("name", "一二三四五");  // exactly 10 bytes
    rs.post();
}

TEST(Recordset, RowsTakenFromAnotherSetFitTheirFieldsCountedInGbkBytes) {
    // From a text field without a size into one of four GBK bytes: each row alone, as a grid
    // loads a query's rows; what is too long is refused and leaves the rows before it.
    const struct {
        const char* text;
        bool fits;
    } cases[] = {
        {"abcd", true},    // 4 bytes either way
        {"普通", true},    // 6 bytes of UTF-8, 4 of GBK
        {"abcde", false},  // 5 bytes
        {"普通话", false},  // 6 GBK bytes
        {"a普通", false},   // 5 GBK bytes
        {"ab", true},
    };
    for (const auto& c : cases) {
        Recordset source({{"name", AdoType::adVarChar, 0, true}});
        source.appendRow({c.text});
        Recordset target({{"code", AdoType::adInteger, 4, true}, {"name", AdoType::adVarChar, 4, true}});
        target.appendRow({1, "x"});
        if (c.fits) {
            target.appendRowsFrom(source, {{0, 1}});
            ASSERT_EQ(target.recordCount(), 2u) << c.text;
            EXPECT_EQ(target.cell(1, 1).text(), c.text);
            EXPECT_TRUE(target.cell(1, 0).isNull());
        } else {
            EXPECT_THROW(target.appendRowsFrom(source, {{0, 1}}), RecordsetError) << c.text;
            EXPECT_EQ(target.recordCount(), 1u) << c.text;
        }
    }
}

// A decoded set makes its values as they are read; rows taken from it take its values whether or
// not they were read before, a field taken into two fields gives both its value, and the decoded
// set reads and encodes as before afterwards, also after a row it could not give was refused.
TEST(Recordset, RowsTakenFromADecodedSetLeaveItAsItWas) {
    Recordset original({{"rid", AdoType::adInteger, 4, true}, {"name", AdoType::adVarChar, 0, true}});
    for (int i = 0; i < 150; ++i)  // three blocks of rows, the last one short
        original.appendRow({i, i % 7 == 0 ? Variant::null() : Variant("名称 a rather long text " + std::to_string(i))});
    const std::string bytes = original.encode();
    const auto same = [&](const Recordset& rs) {
        for (std::size_t row = 0; row < original.recordCount(); ++row)
            for (std::size_t field = 0; field < 2; ++field)
                if (!(rs.cell(row, field) == original.cell(row, field))) return false;
        return rs.encode() == bytes;
    };
    struct Case {
        const char* name;
        std::size_t readFirst;  // a row of the decoded set read before (its block made): 150 none
        std::int32_t nameSize;  // of the target's name fields: 0 any
        bool fits;
    };
    const Case cases[] = {
        {"nothing read before", 150, 0, true},
        {"a row of the middle block read before", 70, 0, true},
        {"a row too long for the target", 150, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recordset decoded = Recordset::decode(std::string(bytes));
        if (c.readFirst < original.recordCount()) {
            EXPECT_EQ(decoded.cell(c.readFirst, 1), original.cell(c.readFirst, 1));
        }
        Recordset target({{"rid", AdoType::adInteger, 4, true},
                          {"name", AdoType::adVarChar, c.nameSize, true},
                          {"again", AdoType::adVarChar, c.nameSize, true}});
        if (!c.fits) {
            EXPECT_THROW(target.appendRowsFrom(decoded, {{0, 0}, {1, 1}, {1, 2}}), RecordsetError);
            EXPECT_TRUE(same(decoded));
            continue;
        }
        target.appendRowsFrom(decoded, {{0, 0}, {1, 1}, {1, 2}});
        ASSERT_EQ(target.recordCount(), original.recordCount());
        for (std::size_t row = 0; row < original.recordCount(); ++row) {
            EXPECT_EQ(target.cell(row, 0), original.cell(row, 0)) << row;
            EXPECT_EQ(target.cell(row, 1), original.cell(row, 1)) << row;
            EXPECT_EQ(target.cell(row, 2), original.cell(row, 1)) << row;
        }
        EXPECT_TRUE(same(decoded));
    }
}

TEST(Recordset, ReopeningWithOtherFieldsGivesAnEmptySetOfThem) {
    Recordset rs = people();
    rs.reopen({{"code", AdoType::adInteger, 4, true}, {"city", AdoType::adVarChar, 4, true}});
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 0u);
    ASSERT_EQ(rs.fieldCount(), 2u);
    EXPECT_EQ(rs.findField("name"), -1);
    rs.appendRow({7, "北京"});
    EXPECT_EQ(rs.cell(0, 0).toInt32(), 7);
    EXPECT_EQ(rs.cell(0, 1).text(), "北京");
    EXPECT_THROW(rs.appendRow({8, "北京市"}), RecordsetError);  // the new field's size holds
    Recordset closed;
    closed.reopen({{"code", AdoType::adInteger, 4, true}});
    EXPECT_TRUE(closed.isOpen());
}

TEST(Recordset, WholeRowsHandedOverAreConvertedOrRefusedBeforeAnyGoesIn) {
    const auto cellsOf = [](std::initializer_list<Variant> values) { return Recordset::Cells(values); };
    // Into a set that has rows: converted where the field stores another form, after the rows.
    Recordset rs = people();
    rs.appendRows(cellsOf({Variant(std::int64_t{4}), "Dan", "2001-02-03", 5.0, Variant::null(), Variant::null()}));
    ASSERT_EQ(rs.recordCount(), 5u);
    EXPECT_EQ(rs.cell(3, 0).type(), VarType::Int32);
    EXPECT_EQ(rs.cell(3, 0).toInt32(), 4);
    EXPECT_EQ(rs.cell(3, 2).type(), rs.cell(0, 2).type());
    EXPECT_EQ(rs.cell(4, 0).toInt32(), 5);
    EXPECT_EQ(rs.position(), 4);

    // Each refusal leaves the set as it was, the rows before the bad one included.
    const struct {
        const char* why;
        Recordset::Cells cells;
    } refused[] = {
        {"not whole rows", cellsOf({6, "Eve"})},
        {"too long for its field", cellsOf({6, "Eve", Variant::null(), 7, "name of eleven", Variant::null()})},
        {"Null where the field takes none", cellsOf({6, "Eve", Variant::null(), Variant::null(), "Fay", Variant::null()})},
        {"not a number", cellsOf({6, "Eve", Variant::null(), "seven", "Fay", Variant::null()})},
    };
    for (const auto& c : refused) {
        Recordset::Cells cells = c.cells;
        EXPECT_THROW(rs.appendRows(std::move(cells)), RecordsetError) << c.why;
        EXPECT_EQ(rs.recordCount(), 5u) << c.why;
        EXPECT_EQ(rs.cell(4, 0).toInt32(), 5) << c.why;
    }

    // Into a new set: the storage is taken over as it is; a reopened set keeps its own memory.
    Recordset::Cells many;
    for (int i = 0; i < 1000; ++i) many.insert(many.end(), {Variant(i), Variant("n" + std::to_string(i))});
    const Variant* storage = many.data();
    Recordset fresh({{"rid", AdoType::adInteger, 4, false}, {"name", AdoType::adVarChar, 10, true}});
    fresh.appendRows(std::move(many));
    ASSERT_EQ(fresh.recordCount(), 1000u);
    EXPECT_EQ(&fresh.cell(0, 0), storage);
    EXPECT_EQ(fresh.cell(999, 1).text(), "n999");
    const Variant* kept = &fresh.cell(0, 0);
    fresh.reopen(fresh.fields());
    fresh.appendRows(cellsOf({1, "one"}));
    EXPECT_EQ(&fresh.cell(0, 0), kept);
    EXPECT_EQ(fresh.recordCount(), 1u);
}

TEST(Recordset, AppendPostCancelDelete) {
    Recordset rs = people();
    rs.append();
    EXPECT_THROW(rs.post(), RecordsetError);  // rid may not be Null
    rs.setValue("rid", 4);
    rs.post();
    EXPECT_EQ(rs.recordCount(), 4u);

    rs.append();
    rs.cancel();
    EXPECT_EQ(rs.recordCount(), 4u);

    rs.first();
    rs.setValue("name", "Changed");
    rs.cancel();
    EXPECT_EQ(rs.value("name").text(), "Ann");

    rs.moveTo(1);
    rs.deleteRow();
    EXPECT_EQ(rs.value("name").text(), "张三");
    rs.last();
    rs.deleteRow();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 2u);
}

TEST(Recordset, LocateMatchesExactlyOrAsAsked) {
    Recordset rs = people();
    EXPECT_TRUE(rs.locate({"name"}, {"Bob"}));
    EXPECT_EQ(rs.value("rid").integer(), 2);
    EXPECT_FALSE(rs.locate({"name"}, {"bob"}));
    EXPECT_EQ(rs.value("rid").integer(), 2);  // cursor stays
    EXPECT_TRUE(rs.locate({"name"}, {"bob"}, {.caseInsensitive = true}));
    EXPECT_TRUE(rs.locate({"NAME", "rid"}, {"张", 3}, {.partialKey = true}));
    EXPECT_EQ(rs.value("rid").integer(), 3);
}

TEST(Recordset, ClosedSetRefusesWork) {
    Recordset rs = people();
    rs.close();
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 0u);
    EXPECT_THROW(rs.append(), RecordsetError);
}
