// The report component: sections, reading templates into it, the grid built from a template and
// filled by a preparation, sorting by title, the macro section and the operator's and company's
// variables.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "client/reports/ovreport.h"
#include "client/reports/rept_format.h"
#include "platform/ui_service.h"
#include "tests/client/reports/report_fixture.h"

using namespace report_test;

namespace {

// Each test runs with a RecordingUiService in place of the process's UI service, so every message
// box the report raises is kept in ui_->shown() with its caption, text and flags and can be given
// an answer; the service installed before is kept and put back in TearDown.
class OvReportTest : public ::testing::Test {
protected:
    // installUiService hands back the service it replaces, which is the one TearDown reinstalls.
    void SetUp() override { previous_ = orvex::ui::installUiService(ui_); }
    void TearDown() override { orvex::ui::installUiService(previous_); }

    // Loads a template given in source form through a memory stream, as the windows do.
    void load(TOvReport& report, const QString& source) {
        // The source is parsed into a document and its section names and then written out in the
        // binary template form, so the report reads the same kind of bytes a saved template holds
        // rather than a document handed to it directly.
        const ReptSource parsed = parseReptSource(source);
        const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
        orvex::MemoryStream stream;
        stream.write(bytes.data(), bytes.size());
        stream.setPosition(17);  // loading starts from the beginning wherever the stream stands
        report.LoadFromMemoryStream(stream);
    }

    std::shared_ptr<orvex::ui::RecordingUiService> ui_ = std::make_shared<orvex::ui::RecordingUiService>();
    std::shared_ptr<orvex::ui::UiService> previous_;
};

// Master header, data and footer with three columns in the order the header memos are written.
QString gridTemplate(const QString& headerLefts = "0 100 200", const QString& extraHeader = {}) {
    // QStringList::value returns an empty string past the end, so fewer than three numbers leave
    // the later left= values empty instead of failing.
    const QStringList lefts = headerLefts.split(' ');
    // H1 names the field " name" with a leading space, H3 declares ftFloat with format "#,##0", D3
    // computes amount * 1000 with its own format, and the footer memo names "AMOUNT" in capitals;
    // the tests below lean on each of these.
    return QStringLiteral(R"(
sections MastSec
page
band MasterHeader name=MH height=20 multititle=1
memo name=H1 left=%1 width=100 height=20 text="姓名" treetext="姓名" field=" name" fieldsize=20 align=center,middle
memo name=H2 left=%2 width=80 height=20 text="部门" treetext="部门" field="dept" fieldsize=30 align=left,top
memo name=H3 left=%3 width=90 height=20 text="金额" treetext="金额" field="amount" fieldtype=ftFloat format="#,##0" align=right,middle
%4
band MasterData name=MD height=20 dataset=MastSec
memo name=D1 left=0 width=100 height=20 text="[name]" field=" name" align=left,middle
memo name=D2 left=100 width=80 height=20 text="[dept]" field="dept" align=right,middle
memo name=D3 left=200 width=90 height=20 text="[amount * 1000]" field="amount" format="#,##0.00" align=right,middle
band MasterFooter name=MF height=20
memo name=F3 left=200 width=90 height=20 text="[SUM([amount])]" field="AMOUNT"
band PageFooter name=PF height=20
memo name=PN width=90 height=20 text="[PAGE#]/[TOTALPAGES]"
)").arg(lefts.value(0), lefts.value(1), lefts.value(2), extraHeader);
}

TEST_F(OvReportTest, SectionsAreNamedTypedAndFoundWithoutRegardToCase) {
    TOvReport report;
    // A new section is named after its position in the collection: the first added is
    // OvSecColumn0, the second OvSecColumn1, and its data set name starts out equal to that name.
    TOvSecColumn* first = report.Sections().Add();
    TOvSecColumn* second = report.Sections().Add();
    EXPECT_EQ(first->SectionName(), "OvSecColumn0");
    EXPECT_EQ(second->DataSetName(), "OvSecColumn1");
    EXPECT_EQ(first->SectionType(), stNone);
    struct Case { const char* name; TSecType type; };
    // The type follows the name without regard to case ("mastsec", "DTLSEC"); "Other" is none of
    // the known names and still gives stCrossData, the same type the case before it left.
    const Case cases[] = {{"MacSec", stReportTitle}, {"mastsec", stMasterData}, {"DTLSEC", stDetailData},
                          {"SubDtlSec", stSubDetailData}, {"CrsSec", stCrossData}, {"Other", stCrossData}};
    for (const Case& c : cases) {
        second->SetSectionName(c.name);
        EXPECT_EQ(second->SectionType(), c.type) << c.name;  // another name keeps the type
    }
    // An empty name is ignored: the section keeps "Other"; the report data set name follows the
    // section name while DataSetName does not.
    second->SetSectionName("");
    EXPECT_EQ(second->SectionName(), "Other");
    EXPECT_EQ(second->ReportDataSetName(), "Other");
    EXPECT_EQ(second->DataSetName(), "OvSecColumn1");  // the data set keeps its first name
    first->SetSectionName("MastSec");
    EXPECT_EQ(report.Sections().FindSection("mastsec"), first);
    // FindExact compares with case, so the lowered name that FindSection finds is missed here.
    EXPECT_EQ(report.Sections().FindExact("mastsec"), nullptr);
    EXPECT_EQ(report.Sections().FindSection("nosuch"), nullptr);
    EXPECT_EQ(report.Sections().GetSection(1), second);

    auto rows = people(3);
    // Neither an empty pointer nor a Variant holding no record set replaces the one bound first:
    // GetRecordset still returns rows and the section's data set still counts three records.
    first->SetRecordset(rows);
    first->SetRecordset(std::shared_ptr<orvex::Recordset>());
    first->SetRecordset(orvex::Variant("not a record set"));
    EXPECT_EQ(first->GetRecordset(), rows);
    EXPECT_EQ(first->DataSet().recordCount(), 3u);
    // The third section is named by its position, 2, although the first two have been renamed
    // since.
    EXPECT_EQ(report.Sections().Add()->SectionName(), "OvSecColumn2");
}

TEST_F(OvReportTest, ANewerTemplateIsRefusedWithTheMessageAndLeavesTheReportEmpty) {
    TOvReport report;
    load(report, gridTemplate());
    ASSERT_FALSE(report.Document().empty());
    // The loaded document written back gives bytes the reader accepts, so only the change to the
    // first byte below can cause the refusal.
    std::string bytes = writeRept(report.Document(), {"MastSec"}, {});
    // Overwriting the first byte is what turns these bytes into a template the reader refuses.
    bytes[0] = 26;
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    report.LoadFromMemoryStream(stream);
    // One box only, with the error caption, OK and the error icon; afterwards no document and no
    // sections remain, so a refused load also clears what the earlier load put in.
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].caption, "错误");
    EXPECT_EQ(ui_->shown()[0].text, "REPT文件格式不受支持或者报表已经损坏!");
    EXPECT_EQ(ui_->shown()[0].flags, orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
    EXPECT_TRUE(report.Document().empty());
    EXPECT_EQ(report.Sections().Count(), 0);
    // Building columns over an empty report yields zero columns rather than failing.
    report.BuildGridColumns();
    EXPECT_EQ(report.ColumnCount(), 0);
}

TEST_F(OvReportTest, ATemplateOverTheSizeBoundIsRefusedUnreadNamingTheBound) {
    // A sound template followed by more bytes than a template may hold: told as too large, not
    // as broken, and the report is left empty.
    TOvReport report;
    load(report, gridTemplate());
    std::string bytes = writeRept(report.Document(), {"MastSec"}, {});
    // Padding with zeros to one byte past kMaxReptBytes keeps the leading template intact, so the
    // refusal can come only from the size.
    bytes.resize(kMaxReptBytes + 1, '\0');
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    report.LoadFromMemoryStream(stream);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].caption, "错误");
    // The text differs from the one for a broken template, which is how the two refusals are told
    // apart.
    EXPECT_EQ(ui_->shown()[0].text, "报表模板的大小超过4MB(一个报表模板最多4MB), 没有打开.");
    EXPECT_TRUE(report.Document().empty());
    EXPECT_EQ(report.Sections().Count(), 0);
}

TEST_F(OvReportTest, ReadingIntoTwoSectionsRenamesThemInPlaceAndKeepsTheirRecordSets) {
    TOvReport report;
    TOvSecColumn* a = report.Sections().Add();
    TOvSecColumn* b = report.Sections().Add();
    auto rowsA = people(2), rowsB = people(5);
    a->SetRecordset(rowsA);
    b->SetRecordset(rowsB);
    // The template names two sections, so its section list pairs one to one with the two already
    // present.
    const ReptSource parsed = parseReptSource("sections MacSec MastSec\npage\n");
    const std::string bytes = writeRept(parsed.document, parsed.sectionNames, {});
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    // The stream is rewound before LoadFromStream; the LoadFromMemoryStream calls need no rewind.
    stream.setPosition(0);
    ASSERT_TRUE(report.LoadFromStream(stream));
    ASSERT_EQ(report.Sections().Count(), 2);
    // Reading renames the existing TOvSecColumn objects in order instead of replacing them, so the
    // pointer a and the record sets bound before the load survive.
    EXPECT_EQ(report.Sections().GetSection(0), a);
    EXPECT_EQ(a->SectionName(), "MacSec");
    EXPECT_EQ(b->SectionName(), "MastSec");
    EXPECT_EQ(b->SectionType(), stMasterData);
    EXPECT_EQ(a->GetRecordset(), rowsA);
    EXPECT_EQ(b->DataSet().recordCount(), 5u);
    // LoadFromMemoryStream starts afresh: new sections.
    report.LoadFromMemoryStream(stream);
    // After LoadFromMemoryStream the section at index 1 is a new one: it carries the template's
    // name but not rowsB.
    EXPECT_NE(report.Sections().GetSection(1)->GetRecordset(), rowsB);
    EXPECT_EQ(report.Sections().GetSection(1)->SectionName(), "MastSec");
}

TEST_F(OvReportTest, SavingWritesTheSectionsAndAStreamAtItsStart) {
    TOvReport report;
    load(report, gridTemplate());
    // The stream is held by the report and handed back by reference, set to position 0 so a caller
    // can read it straight away.
    orvex::MemoryStream& stream = report.SaveToMemoryStream();
    EXPECT_EQ(stream.position(), 0u);
    // Reading the saved bytes back with readRept shows the section names are written along with
    // the document.
    const ReptContent content = readRept(std::string_view(reinterpret_cast<const char*>(stream.bytes().data()), stream.size()));
    EXPECT_EQ(content.sectionNames, QStringList({"MastSec"}));
}

TEST_F(OvReportTest, BuildGridColumnsOrdersByLeftAndTakesCaptionsAlignmentsFormatsAndFields) {
    TOvReport report;
    // The header lefts become H1 at 300, H2 at 10 and H3 at 150, so sorting by left gives dept,
    // amount, name, while the data memos stay D1, D2, D3 at 0, 100, 200.
    load(report, gridTemplate("300 10 150"));
    report.BuildGridColumns();
    ASSERT_EQ(report.ColumnCount(), 3);
    // Header memos sorted by left: 部门 (10), 金额 (150), 姓名 (300); data memos by their own lefts.
    EXPECT_EQ(report.Column(0)->TitleCaption, "部门");
    EXPECT_EQ(report.Column(1)->TitleCaption, "金额");
    EXPECT_EQ(report.Column(2)->TitleCaption, "姓名");
    EXPECT_EQ(report.Column(2)->FieldName, "name");  // trimmed
    EXPECT_EQ(report.GridFieldNames(), QStringList({"dept", "amount", " name"}));  // untrimmed
    // The width comes from the header memo, H2's 80.
    EXPECT_EQ(report.Column(0)->Width, 80);
    EXPECT_EQ(report.Column(0)->TitleAlignment, taLeftJustify);  // left,top: the default stays
    EXPECT_EQ(report.Column(2)->TitleAlignment, taCenter);
    EXPECT_EQ(report.Column(1)->TitleAlignment, taRightJustify);
    EXPECT_EQ(report.Column(0)->Alignment, taLeftJustify);   // from D1 (left 0)
    EXPECT_EQ(report.Column(1)->Alignment, taRightJustify);  // from D2 (left 100)
    EXPECT_EQ(report.Column(1)->DisplayFormat, ",#0.00");   // "#,##0"
    EXPECT_TRUE(report.Column(0)->DisplayFormat.isEmpty());
    // The footer memo's field "AMOUNT" matches the amount column although the case differs; the
    // dept column has no footer memo and gets fvtNon.
    EXPECT_EQ(report.Column(1)->FooterValueType, fvtStaticText);  // footer memo "AMOUNT" matches
    EXPECT_EQ(report.Column(0)->FooterValueType, fvtNon);
    // Both flags are on for this template, which has a footer memo and multititle=1 on its header
    // band.
    EXPECT_TRUE(report._UseSumRow());
    EXPECT_TRUE(report._UseMultiTitle());
    // DataSet1 gets one field per column in column order, keeping the untrimmed " name"; each text
    // field takes its header memo's fieldsize (30 for dept, 20 for name), and the ftFloat column
    // becomes adDouble with size 0.
    const auto& fields = report.DataSet1().fields();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], (orvex::FieldDef{"dept", orvex::AdoType::adVarChar, 30, true}));
    EXPECT_EQ(fields[1], (orvex::FieldDef{"amount", orvex::AdoType::adDouble, 0, true}));
    EXPECT_EQ(fields[2], (orvex::FieldDef{" name", orvex::AdoType::adVarChar, 20, true}));
    // DataSet2 has the same field list; RefreshGrid later fills the two with computed and shown
    // values.
    EXPECT_EQ(report.DataSet2().fields(), fields);
}

TEST_F(OvReportTest, BuildGridColumnsCases) {
    struct Case { const char* what; QString source; int columns; QString format; };
    // Each case loads its own template into a fresh report. The first three build no columns at
    // all: three header memos against two data memos, no memos, and two footer memos against one
    // header memo, more than its square 1 × 1. The last shows "0.0", a format with no comma,
    // becoming "#0.00".
    const Case cases[] = {
        {"3 header memos and 2 data memos: no columns",
         QStringLiteral("page\nband MasterHeader name=MH height=9\nmemo name=A width=9 height=9\nmemo name=B width=9 height=9\n"
                        "memo name=C width=9 height=9\nband MasterData name=MD height=9 dataset=1\n"
                        "memo name=D width=9 height=9\nmemo name=E width=9 height=9\n"),
         0, {}},
        {"no memos: no columns", QStringLiteral("page\nband MasterHeader name=MH height=9\nband MasterData name=MD height=9 dataset=1\n"), 0, {}},
        {"footer memos above the square of the header's: no columns",
         QStringLiteral("page\nband MasterHeader name=MH height=9\nmemo name=A width=9 height=9 treetext=T field=f\n"
                        "band MasterData name=MD height=9 dataset=1\nmemo name=D width=9 height=9 field=f\n"
                        "band MasterFooter name=MF height=9\nmemo name=X width=9 height=9\nmemo name=Y width=9 height=9\n"),
         0, {}},
        {"a format without a comma", QStringLiteral("page\nband MasterHeader name=MH height=9\n"
                        "memo name=A width=9 height=9 treetext=T field=f format=0.0\n"
                        "band MasterData name=MD height=9 dataset=1\nmemo name=D width=9 height=9 field=f\n"),
         1, "#0.00"},
    };
    for (const Case& c : cases) {
        TOvReport report;
        load(report, c.source);
        report.BuildGridColumns();
        EXPECT_EQ(report.ColumnCount(), c.columns) << c.what;
        // The format is compared only when columns were built, since Column(0) exists only then.
        if (c.columns) {
            EXPECT_EQ(report.Column(0)->DisplayFormat, c.format) << c.what;
        }
    }
}

TEST_F(OvReportTest, RefreshGridBeforeBuildGridColumnsDoesNothing) {
    TOvReport report;
    load(report, gridTemplate());
    // The record set is bound, but with no columns built there is nothing to fill, so both data
    // sets stay closed and empty and no box is shown.
    report.Sections().FindSection("MastSec")->SetRecordset(people(3));
    report.RefreshGrid();
    EXPECT_FALSE(report.DataSet1().isOpen());
    EXPECT_EQ(report.DataSet1().recordCount(), 0u);
    EXPECT_TRUE(ui_->shown().empty());
}

TEST_F(OvReportTest, RefreshGridFillsComputedAndShownTextsAndFooters) {
    TOvReport report;
    load(report, gridTemplate());
    report.BuildGridColumns();
    report.Sections().FindSection("MastSec")->SetRecordset(people(3));
    // RefreshGrid fills the rows from the master section's record set through the columns built
    // above.
    report.RefreshGrid();
    ASSERT_EQ(report.DataSet1().recordCount(), 3u);
    ASSERT_EQ(report.DataSet2().recordCount(), 3u);
    // DataSet1 holds D3's computed value, amount * 1000, so the third row's amount of 3 gives
    // 3000; DataSet2 holds the value as shown, "3,000.00", stored back as the number 3000.
    const int amount = report.DataSet1().findField("amount");
    EXPECT_EQ(report.DataSet1().cellAt(2, amount).toDouble(), 3000.0);    // computed: 3000
    EXPECT_EQ(report.DataSet2().cellAt(2, amount).toDouble(), 3000.0);    // shown "3,000.00" stored as a number
    EXPECT_EQ(report.DataSet1().cellAt(0, report.DataSet1().findField(" name")), orvex::Variant("人员1"));
    // The footer sums the raw amounts, not the computed ones: 1 + 2 + 3 = 6, and after the two
    // rows below 1 + 2 = 3.
    EXPECT_EQ(report.Column(2)->FooterValue, "6");
    EXPECT_EQ(report.FooterText(2), "6");
    EXPECT_EQ(report.cellLook(2, 2, 0).text, "3,000.00");  // the column's ",#0.00"
    // Refreshing again replaces the rows.
    report.Sections().FindSection("MastSec")->SetRecordset(people(2));
    report.RefreshGrid();
    EXPECT_EQ(report.DataSet1().recordCount(), 2u);
    EXPECT_EQ(report.Column(2)->FooterValue, "3");
    EXPECT_EQ(report.DataSet1().recNo(), 1u);
}

TEST_F(OvReportTest, AFooterComputationErrorIsAScriptCalcError) {
    TOvReport report;
    QString source = gridTemplate();
    // Dividing the footer's sum by zero makes its computation fail.
    source.replace("text=\"[SUM([amount])]\"", "text=\"[SUM([amount]) / 0]\"");
    load(report, source);
    report.BuildGridColumns();
    report.Sections().FindSection("MastSec")->SetRecordset(people(3));
    report.RefreshGrid();
    // The failure is told once, under the generic script text, and the rows filled before it stay
    // in DataSet1.
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, "Script Calc Error!");
    EXPECT_EQ(report.DataSet1().recordCount(), 3u);
}

TEST_F(OvReportTest, ClickingATitleThreeTimesSortsAscendingDescendingAscending) {
    TOvReport report;
    load(report, gridTemplate());
    report.BuildGridColumns();
    TOvSecColumn* master = report.Sections().FindSection("MastSec");
    // The rows start out of order, amounts 2, 3, 1, so the first click must reorder them; the grid
    // shows each amount times 1000.
    auto rows = recordset({{"name", orvex::AdoType::adVarChar, 20}, {"dept", orvex::AdoType::adVarChar, 20},
                           {"amount", orvex::AdoType::adDouble, 0}},
                          {{"乙", "B", 2.0}, {"甲", "A", 3.0}, {"丙", "C", 1.0}});
    master->SetRecordset(rows);
    report.RefreshGrid();
    // The widget is sized and shown so the header has a laid-out geometry; sectionViewportPosition
    // and the click point depend on it.
    report.resize(500, 300);
    report.show();
    // Reads a view's amount column as text in row order, so a sort shows as a changed list.
    auto amounts = [&](orvex::RecordsetView& view) {
        const int field = view.findField("amount");
        QStringList out;
        for (std::size_t i = 0; i < view.recordCount(); ++i) out << QString::fromStdString(view.cellAt(i, field).toText());
        return out;
    };
    const QStringList expected[] = {{"1000", "2000", "3000"}, {"3000", "2000", "1000"}, {"1000", "2000", "3000"}};
    const TSortMarkerEh markers[] = {smUpEh, smDownEh, smUpEh};
    for (int click = 0; click < 3; ++click) {
        QHeaderView* header = report.horizontalHeader();
        // The click lands 5 pixels inside the third column's title, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        EXPECT_EQ(report.Column(2)->SortMarker, markers[click]) << click;
        EXPECT_EQ(amounts(report.DataSet1()), expected[click]) << click;
        EXPECT_EQ(amounts(report.DataSet2()), expected[click]) << click;
        // The sort reaches the master section's own data set too: its first amount is 3.0 after
        // the descending click and 1.0 after the ascending ones.
        const int field = master->DataSet().findField("amount");
        EXPECT_EQ(master->DataSet().cellAt(0, field).toDouble(), click == 1 ? 3.0 : 1.0) << click;
    }
}

TEST_F(OvReportTest, TheMacroSectionDefinesVariablesAndOperatorAndCompanyFillTheirs) {
    // The memo uses both the Chinese and the English spelling of each variable, with Company in
    // mixed case, so all four must resolve to the same two values.
    const QString source = QStringLiteral(
        "sections MacSec\npage\nband ReportTitle name=RT height=9\n"
        "memo name=M width=9 height=9 text=\"[操作员名称]/[公司名称]/[OPERATORNAME]/[Company]\"\n");
    TOvReport report;
    load(report, source);
    // Both properties are set after loading and before PrepareReport, which is when the memo is
    // computed.
    report.OperatorName = "张三";
    report.Company = "奥维克斯公司";
    PreparedReport prepared;
    ASSERT_TRUE(report.PrepareReport(prepared));
    EXPECT_EQ(textsOf(prepared, "M"), QStringList({"张三/奥维克斯公司/张三/奥维克斯公司"}));

    // MacroVariables is empty while MacSec has no record set, and again when it has one with no
    // rows.
    EXPECT_TRUE(report.MacroVariables().empty());  // MacSec without a record set
    TOvSecColumn* macro = report.Sections().FindSection("macsec");
    auto none = recordset({{"name", orvex::AdoType::adVarChar, 20}, {"value", orvex::AdoType::adVarChar, 20}}, {});
    macro->SetRecordset(none);
    EXPECT_TRUE(report.MacroVariables().empty());  // no records
    // Names and values are trimmed, " 部门 " and " 财务部 " becoming 部门 and 财务部, and each row gives one
    // name and value pair in row order.
    macro->SetRecordset(recordset({{"name", orvex::AdoType::adVarChar, 20}, {"value", orvex::AdoType::adVarChar, 20}},
                                  {{" 部门 ", " 财务部 "}, {"年度", "2026"}}));
    const auto variables = report.MacroVariables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0], std::make_pair(QString("部门"), QString("财务部")));
    // EditDocument gives write access to the loaded document; the title band's only memo M is made
    // to use the two macro names.
    report.EditDocument().Pages[0].Bands[0].Views[0].Memo = "[部门][年度]";
    ASSERT_TRUE(report.PrepareReport(prepared));
    EXPECT_EQ(textsOf(prepared, "M"), QStringList({"财务部2026"}));
}

TEST_F(OvReportTest, ABandDataSetNameDifferingInCaseIsReported) {
    TOvReport report;
    // The band names its data set "mastsec" while the section is "MastSec"; FindSection would find
    // it regardless of case, but the preview takes the band's name as naming no data set.
    load(report, QStringLiteral("sections MastSec\npage\nband MasterData name=MD height=9 dataset=mastsec\n"));
    report.Sections().FindSection("MastSec")->SetRecordset(people(1));
    // ShowReport returns no preview form, and the one box names the band MD and the data set as
    // written.
    EXPECT_EQ(report.ShowReport(), nullptr);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].text, "报表对象 MD: 数据集 \"mastsec\" 不存在");
}

// Each data section needs a band of its own type; a report of no data section needs none.
TEST_F(OvReportTest, EachDataSectionNeedsABandOfItsType) {
    struct Case {
        const char* behaviour;
        QString source;
        QString missing;
    };
    // A data section whose band is absent is named in the text; the master band over a numeric
    // data set passes here and is left to PrepareReport; a report with only MacSec needs no data
    // band.
    const Case cases[] = {
        {"a list with its data band",
         QStringLiteral("sections MacSec MastSec\npage width=2100 height=2970 margins=100,100,100,100\n"
                        "band PageHeader name=PageHeader1 height=22\nband MasterData name=MasterData1 height=22 dataset=MastSec\n"),
         {}},
        {"a detail section without its band",
         QStringLiteral("sections MastSec DtlSec\npage width=2100 height=2970 margins=100,100,100,100\n"
                        "band MasterData name=MasterData1 height=22 dataset=MastSec\n"),
         QStringLiteral("报表缺少明细数据带，数据集 \"DtlSec\" 的记录无处输出")},
        {"a master band over another data set is the preparation's to judge",
         QStringLiteral("sections MastSec\npage width=2100 height=2970 margins=100,100,100,100\n"
                        "band MasterData name=MasterData1 height=22 dataset=5\n"),
         {}},
        {"no master band, a detail band",
         QStringLiteral("sections MastSec DtlSec\npage width=2100 height=2970 margins=100,100,100,100\n"
                        "band DetailData name=DetailData1 height=22 dataset=DtlSec\n"),
         QStringLiteral("报表缺少主项数据带，数据集 \"MastSec\" 的记录无处输出")},
        {"only a title and the macro section",
         QStringLiteral("sections MacSec\npage width=2100 height=2970 margins=100,100,100,100\n"
                        "band ReportTitle name=ReportTitle1 height=22\n"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TOvReport report;
        load(report, c.source);
        // MissingDataBand returns the text for the missing band, or an empty string when each data
        // section has one.
        EXPECT_EQ(report.MissingDataBand(), c.missing);
        // Preparing the pages to print goes by the same rule.
        ui_->clear();
        PreparedReport prepared;
        // PrepareReport succeeds exactly when nothing is missing, and its refusal wraps the same
        // text between the print prefix and the closing full stop.
        EXPECT_EQ(report.PrepareReport(prepared), c.missing.isEmpty());
        if (!c.missing.isEmpty()) {
            ASSERT_EQ(ui_->shown().size(), 1u);
            EXPECT_EQ(QString::fromStdString(ui_->shown()[0].text), "无法打印：" + c.missing + "。");
        }
    }
}

TEST_F(OvReportTest, ATooDeepExpressionIsReportedInPreviewAndInGridMode) {
    // 10000 parentheses on each side, far beyond the 256 levels the message names.
    const QString deep = QString(10000, '(') + "[amount]" + QString(10000, ')');
    TOvReport preview;
    load(preview, regressionSource("nested-parentheses"));
    // In preview the template fails to prepare; the box names the object Deep, quotes the start of
    // the expression and ends with the limit.
    EXPECT_EQ(preview.ShowReport(), nullptr);
    ASSERT_EQ(ui_->shown().size(), 1u);
    EXPECT_EQ(ui_->shown()[0].caption, "错误");
    EXPECT_TRUE(QString::fromStdString(ui_->shown()[0].text).startsWith("报表对象 Deep: 表达式 \"((((")) << ui_->shown()[0].text;
    EXPECT_TRUE(QString::fromStdString(ui_->shown()[0].text).endsWith("嵌套太深（最多 256 层）")) << ui_->shown()[0].text;

    TOvReport grid;
    QString source = gridTemplate();
    // In grid mode the same depth goes into D3's text, which RefreshGrid computes for each row.
    source.replace("text=\"[amount * 1000]\"", "text=\"[" + deep + "]\"");
    load(grid, source);
    grid.BuildGridColumns();
    grid.Sections().FindSection("MastSec")->SetRecordset(people(3));
    grid.RefreshGrid();
    // ui_ is not cleared between the two halves, so the grid's message is the second one shown,
    // and it names D3.
    ASSERT_EQ(ui_->shown().size(), 2u);
    EXPECT_TRUE(QString::fromStdString(ui_->shown()[1].text).startsWith("报表对象 D3: ")) << ui_->shown()[1].text;
    EXPECT_TRUE(QString::fromStdString(ui_->shown()[1].text).contains("嵌套太深")) << ui_->shown()[1].text;
}

}  // namespace
