// 上移/下移 in a grid the user sorted or filtered, on SQLite in this process and on PostgreSQL
// through orvex-host, in the address book and the system options: while a click on a column title
// sorts the rows, the move buttons are off and say why (a neighbour in that sort is none in the
// stored order); rows tied at the largest order are not moved, in Chinese; a move acts in the
// whole sequence of the rows the window groups together, those a query hides included, and in no
// other group. What is stored is read by the database's own client (sqlite3, psql).
#include <QHeaderView>
#include <QPushButton>

#include "client/controls/ovcombobox.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "client/windows/query_dialog.h"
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
    void store(const char* name, const char* code, int order, const Variant& creator = Variant()) {
        run("insert into sm_partaker(orderno, name, code, creator) values(:o, :n, :c, :creator)",
            {{"o", Variant(std::int32_t(order))}, {"n", Variant(std::string(name))}, {"c", Variant(std::string(code))},
             {"creator", creator.isEmpty() ? opr_ : creator}});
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

// Both windows at once. 通讯录: P, Q and R at order 5 (查询码 Q), S at 6 and T at 20 (查询码 Z),
// and another operator's U and V at 5 and 6; 查询 查询码=Q shows P, Q and R; P moved down changes
// places with Q only: R stays after them, S after R, and the other operator's book is no part of
// the sequence. 系统选项: 打印方式's choices tied at 1 and 1, then 2, 日期格式's at 1 and 2; the second
// shown choice moved up changes places with the first only, and 日期格式's keep their orders.
TEST_P(SortedFilteredMoves, AMoveActsInTheWholeSequenceOfItsGroupShownOrHiddenAndInNoOtherGroup) {
    for (const char* name : {"P", "Q", "R"}) store(name, "Q", 5);
    store("S", "Z", 6);
    store("T", "Z", 20);
    const Variant other(addServerOperator("other", "别人", "secret"));
    store("U", "Q", 5, other);
    store("V", "Z", 6, other);
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    whenModal<TQueryDialog>([](TQueryDialog* dialog) {
        for (auto& edit : dialog->Edits())
            if (edit.declaration().column == "code") edit.setValue(Variant(std::string("Q")));
        dialog->OkButton()->click();
    });
    button("btn_query")->click();
    const std::vector<std::string> shown = shownNames();
    ASSERT_EQ(shown.size(), 3u) << "the query shows P, Q and R";
    clickRow(0);
    recorder->clear();
    button("btn_down")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{shown[1], shown[0], shown[2]}));
    EXPECT_EQ(order(shown[1]) + "," + order(shown[0]) + "," + order(shown[2]) + "," + order("S") + "," + order("T"),
              "5,6,7,8,20")
        << "the third shown row stays after the two, S after it, T where it was";
    EXPECT_EQ(order("U") + "," + order("V"), "5,6") << "another operator's book is left alone";
    // Opened again without the query, the rows stand as the user left them, S after them all.
    window()->close();
    ASSERT_NE(open("Tfrm_sm_partaker_mtn"), nullptr);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{shown[1], shown[0], shown[2], "S", "T"}));
    window()->close();

    run("insert into sm_sysctrl(orderno,name,ctype,descr) values(1,'打印方式','',''),(2,'日期格式','','')");
    run("insert into sm_sysctrl_desc(orderno,sysctrltype,deftag,name,descr) values"
        "(1,'打印方式','缺省','直接打印',''),(1,'打印方式','','预览后打印',''),(2,'打印方式','','不打印',''),"
        "(1,'日期格式','缺省','年月日',''),(2,'日期格式','','月日年','')");
    ASSERT_NE(open("Tfrm_sm_sysctrl_mtn"), nullptr);
    auto* options = qobject_cast<Tfrm_sm_sysctrl_mtn*>(window());
    ASSERT_NE(options, nullptr);
    options->NameCombo()->setCurrentIndex(options->NameCombo()->findText(QStringLiteral("打印方式")));
    QApplication::processEvents();
    const std::vector<std::string> choices = shownNames();
    ASSERT_EQ(choices.size(), 3u);
    ASSERT_EQ(choices[2], "不打印");
    const auto choiceOrder = [&](const std::string& name) {
        return toolAnswer("select orderno from sm_sysctrl_desc where name = '" + name + "'");
    };
    clickRow(1);
    recorder->clear();
    button("btn_up")->click();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{choices[1], choices[0], "不打印"}));
    EXPECT_EQ(choiceOrder(choices[1]) + "," + choiceOrder(choices[0]) + "," + choiceOrder("不打印"), "1,2,3");
    EXPECT_EQ(choiceOrder("年月日") + "," + choiceOrder("月日年"), "1,2") << "another option's choices stay";
}

}  // namespace
