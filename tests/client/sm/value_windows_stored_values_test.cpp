// The value windows (the dictionary's values, the glossary's entries) over values SQLite keeps in
// another kind than their column's: a byte array as a name, a use count or a mark. The window
// lists every row without a word, names such a value by its literal in the grid, leaves its edit
// empty, and a 修改 that leaves that edit empty keeps the value byte for byte (read back with
// sqlite3).
#include <QPushButton>

#include "client/sm/sm_datadic_desc_mtn_frm.h"
#include "client/sm/sm_glossary_desc_mtn_frm.h"
#include "tests/client/sm/value_window_controls.h"
#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

struct OddValue {
    const char* what;
    bool glossary;           // the glossary window, else the dictionary window
    const char* column;      // the column given a byte array in the row named 奇
    const char* literal;
    std::vector<std::string> listed;  // the grid's names, the new-entry row as ""
    int oddRow;              // where the row of 奇 is listed
    const char* renamed;     // the name 修改 sends for that row; nullptr: the name edit left empty
};

const OddValue kOddValues[] = {
    {"a byte array as a dictionary value's name", false, "name", "x'e58d95e4bd8d'",
     {"甲", "X'E58D95E4BD8D'", "乙", ""}, 1, nullptr},
    {"a byte array as a dictionary value's use count", false, "orderno", "x'01'", {"甲", "乙", "奇", ""}, 2, "丙"},
    {"a byte array as a glossary entry's name", true, "name", "x'e58d95e4bd8d'", {"甲", "X'E58D95E4BD8D'", "乙", ""},
     1, nullptr},
    {"a byte array as a glossary entry's mark", true, "selected", "x'01'", {"甲", "奇", "乙", ""}, 1, "丙"},
};

class ValueWindowsStoredValues : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(Backend::SQLite)) GTEST_SKIP();
    }

    std::unique_ptr<TValueGridWindow> open(bool glossary) {
        TOvParameters call;
        std::unique_ptr<TValueGridWindow> window;
        if (glossary) {
            call.SetParam("glossarytype", Variant("爱好"));
            window = std::make_unique<Tfrm_sm_glossary_desc_mtn>();
        } else {
            call.SetParam("datadictype", Variant("职务"));
            window = std::make_unique<Tfrm_sm_datadic_desc_mtn>();
        }
        window->SetGlobalParamstr(global());
        window->SetCallParamstr(call.GetData());
        window->InitForm();
        window->show();
        return window;
    }
    static std::vector<std::string> names(TValueGridWindow& w) {
        std::vector<std::string> rows;
        for (int r = 0; r < w.Rows()->rowCount(); ++r) rows.push_back(w.Rows()->Text(r, "name").toStdString());
        return rows;
    }
};

TEST_F(ValueWindowsStoredValues, AByteArrayIsListedNamedByItsLiteralAndKeptByAChangeOfAnotherField) {
    for (const OddValue& odd : kOddValues) {
        SCOPED_TRACE(odd.what);
        const std::string table = odd.glossary ? "sm_glossary_desc" : "sm_datadic_desc";
        const std::string key = odd.glossary ? "glossarytype" : "datadictype";
        const std::string type = odd.glossary ? "爱好" : "职务";
        run("delete from " + table);
        // Most used first in the dictionary; in the order numbers say in the glossary.
        const char* values[][2] = {{"甲", "3"}, {"奇", "2"}, {"乙", "1"}};
        for (int i = 0; i < 3; ++i)
            run("insert into " + table + "(orderno, " + key + ", name) values(" +
                (odd.glossary ? std::to_string(i + 1) : std::string(values[i][1])) + ", '" + type + "', '" +
                values[i][0] + "')");
        const std::string rid = toolAnswer("select rid from " + table + " where name = '奇'");
        run("update " + table + " set " + odd.column + " = " + odd.literal + " where rid = " + rid);
        const auto asStored = [&] {
            return toolAnswer("select typeof(" + std::string(odd.column) + ") || ':' || hex(" + odd.column + ") from " +
                              table + " where rid = " + rid);
        };
        const std::string before = asStored();
        ASSERT_EQ(before.substr(0, 5), "blob:");

        recorder->clear();
        auto w = open(odd.glossary);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "the values are listed without a word";
        EXPECT_EQ(names(*w), odd.listed) << "every value is listed";
        w->SelectRow(odd.oddRow);
        shootIfAsked(*w, std::string(odd.glossary ? "glossary" : "dictionary") + "_window_over_a_blob_" + odd.column);
        EXPECT_EQ(nameEdit(*w)->text().toStdString(), std::string(odd.column) == "name" ? "" : "奇");
        if (odd.renamed) nameEdit(*w)->SetValue(Variant(odd.renamed));
        QTest::mouseClick(valueButton(*w, "btn_update"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "the change is stored without a word";
        EXPECT_EQ(asStored(), before) << "the value no edit showed is kept byte for byte";
        if (odd.renamed) {
            EXPECT_EQ(toolAnswer("select name from " + table + " where rid = " + rid), odd.renamed);
        }
        EXPECT_EQ(names(*w)[static_cast<std::size_t>(odd.oddRow)],
                  odd.renamed ? std::string(odd.renamed) : odd.listed[static_cast<std::size_t>(odd.oddRow)]);
    }
}

}  // namespace
