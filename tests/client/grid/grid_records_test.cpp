// The grid's row operations and events on a grid that is never shown.
#include <stdexcept>

#include <QItemSelectionModel>

#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;

namespace {

// The title click is the grid's own action; tests reach it as the header would.
class OpenGrid : public TOVDBGrids {
public:
    using TDBGridEh::titleClicked;
};

// The grid is never shown, so only row operations and events are tested here, on four records with
// codes 10 to 40.
class GridRecords : public ::testing::Test {
protected:
    void SetUp() override {
        grid.LoadLayout(peopleLayout());
        grid.set_OnDataScroll([this](QObject*) { ++scrolls; });
        grid.LoadRecords(people({{10, "Bob", 1.5}, {20, "alice", 2.0}, {30, "Carl", 3.0}, {40, "dora", 4.0}}));
        // Loading may raise scroll events, so the count starts at zero after it.
        scrolls = 0;
    }
    OpenGrid grid;
    int scrolls = 0;
};

}  // namespace

// After loading, the first record is current as row 1, and field names are matched without regard
// to letter case.
TEST_F(GridRecords, LoadTakesKnownFieldsAndStartsOnTheFirstRecord) {
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(grid._row(), 1);
    EXPECT_EQ(grid._RowCount(), 4);
    Variant v;
    grid.GetFieldValue("other", v);  // a field no column names is not taken
    EXPECT_TRUE(v.isEmpty());
    grid.GetFieldValue("chk", v);
    EXPECT_EQ(v, Variant(false));  // the check column starts unchecked
    grid.GetFieldValue("NAME", v);
    EXPECT_EQ(v, Variant("Bob"));
}

// An empty load leaves the old rows alone. After RebuildDataSet, which returns false here, an
// empty load clears them: the row count and _row drop to 0 and the grid sits on its empty row.
TEST_F(GridRecords, LoadingNoRowsKeepsTheOldOnesUnlessRebuilt) {
    grid.LoadRecords(people({}));
    EXPECT_EQ(grid._RowCount(), 4);
    EXPECT_FALSE(grid.RebuildDataSet());
    grid.LoadRecords(people({}));
    EXPECT_EQ(grid._RowCount(), 0);
    EXPECT_EQ(grid._row(), 0);
    EXPECT_TRUE(grid._RowIsEmpty());
}

TEST_F(GridRecords, ANonRecordsetIsRefusedWithTheMessage) {
    // An empty variant, an integer, a string and a null recordset pointer are all refused by both
    // loading and appending, and the rows loaded earlier stay.
    for (const Variant& bad : {Variant(), Variant(5), Variant("x"), Variant(std::shared_ptr<orvex::Recordset>())}) {
        try {
            grid.LoadRecords(bad);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "传入数据集错误!\u3000请检查!");
        }
        EXPECT_THROW(grid.AppendRecords(bad), std::invalid_argument);
    }
    EXPECT_EQ(grid._RowCount(), 4);
}

TEST_F(GridRecords, RowOutOfRangeChangesNothing) {
    grid.set_row(3);
    EXPECT_EQ(currentCode(grid), 30);
    EXPECT_EQ(scrolls, 1);
    // Rows run from 1 to 4; any number outside that range leaves the current row and raises no
    // scroll event.
    for (int bad : {0, -1, 5}) grid.set_row(bad);
    EXPECT_EQ(grid._row(), 3);
    EXPECT_EQ(scrolls, 1);
}

// Holds nest, and moves made while any hold lives are not raised. They are not raised later
// either: the count is still 0 when the holds end and reaches 1 only after the next move.
TEST_F(GridRecords, AHeldDataScrollIsNotRaisedUntilTheLastHoldEnds) {
    {
        const auto held = grid.HoldDataScroll();
        grid.set_row(2);
        {
            const auto again = grid.HoldDataScroll();
            grid.NextRecord();
        }
        grid.NextRecord();  // the outer hold still lives
        EXPECT_EQ(currentCode(grid), 40);
        EXPECT_EQ(scrolls, 0);
    }
    grid.PriorRecord();
    EXPECT_EQ(currentCode(grid), 30);
    EXPECT_EQ(scrolls, 1) << "the handler hears moves again once the hold ends";
}

TEST_F(GridRecords, DeleteKeepsThePositionOrTakesTheNewLast) {
    grid.set_row(2);
    // -1 deletes the current record (code 20), and the record that moves up into row 2, code 30,
    // becomes current.
    grid.DeleteRecord(-1);
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 30, 40}));
    EXPECT_EQ(currentCode(grid), 30);
    grid.DeleteRecord(3);  // by number: the last record
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 30}));
    // Deleting the last record makes the new last one, row 2 (code 30), current. The three scrolls
    // come from set_row and the two deletes.
    EXPECT_EQ(grid._row(), 2);
    EXPECT_EQ(currentCode(grid), 30);
    EXPECT_EQ(scrolls, 3);
}

TEST_F(GridRecords, MovesSwapNeighboursAndAreRefusedUnderALocalSort) {
    grid.MoveRecordUp();  // on the first record: nothing
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 20, 30, 40}));
    grid.set_row(2);
    // A move swaps the current record with its neighbour, and the moved record stays current.
    grid.MoveRecordDown();
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 30, 20, 40}));
    EXPECT_EQ(currentCode(grid), 20);  // ends on the moved record
    grid.MoveRecordUp();
    grid.MoveRecordUp();
    EXPECT_EQ(codes(grid), (std::vector<int>{20, 10, 30, 40}));
    EXPECT_FALSE(grid.CanMoveUp());
    EXPECT_TRUE(grid.CanMoveDown());

    // After a local sort by name, both moves leave the order unchanged.
    grid.titleClicked(1);  // sort by name
    const auto sorted = codes(grid);
    grid.set_row(2);
    grid.MoveRecordDown();
    grid.MoveRecordUp();
    EXPECT_EQ(codes(grid), sorted);
}

TEST_F(GridRecords, AppendReplaceAndFieldAccess) {
    grid.AppendRecords(people({{50, "eve", 5.0}, {60, "fay", 6.0}}));
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    // Appended rows go after the existing ones, and the last appended one becomes current.
    EXPECT_EQ(grid._row(), 6);  // the last one is current and selected

    grid.set_row(2);
    // -1 replaces the current record in place; a record number replaces that record and makes it
    // current.
    EXPECT_TRUE(grid.ReplaceRecord(people({{21, "alicia", 2.5}}), -1));
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 21, 30, 40, 50, 60}));
    EXPECT_EQ(grid._row(), 2);
    EXPECT_TRUE(grid.ReplaceRecord(people({{41, "doris", 4.5}}), 4));
    EXPECT_EQ(grid._row(), 4);  // ends on the record number it replaced
    Variant v;
    grid.GetFieldValue("name", v);
    EXPECT_EQ(v, Variant("doris"));

    grid.SetFieldValue("name", Variant("Dora"));
    grid.SetFieldValue("name", Variant::null());  // Null and Unassigned are not written
    grid.SetFieldValue("name", Variant());
    grid.GetFieldValue("name", v);
    EXPECT_EQ(v, Variant("Dora"));
    // A value that does not fit the field's type, or a field name that does not exist, throws
    // RecordsetError.
    EXPECT_THROW(grid.SetFieldValue("code", Variant("no number")), orvex::RecordsetError);
    EXPECT_THROW(grid.SetFieldValue("nosuch", Variant(1)), orvex::RecordsetError);
    EXPECT_TRUE(grid.FieldCanModify("NAME"));
    EXPECT_FALSE(grid.FieldCanModify("nosuch"));
    grid.GetFieldValue("code", v);
    EXPECT_EQ(v, Variant(41));
}

TEST_F(GridRecords, CheckColumnAndCheckAll) {
    // A click on the check column's title checks every row; the second click unchecks every row.
    grid.titleClicked(3);  // the check column's title: all checked
    EXPECT_TRUE(grid.CheckAllToggle());
    Variant checked;
    grid.GetCheckedRecords(checked);
    EXPECT_EQ(checked.recordset()->recordCount(), 4u);
    grid.titleClicked(3);  // and all unchecked
    grid.GetCheckedRecords(checked);
    EXPECT_EQ(checked.recordset()->recordCount(), 0u);

    grid.set_row(2);
    grid.SetFieldValue("chk", Variant(true));
    grid.set_row(4);
    grid.SetFieldValue("chk", Variant(true));
    grid.GetCheckedRecords(checked);
    auto set = checked.recordset();
    ASSERT_EQ(set->recordCount(), 2u);
    // The copy holds the checked rows 20 and 40 in view order.
    EXPECT_EQ(set->value("code"), Variant(20));  // the set's cursor is on its first record
    set->next();
    EXPECT_EQ(set->value("name"), Variant("dora"));

    grid.set_row(3);
    // Both checked records are removed whatever the current row is.
    EXPECT_TRUE(grid.DeleteCheckedRecords());
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 30}));
    grid.GetCheckedRecords(checked);
    EXPECT_EQ(checked.recordset()->recordCount(), 0u);
}

TEST_F(GridRecords, MultiSelectionGivesCopiesInBookmarkOrder) {
    grid.setMultiSelect(true);
    auto* selection = grid.selectionModel();
    selection->clearSelection();
    // Model rows 3 and 1 (codes 40 and 20) are selected in that order, but the copies come back as
    // 20 then 40.
    selection->select(grid.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(grid.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.SelectedCount(), 2);
    Variant selected;
    grid.GetSelectedRecords(selected);
    auto set = selected.recordset();
    ASSERT_EQ(set->recordCount(), 2u);
    EXPECT_EQ(set->cell(0, 0), Variant(20));
    EXPECT_EQ(set->cell(1, 0), Variant(40));
    EXPECT_EQ(grid.SecondRecordset().recordCount(), 2u);

    // The selection follows its rows through a sort; a bookmark leads back to its row.
    const auto mark = grid.SelectedBookmark(1);
    grid.Column(1)->OrderFlag = smDownEh;
    grid.ApplyColumnsSort();
    EXPECT_EQ(grid.GetSort(), "name DESC ");
    EXPECT_EQ(grid.SelectedCount(), 2);
    grid.GetSelectedRecords(selected);
    // Sorted name DESC, dora (40) now comes before alice (20) in the view, yet the first copy is
    // still code 20.
    EXPECT_EQ(selected.recordset()->cell(0, 0), Variant(20));
    EXPECT_TRUE(grid.GotoBookmark(mark));
    EXPECT_EQ(currentCode(grid), 40);
}

TEST_F(GridRecords, TextsSortInTheOrderChineseReadersKnowWithNullFirst) {
    grid.RebuildDataSet();
    grid.LoadRecords(people({{1, "刘", 0}, {2, "周", 0}, {3, "安", 0}, {4, "张", 0}, {5, "李", 0},
                             {6, "王", 0}, {7, "赵", 0}, {8, "陈", 0}, {9, "-", 0}}));
    // The ninth record's name is set to Null, and the ascending sort puts it first.
    grid.set_row(9);
    grid.SetFieldValue("name", Variant::null());
    grid.titleClicked(1);
    EXPECT_EQ(grid.GetSort(), "name ASC");
    EXPECT_EQ(codes(grid), (std::vector<int>{9, 3, 8, 5, 1, 6, 4, 7, 2})) << "Null, 安 陈 李 刘 王 张 赵 周";
    // A second click on the same title reverses the order and puts the Null last.
    grid.titleClicked(1);
    EXPECT_EQ(codes(grid), (std::vector<int>{2, 7, 4, 6, 1, 5, 8, 3, 9}));
    // A second key orders the equal names of the first.
    grid.RebuildDataSet();
    grid.LoadRecords(people({{1, "王", 2}, {2, "李", 1}, {3, "王", 1}}));
    grid.Column(1)->OrderFlag = smUpEh;
    grid.Column(2)->OrderFlag = smUpEh;
    grid.ApplyColumnsSort();
    // 李 comes first, and the two 王 rows are ordered by amount: code 3 (1) before code 1 (2).
    EXPECT_EQ(codes(grid), (std::vector<int>{2, 3, 1}));
}

TEST_F(GridRecords, FilterAndLocate) {
    // Setting the filter raises a scroll event but does not filter the rows until
    // SetFiltered(true).
    grid.SetFilter("name like '%a%' and code > 15");
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(grid._RowCount(), 4);  // not filtered until switched on
    grid.SetFiltered(true);
    EXPECT_EQ(scrolls, 2);
    // Bob has no "a" in his name and code 10 is not over 15, so alice, Carl and dora remain.
    EXPECT_EQ(codes(grid), (std::vector<int>{20, 30, 40}));
    EXPECT_EQ(grid.GetFilter(), "name like '%a%' and code > 15");
    // A filter that cannot be parsed throws, and the previous filter is kept.
    EXPECT_THROW(grid.SetFilter("name like"), orvex::RecordsetError);
    EXPECT_EQ(grid.GetFilter(), "name like '%a%' and code > 15");
    // Locate searches only the rows left by the filter: dora is row 3, and Bob is not found.
    EXPECT_TRUE(grid.Locate("name", Variant("dora")));
    EXPECT_EQ(grid._row(), 3);
    EXPECT_FALSE(grid.Locate("name", Variant("Bob")));  // filtered out
    grid.SetFiltered(false);
    EXPECT_EQ(currentCode(grid), 40);  // the current record stays
    grid.SetFiltered(true);
    grid.RebuildDataSet();  // keeps the filter and its state
    EXPECT_TRUE(grid.GetFiltered());
    EXPECT_EQ(grid.GetFilter(), "name like '%a%' and code > 15");
}

TEST_F(GridRecords, EmptyRowReadsUnassigned) {
    grid.set_UseEmptyRow(true);
    // Putting the grid on its empty row raises one scroll, and every field reads as unassigned
    // there.
    grid.set_RowIsEmpty(true);
    EXPECT_EQ(scrolls, 1);
    Variant v;
    grid.GetFieldValue("code", v);
    EXPECT_TRUE(v.isEmpty());
    grid.set_row(1);
    EXPECT_FALSE(grid._RowIsEmpty());
    grid.GetFieldValue("code", v);
    EXPECT_EQ(v, Variant(10));
}
