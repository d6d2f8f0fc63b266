// The report grid: the row bag, the capture of a clicked row from both data sets, the clicks that
// raise nothing, and its colours.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "client/reports/rptdbgrid.h"
#include "tests/client/reports/report_fixture.h"

using namespace report_test;

namespace {

TEST(RptParms, NamesAreUniqueWithoutRegardToCaseAndIndexesOutsideGiveNothing) {
    TRptParms bag;
    bag.SetValue("Name", orvex::Variant("甲"));
    bag.SetValue("dept", orvex::Variant("A"));
    bag.SetValue("NAME", orvex::Variant("乙"));
    EXPECT_EQ(bag.Count(), 2);
    EXPECT_EQ(bag.IndexOf("name"), 0);
    EXPECT_EQ(bag.Names(0), "Name");
    EXPECT_EQ(bag.Values(0), orvex::Variant("乙"));
    EXPECT_EQ(bag.IndexOf("none"), -1);
    EXPECT_EQ(bag.Names(5), "");
    EXPECT_TRUE(bag.Values(-1).isEmpty());
    bag.Delete(7);
    EXPECT_EQ(bag.Count(), 2);
    TRptParms copy;
    copy.SetValue("x", orvex::Variant(1));
    copy.Assign(bag);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Names(1), "dept");
    bag.Delete(0);
    EXPECT_EQ(bag.Names(0), "dept");
    bag.Clear();
    EXPECT_EQ(bag.Count(), 0);
}

class RptGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(400, 300);
        // Data set 1 holds the names, data set 2 the shown values; both get the same rows.
        std::vector<orvex::FieldDef> fields1 = {{"Name", orvex::AdoType::adVarChar, 20}, {"name", orvex::AdoType::adVarChar, 20},
                                                {"amount", orvex::AdoType::adDouble, 0}};
        std::vector<orvex::FieldDef> fields2 = {{"a", orvex::AdoType::adVarChar, 20}, {"b", orvex::AdoType::adVarChar, 20},
                                                {"c", orvex::AdoType::adVarChar, 20}, {"d", orvex::AdoType::adVarChar, 20}};
        grid.DataSet1().reset(fields1);
        second.reset(fields2);
        for (int i = 1; i <= 3; ++i) {
            grid.DataSet1().appendRow({orvex::Variant("n" + std::to_string(i)), orvex::Variant("m"), orvex::Variant(double(i))});
            second.appendRow({orvex::Variant("A" + std::to_string(i)), orvex::Variant("B" + std::to_string(i)),
                              orvex::Variant("C" + std::to_string(i)), orvex::Variant("D")});
        }
        grid.SetDataSource2(&second);
        grid.gridModel()->reload();
        grid._OnRowClick = [this](TRptColumn*, const TRptParms& list) {
            ++clicks;
            last.Assign(list);
        };
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    void clickRow(int row) {
        const QRect cell = grid.visualRect(grid.gridModel()->index(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }

    TRptDBGrid grid;
    orvex::RecordsetView second;
    TRptParms last;
    int clicks = 0;
};

TEST_F(RptGridTest, AClickCapturesNamesFromDataSetOneAndValuesFromDataSetTwo) {
    // Without columns the model has none to click; give it one.
    auto& columns = const_cast<GridColumns&>(grid.Columns());
    columns.push_back(std::make_unique<TColumnEh>());
    columns.back()->FieldName = "Name";
    grid.gridModel()->columnsChanged();
    clickRow(1);
    ASSERT_EQ(clicks, 1);
    // "Name" and "name" are one entry holding the later value; data set 2's fourth field has no name.
    ASSERT_EQ(last.Count(), 2);
    EXPECT_EQ(last.Names(0), "Name");
    EXPECT_EQ(last.Values(0), orvex::Variant("B2"));
    EXPECT_EQ(last.Names(1), "amount");
    EXPECT_EQ(last.Values(1), orvex::Variant("C2"));
    clickRow(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(last.Values(1), orvex::Variant("C2"));
    clickRow(2);
    EXPECT_EQ(last.Values(0), orvex::Variant("B3"));
    EXPECT_EQ(last.Values(1), orvex::Variant("C3"));

    // Titles and the indicator column raise no row click.
    QHeaderView* titles = grid.horizontalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(5, titles->height() / 2));
    QTest::mouseClick(grid.verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 3);
}

TEST_F(RptGridTest, AnEmptyDataSetCapturesNothingAndRaisesNothing) {
    grid.DataSet1().clearRows();
    TRptParms bag;
    bag.SetValue("kept", orvex::Variant(1));
    grid.CaptureRowValues(nullptr, bag);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(bag.Count(), 1);
    // With the second link unbound the event is raised with the bag as it was.
    grid.SetDataSource2(nullptr);
    grid.CaptureRowValues(nullptr, bag);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(last.Names(0), "kept");
}

TEST_F(RptGridTest, ColoursStartAsTheFormsStoreThemAndSilverMakesTheLinesGrey) {
    EXPECT_EQ(grid.lineColor(), 0x008000);
    EXPECT_EQ(grid.SelectedColor(), clHighlight);
    EXPECT_EQ(grid.SelectedFontColor(), clWhite);
    EXPECT_FALSE(grid.DefaultColumnState());
    EXPECT_FALSE(grid.VrkStyle());
    EXPECT_EQ(grid._GridLineColor(), 0x008000);
    grid.setColor(0xC0C0C0);
    grid.repaint();
    EXPECT_EQ(grid.lineColor(), 0x808080);
    EXPECT_EQ(grid._GridLineColor(), 0x808080);
    grid.setSelectedColor(0x0000FF);
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Highlight), QColor(255, 0, 0));
}

}  // namespace
