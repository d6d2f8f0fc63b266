// The grid's layout file: every element read, heads and navigation entries, the file written back
// in its own encoding with only the grid's fields rewritten, and unreadable layouts.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStringList>

#include "platform/codepage.h"
#include "tests/client/grid/grid_fixture.h"

using namespace grid_test;
using orvex::Variant;

// Loads the sample with both events hooked, so the test can check that the load raised no error
// and fired the after-init event exactly once.
TEST(GridLayout, ReadsEveryElementOfARealFile) {
    TOVDBGrids grid;
    int afterInit = 0;
    grid.set_OnQueryAfterInit([&](QObject*) { ++afterInit; });
    QString error;
    grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(grid.ColumnCount(), 5);

    const TColumnEh& rid = *grid.Column(0);
    EXPECT_EQ(rid.FieldName, "rid");  // lowered
    EXPECT_EQ(rid.Width, 40);
    EXPECT_FALSE(rid.Visible);
    EXPECT_EQ(rid.Alignment, taRightJustify);
    EXPECT_EQ(rid.DataType, 5);
    EXPECT_TRUE(rid.TitleButton);
    EXPECT_TRUE(grid.isColumnHidden(0));

    const TColumnEh& code = *grid.Column(1);
    EXPECT_EQ(code.DataType, 3);  // " 字符串 " trimmed
    EXPECT_EQ(code.Length, 10);
    EXPECT_TRUE(code.CanBeSort);
    EXPECT_FALSE(code.CanBeSum);
    EXPECT_EQ(code.OrderFlag, smUpEh);
    EXPECT_EQ(code.SortMarker, smUpEh);
    // The template keeps its $Columnparam placeholder as read. It is replaced only once a
    // parameter is set, as SetColumnParam shows in the last test.
    EXPECT_EQ(code.QueryWhere, "sm_opr.code like '%$Columnparam%'");
    EXPECT_EQ(code.FooterValueType, fvtCount);
    EXPECT_EQ(code.TitleCaption, "人员|基本|代码");
    EXPECT_EQ(code.Label, "代码");

    const TColumnEh& name = *grid.Column(2);
    EXPECT_EQ(name.Alignment, taCenter);
    EXPECT_EQ(name.DataType, 6);
    EXPECT_EQ(name.FooterValueType, fvtStaticText);
    EXPECT_EQ(name.SumStr, "合计：");
    EXPECT_EQ(name.TitleCaption, "人员|基本|姓名");  // heads match names without regard to case
    // The name column has one display converter with two conditions. The second condition lacks an
    // attribute, so it yields code 1 and an empty value.
    ASSERT_EQ(name.DisplayConverts.size(), 1u);
    EXPECT_EQ(name.DisplayConverts[0].DisplayText, "管理员");
    ASSERT_EQ(name.DisplayConverts[0].ConditionCount(), 2);
    EXPECT_EQ(name.DisplayConverts[0].ConditionCode(0), 3);
    EXPECT_EQ(name.DisplayConverts[0].ConditionValue(0), "admin");
    EXPECT_EQ(name.DisplayConverts[0].ConditionCode(1), 1);  // a missing attribute reads as empty
    EXPECT_EQ(name.DisplayConverts[0].ConditionValue(1), "");
    ASSERT_EQ(name.ColorConverts.size(), 2u);
    EXPECT_EQ(name.ColorConverts[0].Color, 0x0000FF);  // clRed
    EXPECT_EQ(name.ColorConverts[1].Color, clBlack);   // "clred" is no colour word

    const TColumnEh& amount = *grid.Column(3);
    EXPECT_EQ(amount.DataType, 11);
    EXPECT_EQ(amount.OrderFlag, smDownEh);
    EXPECT_EQ(amount.FooterValueType, fvtAvg);
    EXPECT_EQ(amount.DispPrecision, 2);
    EXPECT_EQ(amount.TitleCaption, "人员|金额");

    const TColumnEh& chk = *grid.Column(4);
    EXPECT_EQ(chk.ColumnType, ctSelected);
    EXPECT_TRUE(chk.Checkboxes);

    EXPECT_FALSE(grid._UseSumRow());  // queryview's word wins over the root's flag
    EXPECT_TRUE(grid._UseEmptyRow());
    EXPECT_TRUE(grid._UseMultiTitle());
    EXPECT_EQ(afterInit, 1);
    // A layout loaded without records leaves the grid active with no rows. The unreadable-layout
    // test expects the opposite for Active.
    EXPECT_TRUE(grid._Active());
    EXPECT_EQ(grid._RowCount(), 0);

    ASSERT_EQ(grid.NavigateEvents().Count(), 2);  // the entry without Name is skipped
    EXPECT_TRUE(grid._NavMuVisible);
    std::vector<QStringList> navigated;
    // The handler records the label, program name and parameter of each navigation that fires, so
    // the count of entries in navigated shows which entries ran.
    grid.set_OnNavigate(
        [&](QObject*, const QString& l, const QString& n, const QString& p) { navigated.push_back({l, n, p}); });
    // Both entries are run but only one callback is expected, so entry 1 is kept in the list yet
    // raises no OnNavigate.
    grid.RunNavigateEntry(0);
    grid.RunNavigateEntry(1);  // listed, but without a program it does nothing
    ASSERT_EQ(navigated.size(), 1u);
    EXPECT_EQ(navigated[0], (QStringList{"权限", "Tfrm_sm_oprright", "rid=1"}));
    EXPECT_EQ(grid.NavigateEvents()[1].PgmLabel, "日志");
    EXPECT_EQ(grid.NavigateEvents()[1].PgmParam, "");  // argument is read only with a filename
}

// Loads the GB2312 sample and saves it unchanged, checking that the save stays in the declared
// encoding and keeps elements the grid does not use.
TEST(GridLayout, SaveKeepsTheDeclarationEncodingAndUnknownElements) {
    TOVDBGrids grid;
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    Variant out;
    grid.SaveLayout(out);
    // The bytes are copied into a std::string because the codepage helpers take std::string.
    const std::string raw(out.bytes().begin(), out.bytes().end());
    EXPECT_FALSE(orvex::codepage::isValidUtf8(raw));  // GB2312 bytes, not UTF-8
    // Converting back from GBK gives text that can be searched with readable strings.
    const QString text = QString::fromStdString(orvex::codepage::gbkToUtf8(raw));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<comment>维护人员: 未知元素, 保存时原样保留</comment>"));
    EXPECT_TRUE(text.contains("<extra keep=\"yes\">未知的列元素</extra>"));
    EXPECT_TRUE(text.contains("<sumflag>平均</sumflag>"));
    EXPECT_TRUE(text.contains("<sumstr>  合计：  </sumstr>"));  // not the grid's to rewrite
    EXPECT_TRUE(text.contains("<usesumrow>假</usesumrow>"));
    EXPECT_TRUE(text.contains("<width>40</width>"));  // the hidden column keeps its width

    // The saved bytes load again to the same grid, heads' prefixes not doubled.
    TOVDBGrids again;
    // Reloads from the same Variant the save filled, so the round trip goes through the same
    // encoding path as a file.
    again.LoadLayout(out);
    ASSERT_EQ(again.ColumnCount(), 5);
    // The caption is the same three-level path as first read, so the heads and the label were
    // written back without the head prefix being folded into the label.
    EXPECT_EQ(again.Column(1)->TitleCaption, "人员|基本|代码");
    EXPECT_EQ(again.Column(3)->FooterValueType, fvtAvg);
    EXPECT_FALSE(again.Column(0)->Visible);
    EXPECT_EQ(again.Column(0)->Width, 40);
}

// Every input that once made the reader or the writer fail, kept for the layout fuzzer: a layout
// the grid reads, it saves in a form it reads again to as many columns.
TEST(GridLayout, WhatTheGridSavesItReadsAgain) {
    // ORVEX_LAYOUT_REGRESSIONS names a directory at compile time. The assert on a known file name
    // keeps an empty or wrong directory from letting the loop pass with nothing checked.
    const QDir regressions(QStringLiteral(ORVEX_LAYOUT_REGRESSIONS));
    const QStringList names = regressions.entryList(QDir::Files);
    ASSERT_TRUE(names.contains("processing-instruction-of-no-name.xml"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(regressions.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray read = file.readAll();
        TOVDBGrids grid;
        QString error;
        grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        grid.LoadLayout(Variant(orvex::ByteArray(read.begin(), read.end())));
        if (!error.isEmpty()) continue;  // refused: nothing is left to save
        Variant saved;
        grid.SaveLayout(saved);
        TOVDBGrids again;
        again.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        again.LoadLayout(saved);
        // On failure the saved bytes are printed, so the output that failed to read can be seen.
        EXPECT_EQ(error, QString()) << std::string(saved.bytes().begin(), saved.bytes().end());
        EXPECT_EQ(again.ColumnCount(), grid.ColumnCount());
    }
}

// A hand-edited layout with processing instructions in its columns: what one save writes, a read
// and a second save write again byte for byte, and each instruction stays where it was, the texts
// beside it unchanged (the title does not gain a line break at every save).
TEST(GridLayout, ALayoutReadAndSavedAgainKeepsItsBytesAndItsInstructions) {
    // Each case gives the first column's inner XML, a substring the first save must hold verbatim,
    // and the caption expected when that save is read back.
    struct Case {
        const char* behaviour;
        QString column;    // the first column's inner XML
        QString kept;      // what the saved text holds exactly
        QString caption;   // the column's title as read back
    };
    // The kept strings show that an instruction with only a target is written with a space after
    // it: "<?keep?>" saves as "<?keep ?>" and "<?w?>" as "<?w ?>".
    const Case cases[] = {
        {"between two texts of a label", "<name>a</name><label>x<?keep me?>y</label>", "<label>x<?keep me?>y</label>", "xy"},
        {"after the label's text", "<name>a</name><label>x<?keep?></label>", "<label>x<?keep ?>", "x"},
        {"before the label's text", "<name>a</name><label><?keep it?>x</label>", "<?keep it?>x</label>", "x"},
        {"between a column's elements", "<name>a</name><?note on a?><label>x</label>", "<?note on a?>", "x"},
        {"beside a width the grid writes back", "<name>a</name><label>x</label><width>80<?w?></width>", "<?w ?>", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOVDBGrids grid;
        QString error;
        grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        // The second column, b, is the same in every case, so each load yields two columns.
        grid.LoadLayout(layout({c.column, "<name>b</name><label>y</label>"}));
        ASSERT_EQ(error, QString());
        const QString first = savedText(grid);
        EXPECT_TRUE(first.contains(c.kept)) << first.toStdString();
        // Exactly two "<?" may appear, so the instruction is neither dropped nor duplicated.
        EXPECT_EQ(first.count("<?"), 2) << "the declaration and the one instruction";

        TOVDBGrids again;
        again.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        again.LoadLayout(bytes(first));
        ASSERT_EQ(error, QString());
        ASSERT_EQ(again.ColumnCount(), 2);
        EXPECT_EQ(again.Column(0)->TitleCaption, c.caption);
        // The second save is compared whole with the first, so once a layout has been saved,
        // further saves do not drift.
        EXPECT_EQ(savedText(again), first);
    }
}

// Loads the sample twice, widens one column in one copy only, then saves both and diffs them line
// by line.
TEST(GridLayout, ChangingOneWidthChangesOnlyThatChild) {
    TOVDBGrids grid;
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    // The width is set through the view's own call, and the save picks the change up, turning 120
    // into 155.
    grid.setColumnWidth(2, 155);
    Variant out;
    grid.SaveLayout(out);
    const QStringList after =
        QString::fromStdString(orvex::codepage::gbkToUtf8(std::string(out.bytes().begin(), out.bytes().end()))).split('\n');
    TOVDBGrids reference;
    reference.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    Variant first;
    reference.SaveLayout(first);
    const QStringList original =
        QString::fromStdString(orvex::codepage::gbkToUtf8(std::string(first.bytes().begin(), first.bytes().end()))).split('\n');
    // Equal line counts are required first, since otherwise the index-by-index comparison would
    // pair unrelated lines.
    ASSERT_EQ(original.size(), after.size());
    QStringList changed;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (original[i] != after[i]) changed << original[i].trimmed() + " -> " + after[i].trimmed();
    EXPECT_EQ(changed, QStringList{"<width>120</width> -> <width>155</width>"});
}

// A file holding only a columns list loads with defaults for navigation, the sum row and SQL. The
// save then adds the queryview, heads, navigate and querywhere elements.
TEST(GridLayout, AFileWithOnlyColumnsLoadsAndSavesTheElementsItAskedFor) {
    TOVDBGrids grid;
    grid.LoadLayout(fileBytes("grd_columns_only.txt"));
    ASSERT_EQ(grid.ColumnCount(), 1);
    EXPECT_EQ(grid.Column(0)->FieldName, "code");
    EXPECT_EQ(grid.Column(0)->TitleCaption, "代码");
    EXPECT_EQ(grid.NavigateEvents().Count(), 0);
    EXPECT_FALSE(grid._NavMuVisible);
    EXPECT_FALSE(grid._UseSumRow());
    EXPECT_EQ(grid._SQLStr(), "");
    const QString saved = savedText(grid);
    // This save declares UTF-8, whereas the save of the GB2312 sample kept GB2312.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(saved.contains("<queryview>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<usesumrow>假</usesumrow>"));
    EXPECT_TRUE(saved.contains("<heads/>"));
    EXPECT_TRUE(saved.contains("<navigate/>"));
    EXPECT_TRUE(saved.contains("<querywhere/>"));
    // Defaults are written as the reader's own words: 真 for visible, 左齐 for alignment and 无 for
    // the order flag.
    EXPECT_TRUE(saved.contains("<visible>真</visible>"));
    EXPECT_TRUE(saved.contains("<align>左齐</align>"));
    EXPECT_TRUE(saved.contains("<orderflag>无</orderflag>"));
}

// A layout declared GB2312 whose labels hold characters outside GBK (names' CJK extension A
// characters, which GB18030 writes in two bytes) is saved and loaded again with the same labels.
TEST(GridLayout, LabelsOutsideGbkAreSavedAndLoadedAgain) {
    // The layout is written as UTF-8 source text, then converted by utf8ToGbk into the declared
    // encoding before loading.
    const std::string layout =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
        "<root><columns><c><name>Name</name><label>㑇1中</label><datatype>字符</datatype></c>"
        "<c><name>Given</name><label>张䁖</label><datatype>字符</datatype></c></columns></root>";
    const std::string bytes = orvex::codepage::utf8ToGbk(layout);
    TOVDBGrids grid;
    grid.LoadLayout(Variant(orvex::ByteArray(bytes.begin(), bytes.end())));
    ASSERT_EQ(grid.ColumnCount(), 2);
    // Both labels read back as the same characters before any save.
    EXPECT_EQ(grid.Column(0)->TitleCaption, "㑇1中");
    EXPECT_EQ(grid.Column(1)->TitleCaption, "张䁖");
    Variant out;
    grid.SaveLayout(out);
    const std::string raw(out.bytes().begin(), out.bytes().end());
    EXPECT_NE(raw.find("\xFE\x56" "1\xD6\xD0"), std::string::npos);  // 㑇1中 as GB18030 writes it
    TOVDBGrids again;
    // Reloads the saved bytes, so the two-byte characters are shown to decode again, not just to
    // encode.
    again.LoadLayout(out);
    ASSERT_EQ(again.ColumnCount(), 2);
    EXPECT_EQ(again.Column(0)->TitleCaption, "㑇1中");
    EXPECT_EQ(again.Column(1)->TitleCaption, "张䁖");
}

// Each case adds one element to a single column named f and checks the value the reader falls back
// to. The last case adds nothing and checks a fresh column.
TEST(GridLayout, WordsFallBackAsTheTablesSay) {
    const struct {
        QString element;
        // check is a predicate on the loaded column, so each case tests only the field it
        // concerns.
        std::function<bool(const TColumnEh&)> check;
        const char* what;
    } cases[] = {
        {"<datatype> 数字 </datatype>", [](const TColumnEh& c) { return c.DataType == 2; }, "blanks around 数字"},
        {"<datatype>Currency</datatype>", [](const TColumnEh& c) { return c.DataType == 3; }, "an English word"},
        {"<datatype>货币</datatype>", [](const TColumnEh& c) { return c.DataType == 8; }, "货币"},
        {"<visible>否</visible>", [](const TColumnEh& c) { return c.Visible; }, "only 假 hides"},
        {"<align>靠右</align>", [](const TColumnEh& c) { return c.Alignment == taLeftJustify; }, "unknown align"},
        {"<orderflag>乱序</orderflag>", [](const TColumnEh& c) { return c.OrderFlag == smNoneEh; }, "unknown order"},
        {"<columntype>其他</columntype>", [](const TColumnEh& c) { return c.ColumnType == ctData; }, "unknown type"},
        {"<columntype>计算</columntype>", [](const TColumnEh& c) { return c.ColumnType == ctCalculate; }, "计算"},
        {"<sumflag>字符</sumflag><sumstr> 小计 </sumstr>", [](const TColumnEh& c) { return c.SumStr == "小计"; }, "static text"},
        {"<sumstr>小计</sumstr>", [](const TColumnEh& c) { return c.SumStr.isEmpty(); }, "sumstr without 字符"},
        {"", [](const TColumnEh& c) {
             // A fresh column has data type 0, no alignment, sort, sum or display capability, the
             // data column type, no converters and an empty parameter.
             return c.DataType == 0 && !c.CanBeAlignment && !c.CanBeSort && !c.CanBeSum && !c.CanBeDisplay &&
                    c.ColumnType == ctData && c.ColorConverts.empty() && c.DisplayConverts.empty() && c.Param.isEmpty();
         }, "a new column's defaults"},
    };
    for (const auto& c : cases) {
        TOVDBGrids grid;
        // A new grid per case keeps one case's column from carrying into the next.
        grid.LoadLayout(layout({"<name>f</name>" + c.element}));
        ASSERT_EQ(grid.ColumnCount(), 1) << c.what;
        EXPECT_TRUE(c.check(*grid.Column(0))) << c.what;
    }
}

// Each case starts from a working grid with a layout and one record, so the checks show that a
// failed load clears columns, rows, the current row and the active flag.
TEST(GridLayout, UnreadableLayoutsRaiseTheEventAndLeaveTheGridEmptyAndUsable) {
    const struct {
        // One case passes a Variant holding a string rather than bytes, and its message must
        // mention 字节.
        Variant bytes;
        const char* expect;  // a part of the message
    } cases[] = {
        {bytes("this is no xml"), "XML"},
        {bytes("<grid><columns><c><name>a</name></c>"), "XML"},
        {layout({"<name>a</name><width>8O</width>"}), "width"},
        {layout({"<name>a</name><precision>1.5</precision>"}), "precision"},
        {layout({"<label>no name</label>"}), "name"},
        {Variant(orvex::ByteArray{'<', '?', 'x', 'm', 'l', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n', '=', '"', '1', '.', '0', '"', ' ',
                                  'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g', '=', '"', 'G', 'B', '2', '3', '1', '2', '"', '?', '>',
                                  '<', 'a', '>', 0x81, 0x20, '<', '/', 'a', '>'}),
         "GB2312"},
        {Variant("not bytes"), "字节"},
        {bytes(QString::fromLatin1("<?xm\x17?>\n<grid><columns><c><name>a</name></c></columns></grid>")), "第 1 行含有 XML 不允许的控制字符"},
        {bytes("\n<?@ml?>\n<grid>cyr</grid>\n"), "布局文件第 2 行的处理指令没有有效的名称"},
        // A name the reader takes here but not once a save wrote it back ("<?ſŪ ?>").
        {bytes("<grid><columns><c><name>a</name><field>x<?\u017f\u016a?></field></c></columns></grid>"),
         "布局文件第 1 行的处理指令没有有效的名称"},
    };
    for (const auto& c : cases) {
        TOVDBGrids grid;
        grid.LoadLayout(peopleLayout());
        grid.LoadRecords(people({{1, "a", 1.0}}));
        QString error;
        grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        grid.LoadLayout(c.bytes);
        EXPECT_TRUE(error.contains(c.expect)) << c.expect << " / " << error.toStdString();
        // After a refusal no column is left, whatever the previous layout held.
        EXPECT_EQ(grid.ColumnCount(), 0) << c.expect;
        EXPECT_FALSE(grid._Active());
        EXPECT_EQ(grid._RowCount(), 0);
        EXPECT_EQ(grid._row(), 0);
        EXPECT_TRUE(grid._RowIsEmpty());
        // Still usable: the operations do nothing, and a good layout loads.
        grid.LoadRecords(people({{2, "b", 2.0}}));
        // Deleting record -1 and selecting row 1 on the emptied grid must leave the row count at
        // zero.
        grid.DeleteRecord(-1);
        grid.set_row(1);
        EXPECT_EQ(grid._RowCount(), 0);
        // A good layout followed by records yields one row, so the refusal left nothing that
        // blocks later loads.
        grid.LoadLayout(peopleLayout());
        grid.LoadRecords(people({{3, "c", 3.0}}));
        EXPECT_EQ(grid._RowCount(), 1) << c.expect;
    }
}

namespace {

// Heads nested the given number of levels, the innermost listing the name column.
QString nestedHeads(int levels) {
    // Opens levels heads named h0, h1 and so on, lists the name column, then closes them all. For
    // example, 2 levels gives <heads><head name="h0"><head
    // name="h1"><columns><c>name</c></columns></head></head></heads>.
    QString heads;
    for (int i = 0; i < levels; ++i) heads += QStringLiteral("<head name=\"h%1\">").arg(i);
    heads += "<columns><c>name</c></columns>";
    for (int i = 0; i < levels; ++i) heads += "</head>";
    return "<heads>" + heads + "</heads>";
}

// Elements nested the given number of levels inside the root, closed or left open.
Variant nestedElements(int levels, bool closed) {
    // One column named a keeps the layout otherwise valid. When closed is false, neither the <a>
    // elements nor the root are closed.
    QString xml = "<grid><columns><column><name>a</name></column></columns>" + QString("<a>").repeated(levels);
    if (closed) xml += QString("</a>").repeated(levels) + "</grid>";
    return bytes(xml);
}

}  // namespace

TEST(GridLayout, ALayoutNestedTooDeepIsRefusedAndNothingIsLeftToSave) {
    // In the last case, kMaxDepth <a> elements sit inside the root, so the deepest one lies one
    // level past the bound.
    const struct {
        const char* behaviour;
        Variant bytes;
    } cases[] = {
        {"5,000 nested heads", peopleLayout(nestedHeads(5000))},
        {"100,000 nested elements", nestedElements(100000, true)},
        {"100,000 elements left open", nestedElements(100000, false)},
        {"one level over the bound", nestedElements(GridLayoutDocument::kMaxDepth, true)},
    };
    for (const auto& c : cases) {
        TOVDBGrids grid;
        // The grid first holds a good layout, so the checks show that the refused load drops it.
        grid.LoadLayout(peopleLayout());
        QString error;
        grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
        grid.LoadLayout(c.bytes);
        // Only the prefix is compared, since the message may carry more text after it.
        EXPECT_TRUE(error.startsWith(QStringLiteral("布局文件的元素嵌套太深（最多 64 层）"))) << c.behaviour << ": "
                                                                                             << error.toStdString();
        EXPECT_EQ(grid.ColumnCount(), 0) << c.behaviour;
        Variant saved;
        grid.SaveLayout(saved);  // the refused document is not held
        // Empty bytes show that SaveLayout writes nothing when no document is held.
        EXPECT_TRUE(saved.bytes().empty()) << c.behaviour;
    }
}

TEST(GridLayout, ALayoutOfMoreColumnsThanASheetHoldsIsRefusedAndAWideOneLoadsWithItsHeads) {
    // Columns each under a head of its own, as grouped titles are.
    auto wide = [](int count) {
        QString columns = "<columns>", heads = "<heads>";
        for (int i = 0; i < count; ++i) {
            columns += QStringLiteral("<column><name>c%1</name><label>列%1</label></column>").arg(i);
            heads += QStringLiteral("<head name=\"h%1\"><columns><c>c%1</c></columns></head>").arg(i);
        }
        return bytes("<grid>" + columns + "</columns>" + heads + "</heads></grid>");
    };
    TOVDBGrids grid;
    QString error;
    grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
    grid.LoadLayout(wide(16385));  // one column over a sheet's width
    // The refusal names the exact limit of 16384 columns and loads none of the 16385.
    EXPECT_EQ(error, QStringLiteral("布局文件的列超过16384个(表格最多16384列)"));
    EXPECT_EQ(grid.ColumnCount(), 0);
    // The error is cleared so the next load's check sees only that load's message.
    error.clear();
    grid.LoadLayout(wide(2000));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(grid.ColumnCount(), 2000);
    // The last column's caption joins its own head and its label with a bar, giving h1999|列1999.
    EXPECT_EQ(grid.Column(1999)->TitleCaption, QStringLiteral("h1999|列1999"));
}

TEST(GridLayout, HeadsNestedWithinTheBoundLoadAndSave) {
    TOVDBGrids grid;
    QString error;
    grid.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
    // The root, heads and the columns list with its name take three of the levels.
    grid.LoadLayout(peopleLayout(nestedHeads(GridLayoutDocument::kMaxDepth - 4)));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(grid.Column(1)->TitleCaption.startsWith("h0|h1|h2|"));
    EXPECT_TRUE(grid.Column(1)->TitleCaption.endsWith("|h59|姓名"));
    TOVDBGrids again;
    again.set_OnXMLInitError([&](QObject*, const QString& message) { error = message; });
    // The saved text must load again under the same bound, so the writer adds no nesting of its
    // own.
    again.LoadLayout(bytes(savedText(grid)));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(again.Column(1)->TitleCaption, grid.Column(1)->TitleCaption);
}

TEST(GridLayout, AMovedColumnMovesItsElement) {
    TOVDBGrids grid;
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    grid.horizontalHeader()->moveSection(3, 0);  // the operator drags 金额 to the front
    // Moving the header section reorders the Column() indexes, so index 0 now reads amount and rid
    // moves to 1.
    ASSERT_EQ(grid.Column(0)->FieldName, "amount");
    EXPECT_EQ(grid.Column(1)->FieldName, "rid");
    Variant out;
    grid.SaveLayout(out);
    const QString text = QString::fromStdString(orvex::codepage::gbkToUtf8(std::string(out.bytes().begin(), out.bytes().end())));
    const auto at = [&](const char* tag) { return text.indexOf(tag); };
    // The saved column elements follow the new visual order. RID keeps its upper case from the
    // file, although FieldName reads it lowered.
    EXPECT_LT(at("<name>amount</name>"), at("<name>RID</name>"));
    EXPECT_LT(at("<name>RID</name>"), at("<name>code</name>"));
    TOVDBGrids again;
    again.LoadLayout(out);
    EXPECT_EQ(again.Column(0)->FieldName, "amount");
    // The width of 90 travels with the moved column through the save and the reload.
    EXPECT_EQ(again.Column(0)->Width, 90);
}

TEST(GridColumns, ConditionsAndCopies) {
    TCellDisplayConvert item;
    // A condition string splits at its first semicolon. 大于 gives code 1, 小于 gives 2 and 等于 gives
    // 3, so "等于;a;b" yields 3 and "a;b". A string with no semicolon, or with a word such as 不等于,
    // yields code 0, and a string with no semicolon keeps the whole string as its value.
    item.Conditions = {"大于;100", "大于", "等于;a;b", "不等于;1", "小于;"};
    const struct {
        int code;
        const char* value;
    } expected[] = {{1, "100"}, {0, "大于"}, {3, "a;b"}, {0, "1"}, {2, ""}};
    for (int i = 0; i < item.ConditionCount(); ++i) {
        EXPECT_EQ(item.ConditionCode(i), expected[i].code) << i;
        EXPECT_EQ(item.ConditionValue(i), expected[i].value) << i;
    }

    // A column copied into another grid keeps its templates and parameter but no converters.
    TOVDBGrids grid;
    grid.LoadLayout(fileBytes("grd_sample_mtn.txt"));
    // Setting x fills the column's template: "sm_opr.name = $Columnparam" becomes "sm_opr.name =
    // 'x'", with the value quoted.
    grid.SetColumnParam("name", Variant("x"));
    TColumnEh copy;
    // Assign copies the templates, parameter and field name, but leaves the copy's display and
    // colour converters empty.
    copy.Assign(*grid.Column(2));
    EXPECT_EQ(copy.QueryWhere, "sm_opr.name = $Columnparam");
    EXPECT_EQ(copy.Param, "sm_opr.name = 'x'");
    EXPECT_EQ(copy.FieldName, "name");
    // GetFieldText gives the table-qualified field, sm_opr.name, the same name the template uses.
    EXPECT_EQ(copy.GetFieldText(), "sm_opr.name");
    EXPECT_TRUE(copy.DisplayConverts.empty());
    EXPECT_TRUE(copy.ColorConverts.empty());
}
