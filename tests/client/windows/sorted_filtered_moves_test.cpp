// 上移/下移 in a grid the user sorted, on SQLite in this process and on PostgreSQL through
// orvex-host, in the address book: while a click on a column title sorts the rows, the move
// buttons are off and say why (a neighbour in that sort is none in the stored order); rows tied
// at the largest order are not moved, in Chinese. What is stored is read by the database's own
// client (sqlite3, psql).
#include <QHeaderView>
#include <QPushButton>

#include "tests/client/windows/window_fixture.h"

using orvex::Variant;

namespace {

class SortedFilteredMoves : public WindowTest, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!startServer(GetParam())) GTEST_SKIP() << "ORVEX_TEST_PG is not set";
        TOvParameters bag;
        bag.SetData(global());
        opr_ = bag.GetParam("Opr");
    }
    void store(const char* name, const char* code, int order) {
        run("insert into sm_partaker(orderno, name, code, creator) values(:o, :n, :c, :creator)",
            {{"o", Variant(std::int32_t(order))}, {"n", Variant(std::string(name))}, {"c", Variant(std::string(code))},
             {"creator", opr_}});
    }
    std::string order(const std::string& name) const {
        return toolAnswer("select orderno from sm_partaker where name = '" + name + "'");
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < dataRows(); ++row) names.push_back(gridValue(row, "name").toText());
        return names;
    }
    // A click on the title of the grid's name column.
    void clickNameTitle() {
        QHeaderView* titles = grid()->horizontalHeader();
        int column = 0;
        while (column < titles->count() &&
               (titles->isSectionHidden(column) || grid()->Column(column)->FieldName != QStringLiteral("sm_partaker_name")))
            ++column;
        ASSERT_LT(column, titles->count());
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 4, titles->height() / 2));
        QApplication::processEvents();
    }
    Variant opr_;
};

INSTANTIATE_TEST_SUITE_P(Backends, SortedFilteredMoves, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// Sorted by 名称 (a title click), 上移 and 下移 are off on every row and say why; the rows are
// stored as they were. Sorted no more (the title clicked twice more), they move again.
TEST_P(SortedFilteredMoves, WhileATitleClickSortsTheRowsTheyDoNotMoveAndTheButtonsSayWhy) {
    store("乙", "", 1);
    store("甲", "", 2);
    store("丙", "", 3);
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    const QString hint = button("btn_up")->toolTip();
    ASSERT_NO_FATAL_FAILURE(clickNameTitle());
    ASSERT_NE(shownNames(), (std::vector<std::string>{"乙", "甲", "丙"})) << "sorted by name";
    for (int row = 0; row < dataRows(); ++row) {
        SCOPED_TRACE(row);
        clickRow(row);
        EXPECT_FALSE(button("btn_up")->isEnabled());
        EXPECT_FALSE(button("btn_down")->isEnabled());
        EXPECT_EQ(button("btn_down")->toolTip(), QStringLiteral("按列排序时不能移动记录，请再单击排序的列标题，直到取消排序后再移动"));
        recorder->clear();
        button("btn_down")->click();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "no refusal: nothing was tried";
    }
    EXPECT_EQ(order("乙") + order("甲") + order("丙"), "123");

    ASSERT_NO_FATAL_FAILURE(clickNameTitle());
    ASSERT_NO_FATAL_FAILURE(clickNameTitle());
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"乙", "甲", "丙"})) << "in the stored order again";
    EXPECT_EQ(button("btn_up")->toolTip(), hint);
    clickRow(0);
    ASSERT_TRUE(button("btn_down")->isEnabled());
    recorder->clear();
    button("btn_down")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_EQ(order("甲") + order("乙") + order("丙"), "123");
}

// Rows tied at the largest order the column holds cannot be told apart by any order it can hold:
// a move among them is refused in Chinese, naming the range, and nothing is written.
TEST_P(SortedFilteredMoves, AMoveAmongRowsTiedAtTheLargestOrderIsRefusedNamingTheRange) {
    store("甲", "", 2147483647);
    store("乙", "", 2147483647);
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    ASSERT_EQ(dataRows(), 2);
    const std::vector<std::string> before = shownNames();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        clickRow(row);
        recorder->clear();
        button(row == 0 ? "btn_down" : "btn_up")->click();
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"[通讯录(sm_partaker)]的[记录顺序]移动后将超出可以保存的范围("
                                                         "2147483647)，本次移动未执行!"});
        EXPECT_EQ(order("甲") + "," + order("乙"), "2147483647,2147483647") << "nothing written";
        EXPECT_EQ(shownNames(), before);
    }
}

}  // namespace
