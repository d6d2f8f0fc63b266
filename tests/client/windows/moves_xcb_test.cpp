// Moves on a real X server, on SQLite in this process and on PostgreSQL through orvex-host, driven
// by the X server's own mouse (xdotool, through XTest): 系统选项 moves a choice among its own
// option's choices, though every option numbers its choices from 1 (with ORVEX_SHOTS, a picture of
// the window after the move). What the database holds is read by its own client (sqlite3, psql).
// The program runs under xvfb-run with QT_QPA_PLATFORM=xcb; elsewhere it is skipped.
#include <string>
#include <vector>

#include <QScreen>

#include "client/controls/ovcombobox.h"
#include "client/sm/sm_sysctrl_mtn_frm.h"
#include "client/windows/maintenance_window.h"
#include "tests/client/windows/x_window_fixture.h"
#include "tests/client/x_server_input.h"

namespace {

// Clicks the point of the widget with the X server's mouse.
void clickAt(QWidget* widget, QPoint point) {
    const QPoint at = widget->mapToGlobal(point);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
    // xdotool returns once the X server has the click; the program handles it meanwhile.
    QTest::qWait(250);
}
void click(QWidget* widget) { clickAt(widget, widget->rect().center()); }

class XMoves : public XWindowTest {
protected:
    // The grid's data row with the X server's mouse.
    void clickGridRow(int row) {
        int column = 0;
        while (column < grid()->model()->columnCount() && grid()->isColumnHidden(column)) ++column;
        const QRect cell = grid()->visualRect(grid()->model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on the screen";
        clickAt(grid()->viewport(), cell.center());
    }
    // The stored names and orders of the option's choices, "name=order" by rid, as the database's
    // own client prints them.
    std::string choices(const std::string& option) const {
        const bool sqlite = orvex::ado::ConnectionString::parse(database()).value("Provider") == "SQLite";
        return toolAnswer("select " + std::string(sqlite ? "group_concat" : "string_agg") +
                          "(name || '=' || orderno, ',') from (select name, orderno from sm_sysctrl_desc "
                          "where sysctrltype = '" + option + "' order by rid) listed");
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, XMoves, testing::Values(Backend::SQLite, Backend::PostgresThroughHost),
                         BackendTestName);

// 日期格式 lists 年月日 (1) and 月日年 (2), as 打印方式 lists its own 1, 2 and 3: 月日年 clicked and
// moved up with the mouse, then down again, each move stored among 日期格式's choices alone.
TEST_P(XMoves, AnOptionsChoiceMovesAmongItsOwnChoices) {
    run("insert into sm_sysctrl(orderno,name,ctype,descr) values(1,'打印方式','','打印单据的方式'),"
        "(2,'日期格式','','日期的显示格式')");
    run("insert into sm_sysctrl_desc(orderno,sysctrltype,deftag,name,descr) values"
        "(1,'打印方式','缺省','直接打印',''),(2,'打印方式','','预览后打印',''),(3,'打印方式','','不打印',''),"
        "(1,'日期格式','缺省','年月日',''),(2,'日期格式','','月日年','')");
    auto* options = qobject_cast<Tfrm_sm_sysctrl_mtn*>(open("Tfrm_sm_sysctrl_mtn"));
    ASSERT_NE(options, nullptr);
    ASSERT_NO_FATAL_FAILURE(bringUp(options));
    TOvComboBox* combo = options->NameCombo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("日期格式")));
    QTest::qWait(250);
    ASSERT_EQ(dataRows(), 2);
    ASSERT_EQ(gridValue(1, "name").toText(), "月日年");
    recorder->clear();
    clickGridRow(1);
    click(button("btn_up"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{}) << "no refusal";
    EXPECT_EQ(gridValue(0, "name").toText(), "月日年");
    EXPECT_EQ(choices("日期格式"), "年月日=2,月日年=1");
    EXPECT_EQ(choices("打印方式"), "直接打印=1,预览后打印=2,不打印=3");
    screenPicture("sysctrl_choice_moved_up");
    click(button("btn_down"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{});
    EXPECT_EQ(gridValue(1, "name").toText(), "月日年");
    EXPECT_EQ(choices("日期格式"), "年月日=1,月日年=2");
}

}  // namespace
