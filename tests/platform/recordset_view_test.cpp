// The record set view: sort texts, the filter syntax, bookmarks across sorts and filters, Locate.
#include <gtest/gtest.h>

#include "platform/record_filter.h"
#include "platform/recordset_view.h"

using namespace orvex;

namespace {

// Six rows of people: code, name, amount, joined, active.
RecordsetView people() {
    RecordsetView view({{"code", AdoType::adInteger},
                        {"name", AdoType::adVarWChar, 20},
                        {"amount", AdoType::adDouble},
                        {"joined", AdoType::adDBDate},
                        {"active", AdoType::adBoolean}});
    view.appendRow({Variant(105), Variant("Bob"), Variant(12.5), Variant("2024-03-01"), Variant(true)});
    view.appendRow({Variant(20), Variant("alice"), Variant(3.0), Variant("2023-12-31"), Variant(false)});
    view.appendRow({Variant(300), Variant("O'Brien"), Variant::null(), Variant("2024-01-15"), Variant(true)});
    view.appendRow({Variant(101), Variant("张三"), Variant(99.0), Variant::null(), Variant(false)});
    view.appendRow({Variant(7), Variant("xavier"), Variant(-1.0), Variant("2022-06-30"), Variant(true)});
    view.appendRow({Variant(150), Variant::null(), Variant(0.0), Variant("2024-03-01"), Variant(false)});
    return view;
}

std::vector<int> codes(const RecordsetView& view) {
    std::vector<int> out;
    for (std::size_t row = 0; row < view.recordCount(); ++row) out.push_back(view.cellAt(row, 0).toInt32());
    return out;
}

}  // namespace

TEST(RecordsetView, SortTexts) {
    const struct {
        const char* sort;
        std::vector<int> expected;
    } cases[] = {
        {"", {105, 20, 300, 101, 7, 150}},                         // insertion order
        {"code", {7, 20, 101, 105, 150, 300}},                     // ASC is the default
        {"code DESC", {300, 150, 105, 101, 20, 7}},
        {"name ASC", {150, 105, 300, 20, 7, 101}},                 // null first, then bytes: "B" < "O" < "a" < "x" < UTF-8
        {"active DESC ,code ASC ", {7, 105, 300, 20, 101, 150}},   // the grid's own form, blanks around the comma
        {"joined,amount DESC", {101, 7, 20, 300, 105, 150}},        // nulls first; equal dates by amount descending
        {"[amount] asc", {300, 7, 150, 20, 105, 101}},
    };
    for (const auto& c : cases) {
        RecordsetView view = people();
        view.setSort(c.sort);
        EXPECT_EQ(codes(view), c.expected) << c.sort;
        EXPECT_EQ(view.sort(), c.sort);
    }
}

TEST(RecordsetView, SortTextsInAGivenTextOrder) {
    // Texts ordered by their length in bytes (equal lengths alike); nulls before every text.
    const auto byLength = [](const std::vector<std::string_view>& texts) {
        std::vector<std::uint32_t> ranks;
        for (std::string_view t : texts) ranks.push_back(static_cast<std::uint32_t>(t.size()));
        return ranks;
    };
    const struct {
        const char* sort;
        std::vector<int> expected;
    } cases[] = {
        {"name", {150, 105, 20, 101, 7, 300}},               // 张三 and xavier tie: insertion order
        {"name DESC", {300, 101, 7, 20, 105, 150}},           // ties keep their order, the null goes last
        {"name DESC, code", {300, 7, 101, 20, 105, 150}},
        {"active DESC, name", {105, 7, 300, 150, 20, 101}},
        {"code", {7, 20, 101, 105, 150, 300}},                // no texts: the order is not asked
    };
    for (const auto& c : cases) {
        RecordsetView view = people();
        view.setTextOrder(byLength);
        view.setSort(c.sort);
        EXPECT_EQ(codes(view), c.expected) << c.sort;
        view.setFilter("code <> 20");  // the order holds over the rows a filter leaves
        view.setFiltered(true);
        std::vector<int> left = c.expected;
        std::erase(left, 20);
        EXPECT_EQ(codes(view), left) << c.sort;
    }
    // Ranks far above the count of rows sort all the same.
    RecordsetView view = people();
    view.setTextOrder([](const std::vector<std::string_view>& texts) {
        std::vector<std::uint32_t> ranks;
        for (std::string_view t : texts) ranks.push_back(static_cast<std::uint32_t>(t.size()) * 1000000u);
        return ranks;
    });
    view.setSort("name DESC");
    EXPECT_EQ(codes(view), (std::vector<int>{300, 101, 7, 20, 105, 150}));
}

// A field of several kinds sorts as the database orders them: nulls, numbers, texts, bytes; a field
// made one later keeps its values and takes bytes; a filter given before passes over what it
// cannot compare, and none is taken over it afterwards.
TEST(RecordsetView, AFieldOfSeveralKindsSortsByKindThenValueAndFiltersPassOverBytes) {
    RecordsetView view({{"code", AdoType::adInteger}, {"any", AdoType::adInteger}});
    view.appendRow({Variant(1), Variant(5)});
    view.appendRow({Variant(2), Variant::null()});
    view.appendRow({Variant(3), Variant(-2)});
    EXPECT_THROW(view.appendRow({Variant(9), Variant(ByteArray{1})}), RecordsetError);
    view.setFilter("any > 0");
    view.holdAnyKind(1);
    EXPECT_EQ(view.fields()[1].type, AdoType::adVariant);
    view.appendRow({Variant(4), Variant(ByteArray{2})});
    view.appendRow({Variant(5), Variant("b")});
    view.appendRow({Variant(6), Variant(ByteArray{1})});
    view.appendRow({Variant(7), Variant(std::int64_t{99999999999})});
    view.appendRow({Variant(8), Variant(1.5)});
    view.setSort("any ASC");
    EXPECT_EQ(codes(view), (std::vector<int>{2, 3, 8, 1, 7, 5, 6, 4}));
    view.setSort("any DESC");
    EXPECT_EQ(codes(view), (std::vector<int>{4, 6, 5, 7, 1, 8, 3, 2}));
    view.setSort("");
    // The filter given while the field held numbers: only the numbers pass it.
    view.setFiltered(true);
    EXPECT_EQ(codes(view), (std::vector<int>{1, 7, 8}));
    EXPECT_THROW(view.setFilter("any > 1"), RecordsetError) << "no order to compare several kinds by";
}

TEST(RecordsetView, BadSortTextsAreRefusedAndChangeNothing) {
    for (const char* bad : {"nosuch", "code UP", "code,", ",code", "code ASC DESC x"}) {
        RecordsetView view = people();
        view.setSort("code DESC");
        EXPECT_THROW(view.setSort(bad), RecordsetError) << bad;
        EXPECT_EQ(view.sort(), "code DESC") << bad;
        EXPECT_EQ(codes(view).front(), 300) << bad;
    }
}

TEST(RecordsetView, FilterTexts) {
    const struct {
        const char* filter;
        std::vector<int> expected;
    } cases[] = {
        {"code > 100", {105, 300, 101, 150}},
        {"code >= 101 AND code <= 150", {105, 101, 150}},
        {"code < 20 or code = 300", {300, 7}},
        {"code <> 105", {20, 300, 101, 7, 150}},
        {"name = 'Bob'", {105}},
        {"name = 'bob'", {}},                                     // texts compare exactly
        {"name = 'O''Brien'", {300}},                             // a doubled quote is one quote
        {"name like '%x%'", {7}},
        {"name LIKE 'a%'", {20}},
        {"name like '%e'", {20}},
        {"name like '*ri*'", {300}},
        {"name like 'Bob'", {105}},
        {"name like '张%'", {101}},
        {"name like '%ba%'", {}},                                 // "Bob" then "alice": no text holds it
        {"name like '%eO%'", {}},
        {"name like '%ien%'", {300}},
        {"code > 100 and name like '%ri%'", {300}},               // a LIKE over the rows left by AND
        {"code < 100 or name like '%o%'", {105, 20, 7}},
        {"name like '%'", {105, 20, 300, 101, 7}},                // a null matches no pattern
        {"name = NULL", {150}},
        {"amount <> NULL and amount < 5", {20, 7, 150}},
        {"joined = #2024-03-01#", {105, 150}},
        {"joined > '2024-01-01'", {105, 300, 150}},
        {"active = true", {105, 300, 7}},
        {"active = 0", {20, 101, 150}},
        {"(code > 100 or code < 10) and (name like '%a%' or name = NULL)", {7, 150}},
        {"((code = 20) or ((code = 7) and (amount < 0))) or code = 999", {20, 7}},
        {"code > 100 and (name like '%o%' or (amount = 99 and name like '张%'))", {105, 101}},
        {"  ", {105, 20, 300, 101, 7, 150}},
    };
    for (const auto& c : cases) {
        RecordsetView view = people();
        view.setFilter(c.filter);
        view.setFiltered(true);
        EXPECT_EQ(codes(view), c.expected) << c.filter;
        view.setFiltered(false);
        EXPECT_EQ(view.recordCount(), 6u) << c.filter;
    }
}

TEST(RecordsetView, AnEscapeCharacterMakesLikeLookForWildcardsThemselves) {
    RecordsetView view({{"code", AdoType::adInteger}, {"name", AdoType::adVarWChar, 20}});
    const std::pair<int, const char*> rows[] = {{1, "50%"}, {2, "5*0"}, {3, "500"}, {4, "a_b"}, {5, "axb"},
                                                {6, "[x]"}, {7, "a!b"}, {8, "it's"}, {9, "A\\B"}};
    for (const auto& [code, name] : rows) view.appendRow({Variant(code), Variant(name)});
    const struct {
        const char* filter;
        std::vector<int> expected;
    } cases[] = {
        {"name like '%0%'", {1, 2, 3}},
        {"name like '%!%%' escape '!'", {1}},                    // "%" itself, anywhere
        {"name like '50!%' escape '!'", {1}},                    // the whole text "50%"
        {"name like '%!*%' ESCAPE '!'", {2}},
        {"name like '5!*0' escape '!'", {2}},
        {"name like '%!!%' escape '!'", {7}},                    // the escape character itself
        {"name like '%a!b%' escape '!'", {}},                    // "!b" is a plain "b": "ab" is nowhere
        {"name like '%_%'", {4}},                                // "_" and "[" are no wildcards
        {"name like '%[x]%'", {6}},
        {"name like '%''%'", {8}},
        {"name like 'A\\%'", {9}},                             // without ESCAPE a backslash is plain
        {"name like '5%' escape '!' or code = 4", {1, 2, 3, 4}},
        {"(name like '%!%%' escape '!') and code = 1", {1}},
    };
    for (const auto& c : cases) {
        view.setFilter(c.filter);
        view.setFiltered(true);
        EXPECT_EQ(codes(view), c.expected) << c.filter;
        view.setFiltered(false);
    }
    for (const char* bad : {"name like 'a' escape", "name like 'a' escape 'xy'", "name like 'a' escape ''",
                            "name like 'a!' escape '!'", "name = 'a' escape '!'", "name like 'a' escape 1"})
        EXPECT_THROW(view.setFilter(bad), RecordsetError) << bad;
}

TEST(RecordsetView, BadFilterTextsAreClearErrorsNamingTheText) {
    const char* bad[] = {
        "code >",            "code > 'abc'",     "nosuch = 1",     "(code = 1",          "code = 1)",
        "code = 1 and",      "name = 'open",     "code == 1",      "code 1",             "name = [x",
        "and code = 1",      "code = 1 or or",   "joined = 'no date'", "code = NULL and name > NULL",
        "code ! 1",          "",
    };
    for (const char* text : bad) {
        if (std::string(text).empty()) continue;
        RecordsetView view = people();
        view.setFilter("code > 100");
        view.setFiltered(true);
        try {
            view.setFilter(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const RecordsetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(view.filter(), "code > 100") << text;
        EXPECT_EQ(view.recordCount(), 4u) << text;
    }
}

TEST(RecordsetView, RecordNumbersRunOverTheView) {
    RecordsetView view = people();
    view.setSort("code");
    view.setFilter("code > 100");
    view.setFiltered(true);
    ASSERT_EQ(view.recordCount(), 4u);
    EXPECT_TRUE(view.setRecNo(2));
    EXPECT_EQ(view.value(0).toInt32(), 105);
    EXPECT_FALSE(view.setRecNo(0));
    EXPECT_FALSE(view.setRecNo(5));
    EXPECT_EQ(view.recNo(), 2u);
    view.last();
    EXPECT_FALSE(view.next());
    EXPECT_EQ(view.value(0).toInt32(), 300);
}

TEST(RecordsetView, BookmarksSurviveSortFilterAndDeletes) {
    RecordsetView view = people();
    ASSERT_TRUE(view.setRecNo(4));  // 101
    const auto mark = view.bookmark();
    view.setSort("name DESC");
    EXPECT_EQ(view.value(0).toInt32(), 101);  // the current record stays current
    view.first();
    view.setFilter("amount > 50 or code < 10");
    view.setFiltered(true);
    ASSERT_TRUE(view.gotoBookmark(mark));
    EXPECT_EQ(view.value(0).toInt32(), 101);

    view.setFilter("code < 100");  // 101 leaves the view: its bookmark is not valid in it
    EXPECT_FALSE(view.bookmarkValid(mark));
    EXPECT_FALSE(view.gotoBookmark(mark));
    view.setFiltered(false);
    EXPECT_TRUE(view.bookmarkValid(mark));

    // Deleting other rows keeps the bookmark; deleting its row ends it.
    view.setSort("");
    view.first();
    view.deleteCurrent();  // 105
    EXPECT_TRUE(view.gotoBookmark(mark));
    EXPECT_EQ(view.value(1).toText(), "张三");
    view.deleteCurrent();
    EXPECT_FALSE(view.bookmarkValid(mark));
    EXPECT_EQ(view.value(0).toInt32(), 7);  // the record after it became current
}

TEST(RecordsetView, LocateSearchesInViewOrder) {
    RecordsetView view = people();
    view.setSort("code DESC");
    EXPECT_TRUE(view.locate("ACTIVE", Variant(false)));
    EXPECT_EQ(view.value(0).toInt32(), 150);  // the first inactive one in view order, not storage order
    EXPECT_TRUE(view.locate("name", Variant("ALICE"), {.caseInsensitive = true}));
    EXPECT_EQ(view.recNo(), 5u);
    EXPECT_FALSE(view.locate("name", Variant("nobody")));
    EXPECT_EQ(view.recNo(), 5u);  // stays put
    EXPECT_THROW(view.locate("nosuch", Variant(1)), RecordsetError);
}

TEST(RecordsetView, FiltersSeeValuesChangedSinceTheLastFilter) {
    RecordsetView view = people();
    view.setFiltered(true);
    view.setFilter("code > 100 and amount >= 0");
    EXPECT_EQ(codes(view), (std::vector<int>{105, 101, 150}));
    view.setFiltered(false);
    view.setRecNo(2);  // alice
    view.setValue(0, Variant(400));
    view.setRecNo(3);  // O'Brien: no amount yet
    view.setValue(2, Variant(1.5));
    view.appendRow({Variant(500), Variant("new"), Variant(2.0), Variant::null(), Variant(true)});
    view.setFiltered(true);
    EXPECT_EQ(codes(view), (std::vector<int>{105, 400, 300, 101, 150, 500}));
    view.setFilter("amount < 2");
    EXPECT_EQ(codes(view), (std::vector<int>{300, 7, 150}));
    // A number field whose cells hold other kinds compares each cell as it is.
    RecordsetView money({{"code", AdoType::adInteger}, {"amount", AdoType::adCurrency}});
    money.appendRow({Variant(1), Variant(Currency{25000})});  // 2.5
    money.appendRow({Variant(2), Variant::null()});
    money.appendRow({Variant(3), Variant(Currency{5000})});  // 0.5
    money.setFiltered(true);
    money.setFilter("amount > 1");
    EXPECT_EQ(codes(money), std::vector<int>{1});
}

TEST(RecordsetView, ResetKeepsSortAndFilterButNotRows) {
    RecordsetView view = people();
    view.setSort("code DESC");
    view.setFilter("code > 100");
    view.setFiltered(true);
    view.reset(people().fields());
    EXPECT_EQ(view.recordCount(), 0u);
    EXPECT_EQ(view.sort(), "code DESC");
    EXPECT_EQ(view.filter(), "code > 100");
    EXPECT_TRUE(view.filtered());
    view.reset({{"other", AdoType::adInteger}});  // texts naming fields that are gone are dropped
    EXPECT_EQ(view.sort(), "");
    EXPECT_EQ(view.filter(), "");
}

TEST(RecordsetView, AppendedRowsTakeOverFittingValuesAndConvertOthers) {
    RecordsetView view({{"code", AdoType::adInteger}, {"name", AdoType::adVarWChar, 3}});
    view.appendRow({Variant("42"), Variant("abc")});
    EXPECT_EQ(view.value(0).type(), VarType::Int32);
    EXPECT_THROW(view.appendRow({Variant(1), Variant("abcd")}), RecordsetError);  // too long for the field
    EXPECT_EQ(view.recordCount(), 1u);
}
