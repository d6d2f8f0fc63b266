// The grid on screen (offscreen platform): title clicks, keys, and reading only visible rows.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;

namespace {

// Clicks the middle of the column's title. sectionViewportPosition accounts for horizontal
// scrolling, and the click goes to the header's viewport, the widget that receives the header's
// mouse events.
void clickTitle(TOVDBGrids& grid, int column) {
    QHeaderView* header = grid.horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

class GridWidget : public ::testing::Test {
protected:
    // The grid is shown, activated and focused so that keys and clicks reach it. The scroll
    // counter is zeroed last, so scrolls caused by loading and showing are not counted.
    void SetUp() override {
        grid.resize(500, 300);
        grid.LoadLayout(peopleLayout());
        grid.set_OnDataScroll([this](QObject*) { ++scrolls; });
        // Codes 10, 20 and 30 are loaded in that order; the sort tests rely on the names being
        // Bob, alice and Carl.
        grid.LoadRecords(people({{10, "Bob", 1.5}, {20, "alice", 2.0}, {30, "Carl", 3.0}}));
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        scrolls = 0;
    }
    TOVDBGrids grid;
    int scrolls = 0;
};

}  // namespace

// Clicks on the name title cycle ascending, descending, unsorted and back to ascending. After each
// click the marker and OrderFlag agree, GetSort gives the clause, the codes follow that order, and
// _row still reads 2.
TEST_F(GridWidget, TitleClicksCycleTheSort) {
    // Row 2 holds alice, the second record loaded.
    grid.set_row(2);  // alice
    const struct {
        TSortMarkerEh marker;
        const char* sort;
        std::vector<int> order;
    } steps[] = {
        {smUpEh, "name ASC", {20, 10, 30}},  // alice Bob Carl: letter case does not split the alphabet
        {smDownEh, "name DESC", {30, 10, 20}},
        {smNoneEh, "", {10, 20, 30}},
        {smUpEh, "name ASC", {20, 10, 30}},
    };
    for (const auto& step : steps) {
        clickTitle(grid, 1);
        EXPECT_EQ(grid.Column(1)->SortMarker, step.marker) << step.sort;
        EXPECT_EQ(grid.Column(1)->OrderFlag, step.marker) << step.sort;
        EXPECT_EQ(grid.GetSort().toStdString(), step.sort);
        EXPECT_EQ(codes(grid), step.order) << step.sort;
        EXPECT_EQ(grid._row(), 2) << step.sort;  // the record number stays
    }
    EXPECT_TRUE(grid.model()->headerData(1, Qt::Horizontal).toString().endsWith("▲"));
    // Clicking another column's title starts that column ascending and clears the name column's
    // marker.
    clickTitle(grid, 0);  // another column: its flag starts, the others are cleared
    EXPECT_EQ(grid.Column(1)->SortMarker, smNoneEh);
    EXPECT_EQ(grid.Column(0)->SortMarker, smUpEh);
    EXPECT_EQ(grid.GetSort(), "code ASC");
}

// Column 3 is the check column: one title click checks every row, the next unchecks every row, and
// neither click sets a sort.
TEST_F(GridWidget, CheckColumnTitleChecksAndUnchecksAll) {
    clickTitle(grid, 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid.model()->index(row, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    clickTitle(grid, 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid.model()->index(row, 3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid.GetSort(), "");  // a check column does not sort
}

// Starting on the first record, three Down presses move through records 2 and 3 into the empty row
// at view row 3, each move counted as one scroll. A Down on the empty row moves nothing and is not
// counted, and Up returns to code 30 as the fourth scroll.
TEST_F(GridWidget, KeysMoveThroughTheRowsIntoTheEmptyRow) {
    grid.set_UseEmptyRow(true);
    scrolls = 0;
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid._row(), 2);
    EXPECT_FALSE(grid._RowIsEmpty());
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);  // below the data: the empty row
    EXPECT_TRUE(grid._RowIsEmpty());
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(scrolls, 3);
    Variant v;
    grid.GetFieldValue("code", v);
    EXPECT_TRUE(v.isEmpty());
    QTest::keyClick(&grid, Qt::Key_Down);  // nothing below it
    EXPECT_EQ(scrolls, 3);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_FALSE(grid._RowIsEmpty());
    EXPECT_EQ(currentCode(grid), 30);
    EXPECT_EQ(scrolls, 4);
}

// With 100,000 records, the window shows between 5 and 40. After each jump, the rows the model
// served for the repaint number at most the visible rows plus 2, counted from startCountingRows.
TEST(GridScrolling, OnlyTheVisibleRowsAreRead) {
    TOVDBGrids grid;
    grid.resize(600, 400);
    grid.LoadLayout(peopleLayout());
    std::vector<std::tuple<int, std::string, double>> rows;
    for (int i = 0; i < 100000; ++i) rows.emplace_back(i, "name " + std::to_string(i), i * 0.5);
    grid.LoadRecords(people(rows));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int visible = grid.DataLinkRecordCount();
    EXPECT_GT(visible, 5);
    EXPECT_LT(visible, 40);

    for (int target : {50000, 99990, 1234}) {
        grid.gridModel()->startCountingRows();
        grid.verticalScrollBar()->setValue(target);
        // repaint paints at once, so the model's reads for the new position happen before
        // touchedRows is checked.
        grid.viewport()->repaint();
        QApplication::processEvents();
        EXPECT_GT(grid.gridModel()->touchedRows(), 0u);
        EXPECT_LE(grid.gridModel()->touchedRows(), static_cast<std::size_t>(visible + 2)) << target;
    }
}

// The window is sized for about ten rows. With 3 records the count is 3; after 500 more are
// appended it equals the rows that fit the viewport, never the record total.
TEST(GridScrolling, TheDataLinkCountsTheSmallerOfRoomAndRecords) {
    TOVDBGrids grid;
    grid.LoadLayout(peopleLayout());
    grid.resize(400, 10 * grid.verticalHeader()->defaultSectionSize() + grid.horizontalHeader()->sizeHint().height() + 24);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.LoadRecords(people({{1, "a", 1}, {2, "b", 2}, {3, "c", 3}}));
    EXPECT_EQ(grid.DataLinkRecordCount(), 3);
    std::vector<std::tuple<int, std::string, double>> rows;
    for (int i = 0; i < 500; ++i) rows.emplace_back(i, "n", 0);
    grid.AppendRecords(people(rows));
    const int room = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
    EXPECT_GE(room, 9);
    EXPECT_EQ(grid.DataLinkRecordCount(), room);
}
