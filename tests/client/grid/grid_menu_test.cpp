// The grid's menus, prompts, mouse protocol, keys and wheel, driven by synthesized input on the
// offscreen screen; prompts are answered through a recording UI service.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "client/grid/design_frm.h"
#include "client/grid/grid_footer.h"
#include "platform/ui_service.h"
#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;
using orvex::ui::RecordingUiService;

namespace {

// Searches depth-first: each action's own text is compared before its submenu is searched, so a
// top-level match wins over a nested one with the same caption. Returns nullptr when no action in
// the menu or its submenus has exactly this text.
QAction* item(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) return action;
        if (action->menu())
            if (QAction* inner = item(action->menu(), caption)) return inner;
    }
    return nullptr;
}

// Lists only the top-level entries and writes each separator as "-". Submenu contents are left
// out, so a comparison checks the menu's order without its nested items.
QStringList captions(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Every data column gets the four capability flags, so the column menu's items can apply to it.
// The name label holds a "|", amount has precision 2, right alignment and a sum flag, and the
// check column has no flags at all. The useemptyrow switch adds the empty row that clickRow treats
// as row 3.
Variant menuLayout() {
    const QString all = "<canbealignment>真</canbealignment><canbesort>真</canbesort><canbesum>真</canbesum><canbedisplay>真</canbedisplay>";
    return layout({"<name>code</name><label>代码</label><datatype>整形</datatype><field>p.code</field>" + all,
                   "<name>name</name><label>人员|姓名</label><datatype>字符串</datatype><length>20</length><field>p.name</field>" + all,
                   "<name>amount</name><label>金额</label><datatype>浮点</datatype><precision>2</precision><dispprecision>2</dispprecision>"
                   "<align>右齐</align><field>p.amount</field><sumflag>合计</sumflag>" + all,
                   "<name>chk</name><label>选</label><datatype>布尔</datatype><columntype>选中</columntype>"},
                  "SELECT $Columns FROM p$Wherestr$Orderby", "<useemptyrow>真</useemptyrow>");
}

class GridMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // installUiService hands back the service it replaces; TearDown puts that one back so
        // later tests get their own prompts.
        previous = orvex::ui::installUiService(ui);
        grid.resize(500, 300);
        grid.LoadLayout(menuLayout());
        grid.set_OnDataScroll([this](QObject*) { ++scrolls; });
        grid.set_OnDelRecord([this](QObject* sender) { ++deletes; EXPECT_EQ(sender, &grid); });
        // Three records with codes 10, 20 and 30 and amounts adding up to 6.5, loaded after the
        // handlers so the counters can see loading.
        grid.LoadRecords(people({{10, "Bob", 1.5}, {20, "alice", 2.0}, {30, "Carl", 3.0}}));
        grid.show();
        QApplication::setActiveWindow(&grid);
        // Input synthesized before the window is exposed could miss the widgets, so the test stops
        // here instead of failing later for an unclear reason.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        // Loading and showing the grid may move the current record, so the count starts at zero
        // and each test counts only the moves it makes itself.
        scrolls = 0;
    }
    void TearDown() override {
        // A popup opened by a test is closed before the grid is destroyed and the previous UI
        // service returns.
        for (QMenu* menu : {grid.RowMenu(), grid.ColumnMenu()}) menu->close();
        orvex::ui::installUiService(previous);
    }
    // Gives the centre of a cell in viewport coordinates, which is what QTest mouse calls on
    // grid.viewport() expect.
    QPoint rowPoint(int row, int column = 1) {
        return QPoint(grid.columnViewportPosition(column) + grid.columnWidth(column) / 2,
                      grid.rowViewportPosition(row) + grid.rowHeight(row) / 2);
    }
    // Row 3 is the empty row, which stands at the bottom edge.
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton, int column = 1) {
        // The empty row is not a view row, so it is clicked in the footer widget rather than in
        // the viewport.
        if (row == 3) QTest::mouseClick(grid.footer(), button, {}, emptyRowPoint());
        else QTest::mouseClick(grid.viewport(), button, {}, rowPoint(row, column));
    }
    // The centre of the footer's first row, in the footer's own coordinates.
    QPoint emptyRowPoint() { return QPoint(grid.footer()->width() / 2, grid.footer()->rowHeight() / 2); }
    void clickTitle(int column, Qt::MouseButton button = Qt::LeftButton) {
        QHeaderView* header = grid.horizontalHeader();
        QTest::mouseClick(header->viewport(), button, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() - 4));
    }
    // Both shorthands search submenus too, so a caption such as 降序 is found under 排序特性.
    QAction* row(const QString& caption) { return item(grid.RowMenu(), caption); }
    QAction* col(const QString& caption) { return item(grid.ColumnMenu(), caption); }

    std::shared_ptr<RecordingUiService> ui = std::make_shared<RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous;
    // The grid is a member, so each test builds a fresh one and SetUp's layout and records apply
    // to all of them.
    TOVDBGrids grid;
    int scrolls = 0, deletes = 0;
};

}  // namespace

// Checks the top level of both menus in order, then checks each submenu caption. A caption is
// looked up in the column menu first and then in the row menu, and the trailing blank in "'合计'显示 "
// must match exactly.
TEST_F(GridMenus, MenusHoldEveryItemInOrder) {
    EXPECT_EQ(captions(grid.RowMenu()), QStringList({"删除(&D)", "复制(&C)", "-", "上移(&U)", "下移(&D)", "-", "显示合计行(&S)", "-",
                                                     "导航", "-", "另存为"}));
    EXPECT_EQ(captions(grid.ColumnMenu()), QStringList({"对齐方式", "-", "排序特性", "-", "统计特性", "-", "列隐藏(&H)", "列显示特性(&S)",
                                                        "-", "重命名(&R)", "精度设置(&D)", "自动调整列宽(&A)", "-", "格式保存(&S)"}));
    for (const char* sub : {"左齐", "居中", "右齐", "升序", "降序", "不排序", "合计列", "一般列", "'合计'显示 ", "Execl 文件(&E)"})
        EXPECT_NE(col(QString::fromUtf8(sub)) ? col(QString::fromUtf8(sub)) : row(QString::fromUtf8(sub)), nullptr) << sub;
    // After construction: the row items are disabled, 导航 hidden, no popup menu yet.
    for (const char* text : {"删除(&D)", "复制(&C)", "上移(&U)", "下移(&D)"}) EXPECT_FALSE(row(QString::fromUtf8(text))->isEnabled()) << text;
    // The menu layout has no navigate list, and GridNavigateMenu shows that such a layout leaves
    // this item hidden.
    EXPECT_FALSE(row("导航")->isVisible());
    // PopupMenu is only chosen by a click, so a new grid has none.
    EXPECT_EQ(grid.PopupMenu(), nullptr);
}

TEST_F(GridMenus, RowItemsFollowTheClickedRow) {
    // Both switches are turned on so that the delete and move items can be enabled at all.
    grid._DelMuVisible = true;
    grid.set_OrderVisible(true);
    // Each case gives a row index (3 being the empty row) and the enabled state it should produce
    // for delete, copy, up and down.
    struct Case { int row; bool del, up, down; const char* where; };
    const Case cases[] = {
        {1, true, true, true, "a middle row"},
        {0, true, false, true, "the first row"},
        {2, true, true, false, "the last row"},
        {3, false, false, false, "the empty row"},
    };
    for (const Case& c : cases) {
        clickRow(c.row, Qt::RightButton);
        // Every right click in these cases leaves the row menu chosen, the one on the empty row
        // included.
        EXPECT_EQ(grid.PopupMenu(), grid.RowMenu()) << c.where;  // from the click before, on the empty row
        EXPECT_EQ(row("删除(&D)")->isEnabled(), c.del) << c.where;
        EXPECT_EQ(row("复制(&C)")->isEnabled(), c.del) << c.where;
        EXPECT_EQ(row("上移(&U)")->isEnabled(), c.up) << c.where;
        EXPECT_EQ(row("下移(&D)")->isEnabled(), c.down) << c.where;
        // Only the click in the footer puts the grid on its empty row; a click on any data row
        // takes it off again.
        EXPECT_EQ(grid._RowIsEmpty(), c.row == 3) << c.where;
    }
    // The menu shows the items by their switches, and 删除 raises the event only.
    clickRow(1, Qt::RightButton);
    // The right click alone does not open the menu, so the context-menu event is sent by hand to
    // make it visible.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, rowPoint(1), grid.viewport()->mapToGlobal(rowPoint(1)));
    QApplication::sendEvent(grid.viewport(), &menuEvent);
    EXPECT_TRUE(grid.RowMenu()->isVisible());
    EXPECT_TRUE(row("删除(&D)")->isVisible());
    // Only the delete switch is turned on here, so copy stays hidden even though it is enabled on
    // this row.
    EXPECT_FALSE(row("复制(&C)")->isVisible());
    row("删除(&D)")->trigger();
    EXPECT_EQ(deletes, 1);
    // The handler runs but no record is removed; removing rows is left to whatever handles
    // OnDelRecord.
    EXPECT_EQ(grid._RowCount(), 3);
}

TEST_F(GridMenus, ATitleClickSetsTheColumnMenu) {
    // Code allows a sum column but no precision setting, the text column allows neither, and
    // amount allows both. The checked items follow the layout's sumflag and align, and 左齐 is
    // checked when no align is given.
    struct Case { int column; bool sumColumn, precision; const char* checkedSum; const char* checkedAlign; };
    const Case cases[] = {
        {0, true, false, "一般列", "左齐"},
        {1, false, false, "一般列", "左齐"},
        {2, true, true, "合计列", "右齐"},
    };
    for (const Case& c : cases) {
        clickTitle(c.column, Qt::RightButton);
        EXPECT_EQ(grid.PopupMenu(), grid.ColumnMenu());
        EXPECT_EQ(grid.HighlightedColumn(), c.column);
        EXPECT_EQ(col("合计列")->isEnabled(), c.sumColumn) << c.column;
        EXPECT_EQ(col("精度设置(&D)")->isEnabled(), c.precision) << c.column;
        EXPECT_TRUE(col(QString::fromUtf8(c.checkedSum))->isChecked()) << c.column;
        EXPECT_TRUE(col(QString::fromUtf8(c.checkedAlign))->isChecked()) << c.column;
        // No sort has been applied yet, so 不排序 is checked for every column.
        EXPECT_TRUE(col("不排序")->isChecked()) << c.column;
    }
    // The check column allows none of the column settings.
    clickTitle(3, Qt::RightButton);
    for (const char* text : {"对齐方式", "排序特性", "统计特性", "列隐藏(&H)", "精度设置(&D)"})
        EXPECT_FALSE(col(QString::fromUtf8(text))->isEnabled()) << text;
    // 列显示特性 stays enabled because the dialog it opens lists all the columns, not only the
    // highlighted one.
    EXPECT_TRUE(col("列显示特性(&S)")->isEnabled());
    // A click back on a data row clears the highlight and gives the row menu.
    clickRow(0);
    EXPECT_EQ(grid.HighlightedColumn(), -1);
    EXPECT_EQ(grid.PopupMenu(), grid.RowMenu());
}

TEST_F(GridMenus, SortItemsSortAndRaiseTheEvent) {
    std::vector<std::pair<QString, TSortMarkerEh>> changes;
    grid.set_OnSortChanged(
        [&](QObject*, const QString& name, TSortMarkerEh marker) { changes.emplace_back(name, marker); });
    clickTitle(1, Qt::RightButton);
    // Neither the right click nor ClearSortMarks raises OnSortChanged, since only the three
    // triggers below are recorded.
    grid.ClearSortMarks();
    col("降序")->trigger();
    // The sort text is the column name, the direction and a trailing blank.
    EXPECT_EQ(grid.GetSort(), QStringLiteral("name DESC "));
    EXPECT_EQ(codes(grid), (std::vector<int>{30, 10, 20}));  // Carl, Bob, alice: letter case does not split the alphabet
    col("升序")->trigger();
    EXPECT_EQ(grid.GetSort(), QStringLiteral("name ASC "));
    col("不排序")->trigger();
    EXPECT_EQ(grid.GetSort(), QString());
    ASSERT_EQ(changes.size(), 3u);
    // The first event carries the column name with smDownEh; the later ones are checked by marker
    // only.
    EXPECT_EQ(changes[0], std::make_pair(QStringLiteral("name"), smDownEh));
    EXPECT_EQ(changes[1].second, smUpEh);
    EXPECT_EQ(changes[2].second, smNoneEh);
    EXPECT_TRUE(col("不排序")->isChecked());
    EXPECT_FALSE(col("升序")->isChecked());
}

TEST_F(GridMenus, ColumnItemsChangeTheHighlightedColumn) {
    // Without a highlighted column the column actions do nothing.
    col("列隐藏(&H)")->trigger();
    EXPECT_TRUE(grid.Column(0)->Visible);
    // A right click on a title highlights that column, and the items below act on column 0 (code)
    // only.
    clickTitle(0, Qt::RightButton);
    col("居中")->trigger();
    EXPECT_EQ(grid.Column(0)->Alignment, taCenter);
    col("'合计'显示 ")->trigger();
    EXPECT_EQ(grid.Column(0)->FooterValueType, fvtStaticText);
    EXPECT_EQ(grid.Column(0)->FooterValue, QStringLiteral("合计"));
    grid.set_UseSumRow(true);
    // With the sum row on, amount's footer is 1.5 + 2.0 + 3.0 = 6.5, shown with the column's two
    // decimal places.
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("6.50"));
    col("合计列")->trigger();
    // Code becomes a sum column after amount was already summed, and its footer shows 10 + 20 + 30
    // = 60 with no decimals.
    EXPECT_EQ(grid.FooterText(0), QStringLiteral("60")) << "a column made a sum column after others were summed";
    // The item's check state follows set_UseSumRow, and triggering it turns the sum row back off.
    EXPECT_TRUE(row("显示合计行(&S)")->isChecked());
    row("显示合计行(&S)")->trigger();
    EXPECT_FALSE(grid._UseSumRow());
    col("列隐藏(&H)")->trigger();
    EXPECT_FALSE(grid.Column(0)->Visible);
    // Hiding changes both the column's Visible flag and the view's own hidden state.
    EXPECT_TRUE(grid.isColumnHidden(0));
    int saves = 0;
    grid.set_OnFormatSave([&](QObject*) { ++saves; });
    col("格式保存(&S)")->trigger();
    // 格式保存 does nothing but raise OnFormatSave.
    EXPECT_EQ(saves, 1);
    col("自动调整列宽(&A)")->trigger();
    EXPECT_TRUE(grid.AutoFitColWidths());
    EXPECT_TRUE(col("自动调整列宽(&A)")->isChecked());
}

TEST_F(GridMenus, RenameAsksUntilTheCaptionIsNotEmpty) {
    clickTitle(1, Qt::RightButton);
    // Answers are queued in order: an empty caption, then OK for the error box, then the new
    // caption for the second prompt.
    ui->answerText("");
    ui->answer(orvex::ui::IDOK);
    ui->answerText("员工|名字");
    col("重命名(&R)")->trigger();
    EXPECT_EQ(grid.Column(1)->TitleCaption, QStringLiteral("员工|名字"));
    const auto shown = ui->shown();
    // Three prompts are recorded: the first input box, the error for the empty text, and the
    // second input box.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "重命名");
    EXPECT_EQ(shown[0].text, "");
    // The input box is prefilled with the current caption, "|" included.
    EXPECT_EQ(shown[0].value, "人员|姓名");
    EXPECT_EQ(shown[1].caption, "错误");
    EXPECT_EQ(shown[1].text, "列名不可以为空，请重新输入!");
    EXPECT_EQ(shown[1].flags, orvex::ui::MB_OK);
    // Cancel keeps the caption.
    ui->answerCancel();
    col("重命名(&R)")->trigger();
    EXPECT_EQ(grid.Column(1)->TitleCaption, QStringLiteral("员工|名字"));
}

TEST_F(GridMenus, PrecisionAsksUntilTheValueFits) {
    clickTitle(2, Qt::RightButton);
    // Three refused answers, each followed by OK for its error dialog, and then an answer with
    // blanks around it that is accepted.
    for (const char* answer : {"x", "-1", "3"}) {
        ui->answerText(answer);
        ui->answer(orvex::ui::mrOk);
    }
    ui->answerText(" 1 ");
    col("精度设置(&D)")->trigger();
    EXPECT_EQ(grid.Column(2)->DispPrecision, 1);
    const auto shown = ui->shown();
    // Four input prompts and three error dialogs make seven entries, with the errors at indices 1,
    // 3 and 5.
    ASSERT_EQ(shown.size(), 7u);
    // The maximum in the caption is the layout's precision of 2, and the prefilled value is the
    // current display precision of 2.
    EXPECT_EQ(shown[0].caption, "精度设置，最大精度：2");
    EXPECT_EQ(shown[0].value, "2");
    const char* errors[] = {"设置值需为数字, 请重新输入!", "精度不能小于0,  请重新输入!", "设置值不能超过最大值：2,   请重新输入!"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown[2 * i + 1].isDialog);
        EXPECT_EQ(shown[2 * i + 1].kind, orvex::ui::DialogKind::mtError);
        EXPECT_EQ(shown[2 * i + 1].buttons, orvex::ui::mbOK);
        EXPECT_EQ(shown[2 * i + 1].text, errors[i]);
    }
    // Amount 1.5 in the first row is now drawn with one decimal place.
    EXPECT_EQ(grid.cellLook(0, 2, 0).text, QStringLiteral("1.5"));
    ui->answerCancel();
    col("精度设置(&D)")->trigger();
    EXPECT_EQ(grid.Column(2)->DispPrecision, 1);
}

TEST_F(GridMenus, PrecisionIsReadAsEveryNumberColumnReadsAnInteger) {
    struct Case {
        QString answer;
        int precision;  // -1: refused as no number
    };
    // Full-width digits are taken as digits and blanks of any width are trimmed, but a comma or a
    // decimal point makes the answer no number.
    const Case cases[] = {
        {QStringLiteral("１"), 1},                 // an input method's full-width digit
        {QStringLiteral("\u00A01\u3000"), 1},     // blanks of any width around it
        {QStringLiteral("０"), 0},
        {QStringLiteral("1,0"), -1},
        {QStringLiteral("1.5"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        grid.Column(2)->DispPrecision = 2;
        // Clearing the record makes shown hold only this case's prompts.
        ui->clear();
        clickTitle(2, Qt::RightButton);
        ui->answerText(c.answer.toStdString());
        // A refused answer needs OK for its error box and then a cancel at the second prompt, so
        // the precision stays 2.
        if (c.precision < 0) {
            ui->answer(orvex::ui::mrOk);
            ui->answerCancel();
        }
        col("精度设置(&D)")->trigger();
        const auto shown = ui->shown();
        if (c.precision < 0) {
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[1].text, "设置值需为数字, 请重新输入!");
            EXPECT_EQ(grid.Column(2)->DispPrecision, 2);
        } else {
            // An accepted answer needs a single prompt and no error dialog.
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(grid.Column(2)->DispPrecision, c.precision);
        }
    }
}

TEST_F(GridMenus, DeleteRaisesOnlyTheEvent) {
    // The Delete key works like the menu item: it raises OnDelRecord and leaves every row in
    // place.
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(grid._RowCount(), 3);
    EXPECT_EQ(codes(grid), (std::vector<int>{10, 20, 30}));
}

TEST_F(GridMenus, DownIntoTheEmptyRowAndUpAgain) {
    // Rows are counted from 1, so row 3 is the last record (code 30); up is still allowed from
    // there.
    grid.set_row(3);
    scrolls = 0;
    EXPECT_TRUE(grid.CanMoveUp());
    // With the empty row in use, Down from the last record enters the empty row and raises one
    // scroll. On the empty row neither move is allowed.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(grid._RowIsEmpty());
    EXPECT_FALSE(grid.CanMoveUp());
    EXPECT_FALSE(grid.CanMoveDown());
    EXPECT_EQ(scrolls, 1);
    // Up leaves the empty row and lands on the last record, code 30, raising a second scroll.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_FALSE(grid._RowIsEmpty());
    EXPECT_EQ(currentCode(grid), 30);
    EXPECT_EQ(scrolls, 2);
}

TEST_F(GridMenus, TheWheelMovesByRecords) {
    // Each notch is 120 units, and a negative vertical delta moves forward through the records.
    // The lambda reports whether the grid accepted the event.
    auto wheel = [&](int notches) {
        QWheelEvent event(rowPoint(0), grid.viewport()->mapToGlobal(rowPoint(0)), {}, QPoint(0, 120 * notches), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(-1));
    EXPECT_EQ(grid._row(), 2);
    EXPECT_EQ(scrolls, 1);
    // Two notches from record 2 raise two scroll events, 1 + 2 = 3 in all, and end on record 3,
    // the last.
    wheel(-2);
    EXPECT_EQ(grid._row(), 3);
    EXPECT_EQ(scrolls, 3);
    wheel(1);
    EXPECT_EQ(grid._row(), 2);
    // On the empty row the wheel moves nothing but still tells the window.
    clickRow(3);
    ASSERT_TRUE(grid._RowIsEmpty());
    scrolls = 0;
    wheel(-1);
    EXPECT_TRUE(grid._RowIsEmpty());
    // _row still reports 2, the record that was current before the empty row was clicked.
    EXPECT_EQ(grid._row(), 2);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(GridMenus, DoubleClicks) {
    int doubles = 0;
    grid.set_OnDblClick([&](QObject*) { ++doubles; });
    // A double click on a data row raises OnDblClick once.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(doubles, 1);
    // A double click on the empty row raises no OnDblClick but does put the grid on the empty row.
    QTest::mouseDClick(grid.footer(), Qt::LeftButton, {}, emptyRowPoint());
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(grid._RowIsEmpty());
}

TEST_F(GridMenus, ACheckClickInAMultiSelectionTogglesEveryRow) {
    grid.setMultiSelect(true);
    clickRow(0);
    // A control-click adds row 2 to row 0, so two rows are selected.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    ASSERT_EQ(grid.SelectedCount(), 2);
    const QRect cell = grid.visualRect(grid.model()->index(2, 3));
    // The click lands inside the check cell of row 2, and every selected row has its check
    // toggled. Row 1 is not selected and stays unchecked.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    auto checked = [&](int code) {
        // Locate makes the row with this code current, so GetFieldValue reads that row's check
        // value.
        grid.Locate("code", Variant(code));
        Variant v;
        grid.GetFieldValue("chk", v);
        return GridModel::isChecked(v);
    };
    EXPECT_TRUE(checked(10));
    EXPECT_FALSE(checked(20));
    EXPECT_TRUE(checked(30));
    EXPECT_EQ(grid.CheckColumnFieldName(), QStringLiteral("chk"));
}

TEST(ColumnDialog, EntriesKeepOrderAndValues) {
    TDesign_frm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("列显示特性设计"));
    // Room is asked for two entries, so the third AddItem is not kept.
    dialog.SetItemsCount(2);
    dialog.AddItem("甲", 7, true);
    dialog.AddItem("乙", 3, false);
    dialog.AddItem("丙", 9, true);  // beyond the room asked for
    EXPECT_EQ(dialog.ItemsCount(), 2);
    EXPECT_EQ(dialog.ItemValue(0), 7);
    EXPECT_EQ(dialog.ItemValue(1), 3);
    EXPECT_TRUE(dialog.IsChecked(0));
    EXPECT_FALSE(dialog.IsChecked(1));
    // The timer fires inside exec's event loop, and Cancel makes exec return Rejected.
    QTimer::singleShot(0, [&] { dialog.findChild<QPushButton*>("btn_Cancel")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(GridMenus, TheColumnDialogShowsAndHidesColumns) {
    auto run = [&](const char* button) {
        // The timer fires inside the modal loop that the trigger below starts, so the dialog can
        // be changed and closed while the trigger is still running.
        QTimer::singleShot(0, [&, button] {
            auto* dialog = qobject_cast<TDesign_frm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->ItemsCount(), 3);  // the check column cannot be hidden
            EXPECT_EQ(dialog->List()->item(1)->text(), QStringLiteral("姓名"));
            dialog->List()->item(1)->setCheckState(Qt::Unchecked);
            dialog->findChild<QPushButton*>(button)->click();
        });
        col("列显示特性(&S)")->trigger();
    };
    // Cancel throws away the unchecked entry; Ok hides column 1 only and leaves the others
    // visible.
    run("btn_Cancel");
    EXPECT_TRUE(grid.Column(1)->Visible);
    run("btn_Ok");
    EXPECT_FALSE(grid.Column(1)->Visible);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_TRUE(grid.Column(0)->Visible);
}

TEST(GridNavigateMenu, ALayoutWithEntriesShowsThemInTheMenu) {
    TOVDBGrids grid;
    QAction* navigate = item(grid.RowMenu(), "导航");
    EXPECT_FALSE(navigate->isVisible());
    // The fixture layout's navigate entries make the item visible and fill its submenu with 权限 and
    // 日志.
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    EXPECT_TRUE(navigate->isVisible());
    EXPECT_EQ(captions(navigate->menu()), QStringList({"权限", "日志"}));
    std::vector<QString> opened;
    grid.set_OnNavigate([&](QObject*, const QString& label, const QString& program, const QString&) {
        opened.push_back(label + "/" + program);
    });
    // An entry without a program raises no OnNavigate; an entry with one passes its label and
    // program.
    item(navigate->menu(), "日志")->trigger();  // without a program: nothing
    item(navigate->menu(), "权限")->trigger();
    EXPECT_EQ(opened, (std::vector<QString>{"权限/Tfrm_sm_oprright"}));
}

TEST(GridNavigateMenu, BuildNavigateMenuSaysWhetherTheLayoutHasANavigateList) {
    struct Case { const char* extra; bool built; bool visible; QStringList items; };
    // An empty or missing navigate element builds nothing, while an empty list counts as built but
    // shows no item. In the last case only 甲 appears: neither the entry without a Name nor the
    // entry in the second list gives an item.
    const Case cases[] = {
        {"", false, false, {}},
        {"<navigate/>", false, false, {}},
        {"<navigate><list/></navigate>", true, false, {}},
        {"<navigate><list><e><Name>甲</Name><filename>Tfrm_a</filename></e><e><filename>Tfrm_b</filename></e></list>"
         "<list><e><Name>乙</Name></e></list></navigate>",
         true, true, {"甲"}},
    };
    TOVDBGrids unloaded;
    // A grid with no layout has no navigate list to build from.
    EXPECT_FALSE(unloaded.BuildNavigateMenu());
    for (const Case& c : cases) {
        TOVDBGrids grid;
        grid.LoadLayout(peopleLayout(QString::fromUtf8(c.extra)));
        QAction* navigate = item(grid.RowMenu(), "导航");
        EXPECT_EQ(navigate->isVisible(), c.visible) << c.extra;
        EXPECT_EQ(captions(navigate->menu()), c.items) << c.extra;
        // Called again, it builds the same menu, not a second copy.
        EXPECT_EQ(grid.BuildNavigateMenu(), c.built) << c.extra;
        EXPECT_EQ(captions(navigate->menu()), c.items) << c.extra;
        // There is one navigate event entry for each item shown in the menu.
        EXPECT_EQ(grid.NavigateEvents().Count(), c.items.size()) << c.extra;
    }
}
