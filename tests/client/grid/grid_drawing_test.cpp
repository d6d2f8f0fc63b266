// How the grid shows numbers, and its drawing checked on the offscreen screen's pixels: row
// colours by screen row, the highlighted column, converters, the sum row and the empty row.
#include <climits>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTest>

#include "client/grid/grid_footer.h"
#include "client/grid/grid_header.h"
#include "client/grid/number_text.h"
#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;

// Each case gives the text, the decimals wanted, the text expected and a reason that is printed
// when the case fails. For example, "1.23556" at 2 decimals gives "1.24", "-1.235" rounds away
// from zero to "-1.24", and "1.995" rounds up to "2" with no decimals left. Texts whose digits
// cannot be read as a number come back unchanged. Texts with an exponent come back as plain
// decimals.
TEST(NumberText, RoundText) {
    struct Case { const char* text; int precision; const char* shown; const char* why; };
    const Case cases[] = {
        {"12", 2, "12.00", "no point: padded"},
        {"12", 0, "12", "no point, no decimals: unchanged"},
        {"12.5", 0, "13", "half rounds away from zero"},
        {"-12.5", 0, "-13", "negative half rounds away from zero"},
        {"12.4", 0, "12", "below half keeps the integer part"},
        {"0.5", 0, "1", "0.5 at 0"},
        {"-0.5", 0, "-1", "-0.5 at 0"},
        {"7", 3, "7.000", "whole number padded to three"},
        {"2.10", 2, "2.10", "exact decimals stay"},
        {"2.1", 3, "2.100", "fewer decimals padded"},
        {"1.23556", 2, "1.24", "rounded up"},
        {"1.234", 2, "1.23", "truncated"},
        {"1.995", 2, "2", "rounded up to a whole number: shortest form"},
        {"1.095", 2, "1.1", "rounded up loses trailing zeros"},
        {"0.285", 2, "0.29", "fifteen significant digits hide the binary error"},
        {"-1.235", 2, "-1.24", "negative rounds away from zero"},
        {"-1.234", 2, "-1.23", "negative truncated"},
        {"1.a5", 0, "1.a5", "letter after the point"},
        {"1.ab", 3, "1.ab", "letter after the point, padding"},
        {"x.123", 2, "x.123", "no number"},
        {"99999999999.5", 0, "99999999999.5", "integer part beyond 32 bits"},
        {".5", 0, ".5", "no integer part"},
        {"", 2, ".00", "empty text is padded like any text without a point"},
        {"5.55111512312578e-17", 2, "0.00", "a sum that cancels, with an exponent"},
        {"-5.55111512312578e-17", 2, "0.00", "a zero shows without a sign"},
        {"-0.001", 2, "0.00", "rounded to zero: no sign"},
        {"1E-7", 2, "0.00", "capital exponent, no point"},
        {"1.5E-7", 0, "0", "exponent at no decimals"},
        {"1.23456E3", 2, "1234.56", "positive exponent"},
        {"-2.5e+2", 0, "-250", "signed exponent"},
        {"1.2345678901234e+15", 2, "1234567890123400.00", "a large sum"},
        {"1022337203697824.3852", 2, "1022337203697824.39", "a sum of amounts past fifteen digits, rounded up"},
        {"-999999999999999999.995", 2, "-1000000000000000000", "nines carried into a new first digit"},
    };
    // Streaming c.why means a failure names the rule it broke instead of only the row of the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(RoundText(QString::fromUtf8(c.text), c.precision), QString::fromUtf8(c.shown)) << c.why;
}

// Commas go every three digits of the integer part only. The fraction and a leading minus are left
// alone, and the indicate text is put in front. For example, "1234.57" with "¥" gives "¥1,234.57",
// while "-999.5" stays as it is because its integer part has just three digits.
TEST(NumberText, GroupThousands) {
    struct Case { const char* text; const char* indicate; const char* shown; };
    const Case cases[] = {
        {"999.99", "", "999.99"},         {"1000", "", "1,000"},
        {"1234567.5", "", "1,234,567.5"}, {"-123456", "", "-123,456"},
        {"-999.5", "", "-999.5"},         {"1234.57", "¥", "¥1,234.57"},
        {"12", "$", "$12"},               {"123456789012", "", "123,456,789,012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupThousands(QString::fromUtf8(c.text), QString::fromUtf8(c.indicate)), QString::fromUtf8(c.shown)) << c.text;
}

// Each condition is written as name;value. The cases show that the same condition depends on the
// data type passed. With type 5, "20" > "15" holds, while "15", "9" and the non-number "x" do not.
// With type 3 the texts are compared as text, so "9" sorts after "15". Equality under type 3 is
// case-sensitive. Condition 0 fails under type 11, and the third condition never holds.
TEST(NumberText, ConvertersCompareByDataType) {
    TCellColorConvert convert;
    convert.Conditions = {QStringLiteral("大于;15"), QStringLiteral("等于;abc"), QStringLiteral("其它;1")};
    struct Case { int condition; const char* cell; int dataType; bool holds; };
    const Case cases[] = {
        {0, "20", 5, true},  {0, "15", 5, false}, {0, "9", 5, false},  {0, "x", 5, false},
        {0, "9", 3, true},   // text order: "9" after "15"
        {1, "abc", 3, true}, {1, "ABC", 3, false}, {0, "20", 11, false}, {2, "1", 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConditionHolds(convert, c.condition, QString::fromUtf8(c.cell), c.dataType), c.holds)
            << c.condition << " " << c.cell << " " << c.dataType;
}

namespace {

// Money, rounding, a converter and two-level heads over a few rows.
Variant drawingLayout() {
    // The code column carries a sum flag and turns red above 15. The name column maps alice to 爱丽丝
    // and sums as the text 合计. The amount column is money with two decimals. Code and name share
    // the upper title 人员, and the empty row is off unless a test switches it on.
    return layout({"<name>code</name><label>代码</label><datatype>整形</datatype><field>p.code</field><sumflag>统计</sumflag>"
                   "<colorconverts><item><express><c name=\"大于\" value=\"15\"/></express><color>clRed</color></item></colorconverts>",
                   "<name>name</name><label>姓名</label><width>120</width><datatype>字符串</datatype><length>20</length><field>p.name</field>"
                   "<sumflag>字符</sumflag><sumstr>合计</sumstr>"
                   "<displayconverts><item><express><c name=\"等于\" value=\"alice\"/></express><display>爱丽丝</display></item></displayconverts>",
                   "<name>amount</name><label>金额</label><width>120</width><align>右齐</align><datatype>货币</datatype>"
                   "<dispprecision>2</dispprecision><field>p.amount</field><sumflag>合计</sumflag>"},
                  "SELECT $Columns FROM p$Wherestr$Orderby",
                  "<heads><head name=\"人员\"><columns><c>code</c><c>name</c></columns></head></heads>"
                  "<useemptyrow>假</useemptyrow>");
}

// The texts a widget draws, recorded by a paint device of its own instead of as pixels.
class DrawnTexts : public QPaintDevice {
public:
    // The stored size feeds the width and height metrics, so the painter clips to the widget being
    // rendered, as it would on screen.
    explicit DrawnTexts(QSize size) : size_(size) {}
    // The engine is mutable because QPaintDevice asks for it through a const method.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return engine_.texts; }

protected:
    // Millimetres follow from 96 dots per inch, that is pixels × 25.4 / 96 = pixels × 254 / 960. A
    // 960-pixel width reports 254 mm.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            // An unlimited colour count and a depth of 32 bits describe a true-colour device.
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            // The scaled ratio is the ratio times devicePixelRatioFScale(). With a ratio of 1 it
            // is the scale itself.
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 96;  // the dots per inch
        }
    }

private:
    // Declaring all features stops QPainter from emulating anything through other calls. Pixmaps,
    // paths and polygons are dropped, and only text items are kept.
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // item.text() is the text as finally drawn, so a text cut to fit arrives with its
        // ellipsis.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize size_;
    mutable Engine engine_;
};

// The fixture has a 500×300 grid with ¥ as the money sign and four records. Together they exercise
// rounding (1234.567, 0.285), padding (-123456), the display converter (alice) and the colour
// converter (codes 20 and 30 against 10 and 5). Waiting for exposure makes the later grabs return
// painted pixels.
class GridDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(500, 300);
        grid._MoneyIndicate = QStringLiteral("¥");
        grid.LoadLayout(drawingLayout());
        grid.LoadRecords(people({{10, "Bob", 1234.567}, {20, "alice", -123456}, {30, "Carl", 999.99}, {5, "Dan", 0.285}}));
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The colour at the right end of a cell, where no text of a left-aligned cell reaches.
    QColor cellFill(int row, int column) {
        // Each call grabs the viewport afresh, so it reflects the latest paint.
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell(grid.columnViewportPosition(column), grid.rowViewportPosition(row), grid.columnWidth(column),
                         grid.rowHeight(row));
        // The pixel sampled is 4 pixels inside the cell's right edge at half its height. This
        // stays clear of the grid line and of left-aligned text.
        return image.pixelColor(cell.right() - 4, cell.center().y());
    }
    // The whole cell is scanned, and any strongly red pixel counts. The loose bounds (red above
    // 180, green and blue below 90) still catch anti-aliased glyph edges.
    bool hasRedText(int row, int column) {
        const QImage image = grid.viewport()->grab().toImage();
        for (int x = grid.columnViewportPosition(column); x < grid.columnViewportPosition(column) + grid.columnWidth(column); ++x)
            for (int y = grid.rowViewportPosition(row); y < grid.rowViewportPosition(row) + grid.rowHeight(row); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return true;
            }
        return false;
    }
    TOVDBGrids grid;
    // This matches the default single-row colour 0xEBF2EB that RowColourWritesNeedAFilledGrid
    // reads back.
    const QColor single{235, 242, 235};
};

}  // namespace

TEST_F(GridDrawing, CellTextsAreRoundedGroupedAndConverted) {
    // 1234.567 is rounded to two decimals, grouped and prefixed with ¥.
    EXPECT_EQ(grid.cellLook(0, 2, 0).text, QStringLiteral("¥1,234.57"));
    // The whole number -123456 is padded to two decimals, with the sign after the money sign.
    EXPECT_EQ(grid.cellLook(1, 2, 1).text, QStringLiteral("¥-123,456.00"));
    EXPECT_EQ(grid.cellLook(2, 2, 2).text, QStringLiteral("¥999.99"));
    // 0.285 shows as 0.29, which is the RoundText case that hides the binary error.
    EXPECT_EQ(grid.cellLook(3, 2, 3).text, QStringLiteral("¥0.29"));
    EXPECT_EQ(grid.cellLook(1, 1, 1).text, QStringLiteral("爱丽丝"));
    EXPECT_EQ(grid.cellLook(0, 1, 0).text, QStringLiteral("Bob"));
    // Code 10 fails "大于 15", so no foreground colour is set at all, rather than black.
    EXPECT_FALSE(grid.cellLook(0, 0, 0).foreground.isValid());
    EXPECT_EQ(grid.cellLook(1, 0, 1).foreground, QColor(255, 0, 0));
}

// Each case checks the same model index across several roles. The display role gives the shown
// text, ValueTextRole and the edit role give the stored value, and the foreground role gives the
// converter's colour.
TEST_F(GridDrawing, ModelGivesShownTextsAndConverterColoursToAnyView) {
    // Another view over the grid's model shows the same texts and colours as the grid: the look
    // is the model's, not the grid's.
    const GridModel& model = *grid.gridModel();
    const struct { int row, column; QVariant text, value, foreground; } cases[] = {
        {0, 2, QStringLiteral("¥1,234.57"), QStringLiteral("1234.567"), {}},
        {3, 2, QStringLiteral("¥0.29"), QStringLiteral("0.285"), {}},
        {1, 1, QStringLiteral("爱丽丝"), QStringLiteral("alice"), {}},
        {1, 0, QStringLiteral("20"), QStringLiteral("20"), QColor(255, 0, 0)},
        {0, 0, QStringLiteral("10"), QStringLiteral("10"), {}},
    };
    for (const auto& c : cases) {
        const QModelIndex index = model.index(c.row, c.column);
        EXPECT_EQ(model.data(index, Qt::DisplayRole), c.text) << c.row << ',' << c.column;
        EXPECT_EQ(model.data(index, GridModel::ValueTextRole), c.value) << c.row << ',' << c.column;
        EXPECT_EQ(model.data(index, Qt::ForegroundRole), c.foreground) << c.row << ',' << c.column;
        EXPECT_EQ(model.data(index, Qt::EditRole).toString(), c.value.toString()) << c.row << ',' << c.column;
    }
    // The highlighted column reaches the model as a background colour. The test compares it with
    // _HighlightColor() converted by toQColor.
    grid.SetHighlightedColumn(1);
    EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole), QVariant(toQColor(grid._HighlightColor())));
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid());  // row colours are the view's
}

// Row 0 is skipped because the current, selected row paints its own colour.
TEST_F(GridDrawing, RowColoursFollowTheScreenRow) {
    // Row 0 is the current, selected row; rows 1 and 2 show the two row colours.
    EXPECT_EQ(cellFill(1, 1), toQColor(clWindow));
    EXPECT_EQ(cellFill(2, 1), single);
    // One record further down, the same records swap colours.
    grid.resize(500, grid.horizontalHeader()->height() + 2 * grid.rowHeight(0) + 8);
    QApplication::processEvents();
    grid.verticalScrollBar()->setValue(1);
    QApplication::processEvents();
    // Once the first record is scrolled off, screen row 0 shows record 1.
    ASSERT_EQ(grid.rowAt(0), 1);
    // Record 1 now sits on an odd screen row, so it takes the single colour that record 2 had. The
    // colour follows the position on screen, not the record.
    EXPECT_EQ(cellFill(1, 1), single);
    EXPECT_EQ(cellFill(2, 1), toQColor(clWindow));
}

TEST_F(GridDrawing, TheHighlightedColumnKeepsItsColourOnEveryRow) {
    grid.SetHighlightedColumn(1);
    // The grey (128,128,128) is the highlight default 0x808080. It replaces both row colours,
    // including row 2's single colour.
    for (int row : {1, 2, 3}) EXPECT_EQ(cellFill(row, 1), QColor(128, 128, 128)) << row;
    EXPECT_EQ(cellFill(2, 0), single);
    // Below the rows, the filler shows the column's colour too.
    const QImage image = grid.viewport()->grab().toImage();
    // The sampled point is 5 pixels below the last record, in the filler area that has no record.
    const int below = grid.rowViewportPosition(3) + grid.rowHeight(3) + 5;
    ASSERT_LT(below, image.height());
    EXPECT_EQ(image.pixelColor(grid.columnViewportPosition(1) + 5, below), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(grid.columnViewportPosition(0) + 5, below), toQColor(clWindow));
    // Passing -1 clears the highlight, and the column's own Color goes back to clWindow.
    grid.SetHighlightedColumn(-1);
    EXPECT_EQ(grid.Column(1)->Color, clWindow);
    EXPECT_EQ(cellFill(1, 1), toQColor(clWindow));
}

TEST_F(GridDrawing, AColourConverterPaintsTheText) {
    // Code 20 is above 15, so the converter's red appears in the drawn glyphs.
    EXPECT_TRUE(hasRedText(1, 0));   // 20 > 15
    EXPECT_FALSE(hasRedText(3, 0));  // 5
}

TEST_F(GridDrawing, TheSumRowSitsAtTheBottomEdge) {
    // The footer is hidden until the sum row is switched on.
    EXPECT_FALSE(grid.footer()->isVisible());
    grid.set_UseSumRow(true);
    QApplication::processEvents();
    ASSERT_TRUE(grid.footer()->isVisible());
    // The footer's bottom lies one footer height below the viewport's bottom, so the viewport has
    // shrunk to make room for it.
    EXPECT_EQ(grid.footer()->geometry().bottom(), grid.viewport()->geometry().bottom() + grid.footer()->height());
    EXPECT_GE(grid.footer()->geometry().bottom(), grid.height() - 4);
    // The code column's sum flag shows the count of the four records.
    EXPECT_EQ(grid.FooterText(0), QStringLiteral("4"));
    EXPECT_EQ(grid.FooterText(1), QStringLiteral("合计"));
    // 1234.567 − 123456 + 999.99 + 0.285 = −121221.158, which rounds to −121,221.16.
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("¥-121,221.16"));  // 1234.567 - 123456 + 999.99 + 0.285
    const QImage image = grid.footer()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() / 2), QColor(0xC0, 0xDC, 0xC0));
    // A changed value changes the sum.
    grid.set_row(2);
    grid.SetFieldValue("amount", Variant(0.0));
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("¥2,234.84"));
    // Switched off, the row stays but is empty.
    grid.set_Refresh(false);
    for (int column = 0; column < 3; ++column) EXPECT_TRUE(grid.FooterText(column).isEmpty());
    grid.set_Refresh(true);
    grid.set_UseSumRow(false);
    QApplication::processEvents();
    EXPECT_FALSE(grid.footer()->isVisible());
    // Without the footer, the viewport again reaches the inner bottom edge: the grid height less
    // the frame and any visible horizontal scroll bar.
    EXPECT_EQ(grid.viewport()->geometry().bottom(), grid.height() - 1 - grid.frameWidth() - (grid.horizontalScrollBar()->isVisible() ? grid.horizontalScrollBar()->height() : 0));
}

// A sum wider than its column is cut with a mark, as a cell's text is, and never shown cut at its
// first digits as if it were another amount.
TEST_F(GridDrawing, ASumWiderThanItsColumnIsCutWithAMark) {
    grid.set_UseSumRow(true);
    // A width of 45 pixels is too narrow for the twelve-character sum.
    grid.setColumnWidth(2, 45);
    QApplication::processEvents();
    const QString sum = grid.FooterText(2);
    ASSERT_EQ(sum, QStringLiteral("¥-121,221.16"));
    // Rendering into DrawnTexts records the footer's texts as drawn instead of as pixels.
    DrawnTexts drawn(grid.footer()->size());
    grid.footer()->render(&drawn);
    const QFontMetrics metrics(grid.footer()->font());
    QStringList cut;
    for (const QString& text : drawn.texts())
        if (text.endsWith(QChar(0x2026))) cut << text;
    ASSERT_EQ(cut.size(), 1) << drawn.texts().join(" | ").toStdString();
    // Without its ellipsis, the cut text must be the start of the full sum, so no other amount can
    // be read into it.
    EXPECT_TRUE(sum.startsWith(cut[0].chopped(1))) << cut[0].toStdString();
    // The cut text has to fit at least 5 pixels inside the column.
    EXPECT_LE(metrics.horizontalAdvance(cut[0]), 45 - 5);
}

TEST_F(GridDrawing, NumbersWithExponentsShowAsNumbers) {
    // The data set is rebuilt before the new records load, so the four fixture records do not add
    // to these sums.
    grid.RebuildDataSet();
    grid.LoadRecords(people({{1, "a", 0.1}, {2, "b", 0.2}, {3, "c", -0.3}}));
    grid.set_UseSumRow(true);
    // In doubles, 0.1 + 0.2 − 0.3 leaves a tiny remainder written with an exponent. It must still
    // show as ¥0.00.
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("¥0.00")) << "0.1 + 0.2 - 0.3 cancels";
    grid.RebuildDataSet();
    grid.LoadRecords(people({{1, "a", 1E-7}}));
    // 1E-7 shows as ¥0.00 both in a cell and in the sum.
    EXPECT_EQ(grid.cellLook(0, 2, 0).text, QStringLiteral("¥0.00"));
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("¥0.00"));
}

TEST_F(GridDrawing, TheEmptyRowStandsAboveTheSumRowAtTheBottomEdge) {
    grid.set_UseEmptyRow(true);
    grid.set_UseSumRow(true);
    QApplication::processEvents();
    GridFooter* footer = grid.footer();
    ASSERT_TRUE(footer->isVisible());
    // With both rows on, the footer is two rows tall: the empty row first, then the sum row.
    EXPECT_EQ(footer->height(), 2 * footer->rowHeight());
    EXPECT_EQ(footer->geometry().top(), grid.viewport()->geometry().bottom() + 1);
    // Model row 4 is the empty row after the four records. The view hides it because the footer
    // paints it.
    EXPECT_TRUE(grid.isRowHidden(4));  // the model's empty row is drawn here instead
    auto colourAt = [&](int y) { return footer->grab().toImage().pixelColor(footer->width() - 40, y); };
    // The empty row is sampled at half a row's height, and the sum row at one and a half rows.
    EXPECT_EQ(colourAt(footer->rowHeight() / 2), toQColor(clBtnFace));
    EXPECT_EQ(colourAt(footer->rowHeight() * 3 / 2), QColor(0xC0, 0xDC, 0xC0));
    // Below the four rows the filler runs down to the empty row.
    const QImage rows = grid.viewport()->grab().toImage();
    const int fillerY = grid.rowViewportPosition(3) + grid.rowHeight(3) + 4;
    ASSERT_LT(fillerY, rows.height());
    EXPECT_EQ(rows.pixelColor(grid.columnViewportPosition(1) + 4, fillerY), toQColor(clWindow));
    // Current, it takes the highlight colour and no data row shows the selection.
    grid.set_RowIsEmpty(true);
    footer->repaint();
    EXPECT_EQ(colourAt(footer->rowHeight() / 2), QColor(128, 128, 128));
    EXPECT_EQ(cellFill(0, 1), single);
    // The empty row has no text, even in the money column.
    EXPECT_TRUE(grid.cellLook(4, 2, 4).text.isEmpty());
}

// This grid has no records, and neither bottom row is switched on at first.
TEST(GridBottomRows, WithNeitherRowThereIsNoFillerAndAnEmptyGridKeepsBoth) {
    TOVDBGrids grid;
    grid.resize(400, 250);
    grid.LoadLayout(peopleLayout("<useemptyrow>假</useemptyrow>"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_FALSE(grid.footer()->isVisible());
    grid.set_UseEmptyRow(true);
    grid.set_UseSumRow(true);
    QApplication::processEvents();
    // No records: titles, the filler, then the empty row and the sum row at the bottom edge.
    EXPECT_EQ(grid._RowCount(), 0);
    EXPECT_TRUE(grid.footer()->isVisible());
    EXPECT_GE(grid.footer()->geometry().bottom(), grid.height() - 4);
    // The viewport keeps most of the height, which leaves the filler between the titles and the
    // bottom rows.
    EXPECT_GT(grid.viewport()->height(), 100);
}

TEST(GridBottomRows, AClosedOrEmptyGridShowsOneBlankRowAboveTheFiller) {
    // The loop covers a record set left closed by irmNone and an open set with no records. Both
    // must draw alike.
    for (const bool open : {false, true}) {
        TOVDBGrids grid;
        grid.resize(400, 250);
        if (!open) grid.InitRecordMode = irmNone;  // the layout leaves the record set closed
        grid.LoadLayout(peopleLayout());
        if (open) grid.LoadRecords(people({}));
        grid.set_UseSumRow(true);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // This checks that each pass really has the state it is meant to test.
        ASSERT_EQ(grid._Active(), open);
        const QImage image = grid.viewport()->grab().toImage();
        const int rowHeight = grid.verticalHeader()->defaultSectionSize();
        const int x = grid.columnViewportPosition(1) + 5;
        // The blank row in the first row's colour, its line below it, then the filler.
        EXPECT_EQ(image.pixelColor(x, rowHeight / 2), QColor(235, 242, 235)) << open;
        EXPECT_EQ(image.pixelColor(x, rowHeight - 1), QColor(192, 192, 192)) << open;
        EXPECT_EQ(image.pixelColor(x, rowHeight * 2), toQColor(clWindow)) << open;
        // The pixel just left of column 1 is the vertical grid line of the blank row.
        EXPECT_EQ(image.pixelColor(grid.columnViewportPosition(1) - 1, rowHeight / 2), QColor(192, 192, 192)) << open;
        EXPECT_TRUE(grid.cellLook(0, 1, 0).text.isEmpty());
    }
}

TEST_F(GridDrawing, RowColourWritesNeedAFilledGrid) {
    // On a grid with records, the write is read back unchanged.
    grid.set_SingleRowColor(0x0000FF);
    EXPECT_EQ(grid._SingleRowColor(), 0x0000FF);
    TOVDBGrids empty;
    empty.set_SingleRowColor(0x0000FF);
    empty.set_DoubleRowColor(0x0000FF);
    // On a grid never filled, both writes are ignored and the defaults remain.
    EXPECT_EQ(empty._SingleRowColor(), 0xEBF2EB);
    EXPECT_EQ(empty._DoubleRowColor(), clWindow);
    // Turning multi-colour off makes the single row colour clWindow as well. The highlight and
    // grid-line defaults are the grey values sampled in other tests.
    empty.set_MultiColor(false);
    EXPECT_EQ(empty._SingleRowColor(), clWindow);
    EXPECT_EQ(empty._HighlightColor(), 0x808080);
    EXPECT_EQ(empty._GridLineColor(), 0xC0C0C0);
}

TEST_F(GridDrawing, TitlesStandOnTwoLevels) {
    auto* header = static_cast<GridHeaderView*>(grid.horizontalHeader());
    EXPECT_EQ(header->levels(), 2);
    // The upper and lower titles are joined with "|".
    EXPECT_EQ(grid.Column(0)->TitleCaption, QStringLiteral("人员|代码"));
    // The header must be taller than two lines of its font to hold both levels.
    EXPECT_GT(header->height(), 2 * header->fontMetrics().height());
}

TEST_F(GridDrawing, TheLinesOfTitlesAndIndicatorsAreBlackOrGreyWhenFlat) {
    // Flat titles and indicators draw their lines in grey (128,128,128); otherwise the lines are
    // black.
    for (const bool flat : {false, true}) {
        grid.set_Flat(flat);
        const QColor expected = flat ? QColor(128, 128, 128) : QColor(0, 0, 0);
        QHeaderView* titles = grid.horizontalHeader();
        const QImage title = titles->viewport()->grab().toImage();
        const int edge = titles->sectionViewportPosition(1) + titles->sectionSize(1) - 1;
        // The x position is the last pixel of column 1, which is the line between name and amount.
        EXPECT_EQ(title.pixelColor(edge, title.height() - 4), expected) << flat;   // between two columns
        EXPECT_EQ(title.pixelColor(edge - 10, title.height() - 1), expected) << flat;  // below the titles
        // Code and name share the upper title 人员: no line parts them there, one runs below it.
        const int codeEdge = titles->sectionViewportPosition(0) + titles->sectionSize(0) - 1;
        // Near the top, inside the shared title 人员, no vertical line parts code from name.
        EXPECT_NE(title.pixelColor(codeEdge, 3), expected) << flat;
        EXPECT_EQ(title.pixelColor(codeEdge, title.height() - 4), expected) << flat;
        // Just above mid-height runs the line under the upper title.
        EXPECT_EQ(title.pixelColor(codeEdge, title.height() / 2 - 1), expected) << flat;
        QHeaderView* indicator = grid.verticalHeader();
        const QImage marks = indicator->viewport()->grab().toImage();
        // This is the last pixel row of indicator section 2. The right-edge check, 4 pixels
        // higher, is the indicator's vertical line.
        const int below = indicator->sectionViewportPosition(2) + indicator->sectionSize(2) - 1;
        EXPECT_EQ(marks.pixelColor(marks.width() / 2, below), expected) << flat;
        EXPECT_EQ(marks.pixelColor(marks.width() - 1, below - 4), expected) << flat;
    }
    // The data cells keep the grid-line colour.
    const QImage cells = grid.viewport()->grab().toImage();
    // Flat or not, the data cells keep the grid-line grey (192,192,192).
    EXPECT_EQ(cells.pixelColor(grid.columnViewportPosition(1) - 1, grid.rowViewportPosition(2) + 4), QColor(192, 192, 192));
}

TEST_F(GridDrawing, WindowsHaveTheLastWordOnCellsAndSums) {
    std::vector<int> footerCalls;
    // The count covers pixels that differ from the cell's fill, leaving out the last column and
    // row, which hold grid lines. More ink means heavier text.
    auto inkOf = [&](int row, int column) {
        const QColor fill = cellFill(row, column);
        const QImage image = grid.viewport()->grab().toImage();
        int ink = 0;
        for (int x = grid.columnViewportPosition(column); x < grid.columnViewportPosition(column) + grid.columnWidth(column) - 1; ++x)
            for (int y = grid.rowViewportPosition(row); y < grid.rowViewportPosition(row) + grid.rowHeight(row) - 1; ++y)
                ink += image.pixelColor(x, y) != fill;
        return ink;
    };
    // The baseline is taken before any handler is set.
    const int plainInk = inkOf(2, 0);
    // The handler sets the font for column 0, the background for column 1 and the foreground for
    // column 2. Each change is checked below.
    grid.OnGetCellParams = [](QObject*, int column, QFont& font, QColor& foreground, QColor& background) {
        if (column == 0) font.setBold(true);
        if (column == 1) background = QColor(0, 0, 255);
        if (column == 2) foreground = QColor(0, 128, 0);
    };
    // The footer handler wraps column 0's count, giving 共4人.
    grid.OnGetFooterParams = [&](QObject*, int column, QString& text) {
        footerCalls.push_back(column);
        if (column == 0) text = "共" + text + "人";
    };
    grid.viewport()->repaint();
    EXPECT_EQ(cellFill(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(grid.cellLook(1, 2, 1).foreground, QColor(0, 128, 0));
    EXPECT_TRUE(grid.cellLook(1, 0, 1).font.bold());
    EXPECT_FALSE(grid.cellLook(1, 2, 1).font.bold());
    EXPECT_GT(inkOf(2, 0), plainInk);  // the bold font is the one drawn
    EXPECT_EQ(grid.FooterText(0), QStringLiteral("共4人"));
    grid.set_Refresh(false);
    footerCalls.clear();
    // With refresh off, the footer text is empty and the handler is not even called.
    EXPECT_TRUE(grid.FooterText(0).isEmpty());
    EXPECT_TRUE(footerCalls.empty());
    grid.set_Refresh(true);
}

TEST_F(GridDrawing, TheCurrentRowMarkFollowsTheCurrentRow) {
    grid.set_UseEmptyRow(true);
    // This counts dark pixels (lightness below 60) inside the indicator section, short of its
    // black border lines. More than 4 means a mark is drawn there.
    auto marked = [&](int row) {
        QHeaderView* indicator = grid.verticalHeader();
        const QImage image = indicator->viewport()->grab().toImage();
        const int top = indicator->sectionViewportPosition(row);
        int dark = 0;
        // Inside the cell's black lines.
        for (int y = top; y < top + indicator->sectionSize(row) - 1; ++y)
            for (int x = 0; x < image.width() - 1; ++x) dark += image.pixelColor(x, y).lightness() < 60;
        return dark > 4;
    };
    // set_row(2) is the second record, which is indicator section 1.
    grid.set_row(2);
    QApplication::processEvents();
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(0));
    // When the empty row is current, no data row keeps the mark.
    grid.set_RowIsEmpty(true);
    QApplication::processEvents();
    EXPECT_FALSE(marked(1));
}

TEST_F(GridDrawing, WindowsDrawOverCellsTheGridHasDrawn) {
    grid.set_UseEmptyRow(true);
    grid.set_UseSumRow(true);
    QStringList calls;
    // Each call logs the field and appends * when the cell is selected. Only the current record's
    // name cell is expected with *.
    grid.OnDrawDataCell = [&](QObject* sender, QPainter&, const QRect&, const QString& field, bool selected) {
        EXPECT_EQ(sender, &grid);
        calls << QStringLiteral("data %1%2").arg(field, selected ? "*" : "");
    };
    grid.OnDrawColumnCell = [&](QObject*, QPainter& painter, const QRect& rect, int column, bool) {
        calls << QStringLiteral("column %1").arg(column);
        if (column == 1) painter.fillRect(rect, QColor(255, 0, 255));
    };
    std::vector<int> footerColumns;
    grid.OnDrawFooterCell = [&](QObject*, QPainter& painter, const QRect& rect, int column) {
        footerColumns.push_back(column);
        if (column == 2) painter.fillRect(rect, QColor(0, 0, 255));
    };
    grid.set_row(2);
    calls.clear();
    grid.viewport()->repaint();
    // Each record's cell: the field's event, then the column's; the selection is handed on.
    EXPECT_EQ(calls.count("data name*"), 1);
    EXPECT_TRUE(calls.contains("data amount"));
    const qsizetype data = calls.indexOf("data amount");
    ASSERT_GE(data, 0);
    // The column's event follows the field's event for the same cell.
    EXPECT_EQ(calls.value(data + 1), "column 2");
    // Column 1 is drawn once per record, four times in all. The empty row raises no data event.
    EXPECT_EQ(calls.count("column 1"), 4);  // four records; the empty row raises nothing
    // The magenta fill is still visible afterwards, so the handler runs after the grid's own
    // painting.
    EXPECT_EQ(cellFill(2, 1), QColor(255, 0, 255));  // drawn after the grid's own painting
    // Sum-row cells, with or without their values.
    grid.set_Refresh(false);
    footerColumns.clear();
    const QImage footer = grid.footer()->grab().toImage();
    EXPECT_EQ(footerColumns, std::vector<int>({0, 1, 2}));
    const int left = grid.verticalHeader()->width();
    // The footer's coordinates include the indicator column, so its width is added to the column's
    // viewport position.
    const int amountX = left + grid.columnViewportPosition(2) + 10;
    // sumRowTop() is where the sum row starts below the empty row.
    EXPECT_EQ(footer.pixelColor(amountX, grid.footer()->sumRowTop() + 5), QColor(0, 0, 255));
    // The handler's blue stays out of the empty row, which keeps clBtnFace.
    EXPECT_EQ(footer.pixelColor(amountX, 5), toQColor(clBtnFace));  // the empty row is no sum cell
    grid.set_Refresh(true);
}
