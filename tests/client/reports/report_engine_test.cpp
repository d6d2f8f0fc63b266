// The engine on the prepared-page model: page breaks with page header and footer and the total
// page count, groups with sums, variables, and the expressions of memo texts.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "client/controls/qt_ui_service.h"
#include "client/controls/quoted_text.h"
#include "client/reports/report_expression.h"
#include "client/reports/report_printer.h"
#include "client/reports/rept_format.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "tests/client/reports/report_fixture.h"

using namespace report_test;

namespace {

// An A4 page (1123 pixels high) with 10 mm margins: 1047 pixels between them.
const QString kListing = QStringLiteral(R"(
page width=2100 height=2970 margins=100,100,100,100
band PageHeader name=PH height=40
memo name=Title left=0 top=0 width=700 height=30 text="人员一览表"
band MasterHeader name=MH height=20 reprint=1
memo name=Caption left=0 top=0 width=100 height=20 text="姓名"
band MasterData name=MD height=20 dataset=MastSec
memo name=Name left=0 top=0 width=100 height=20 text="[name]"
memo name=Line left=100 top=0 width=50 height=20 text="[LINE#]"
band MasterFooter name=MF height=20
memo name=Sum left=0 top=0 width=200 height=20 text="合计 [SUM([amount])]"
band PageFooter name=PF height=30
memo name=PageNo left=0 top=0 width=200 height=20 text="第[PAGE#]页/共[TOTALPAGES]页"
)");

// Lays out 100 people on A4 pages that each carry a page header, the reprinted master header and a
// page footer, and checks where the page breaks fall. Each page has 957 pixels of room, which
// holds 47 rows of 20, so the rows split 47, 47 and 6 over three pages.
TEST(ReportEngine, AMasterBandOverAHundredRowsBreaksOverPagesWithHeadersFootersAndTotalPages) {
    Prepared p;
    // The expected texts below read each record's name as 人员 followed by its row number, and its
    // amount as that same number. So the master footer's sum is 1 + 2 + … + 100 = 5050.
    p.sections.emplace("MastSec", viewOf(*people(100)));
    // run prepares the template text against the sections and environment held by p. Every check
    // that follows reads the prepared pages through this reference.
    const PreparedReport& report = p.run(kListing);
    // Each page: 1047 - 40 (page header) - 20 (repeated caption) - 30 (page footer) = 957 -> 47 rows.
    ASSERT_EQ(report.pages.size(), 3u);
    // Names run from 人员1 to 人员100 in order across the page breaks. Page i's footer reads "i of 3",
    // which needs the total page count while the earlier pages are written.
    QStringList expectedNames, expectedFooters;
    for (int i = 1; i <= 100; ++i) expectedNames << QStringLiteral("人员%1").arg(i);
    for (int i = 1; i <= 3; ++i) expectedFooters << QStringLiteral("第%1页/共3页").arg(i);
    EXPECT_EQ(textsOf(report, "Name"), expectedNames);
    EXPECT_EQ(textsOf(report, "PageNo"), expectedFooters);
    // The page header appears once per page, three times in all, and so does the reprinted caption
    // checked on the next line.
    EXPECT_EQ(textsOf(report, "Title").size(), 3);
    EXPECT_EQ(textsOf(report, "Caption").size(), 3);  // the master header is shown again on each page
    // The master footer prints once, after the hundredth row, with the total of the rows on all
    // three pages.
    EXPECT_EQ(textsOf(report, "Sum"), QStringList({"合计 5050"}));
    // LINE# keeps counting across page breaks, so the last row reads 100, not its place on the
    // third page (6).
    EXPECT_EQ(textsOf(report, "Line").last(), "100");
    // Every page is checked for the same geometry: the footer sits on the bottom margin, the title
    // on the top margin, and every row lies between them.
    for (const PreparedPage& page : report.pages) {
        const PreparedObject* footer = page.byName("PageNo").front();
        // The page-number memo is 20 high at the top of a 30-high footer band whose bottom rests
        // on the bottom margin. Its bottom is therefore 10 pixels above the margin line.
        // pixelsOfTenthMm(100) converts the 10 mm margin to pixels.
        EXPECT_NEAR(footer->rect.bottom(), page.size.height() - pixelsOfTenthMm(100) - 10, 0.01);
        const double title = page.byName("Title").front()->rect.top();
        // The page header starts exactly at the top margin on every page, not only on the first.
        EXPECT_NEAR(title, pixelsOfTenthMm(100), 0.01);
        for (const PreparedObject* row : page.byName("Name")) {
            // Rows start below the 40-pixel page header plus the 20-pixel reprinted caption, 60
            // pixels in all, and end above the footer. The 0.01 tolerance absorbs the fractional
            // pixel sizes the millimetre conversion gives.
            EXPECT_GE(row->rect.top(), title + 60 - 0.01);
            EXPECT_LE(row->rect.bottom(), footer->rect.top() + 0.01);
        }
    }
    // The first page is full: 957 / 20 = 47.85 rows, rounded down to 47.
    EXPECT_EQ(report.pages[0].byName("Name").size(), 47u);
}

// A new group starts at each change of [dept]. Each group footer's COUNT, SUM, MIN, MAX and AVG
// cover only that group's rows, while the report summary covers all of them.
TEST(ReportEngine, GroupFootersSumTheirOwnRows) {
    Prepared p;
    // The 25 people fall into departments by tens: 10 in 部门0, 10 in 部门1 and 5 in 部门2.
    p.sections.emplace("MastSec", viewOf(*people(25)));
    const PreparedReport& report = p.run(QStringLiteral(R"(
page
band GroupHeader name=GH height=20 condition="[dept]"
memo name=Dept left=0 top=0 width=100 height=20 text="[dept]"
band MasterData name=MD height=20 dataset=MastSec
memo name=Name left=0 top=0 width=100 height=20 text="[name]"
band GroupFooter name=GF height=20
memo name=GroupSum left=0 top=0 width=200 height=20 text="[dept] [COUNT()] [SUM([amount])] [MIN([amount])] [MAX([amount])] [AVG([amount])]"
band ReportSummary name=RS height=20
memo name=Total left=0 top=0 width=200 height=20 text="[SUM([MastSec.\"amount\"])]" format="#,##0.00"
)"));
    // A group header prints once per department, in the order the records arrive.
    EXPECT_EQ(textsOf(report, "Dept"), QStringList({"部门0", "部门1", "部门2"}));
    // Worked from amounts equal to row numbers: 部门2 holds 21 to 25, so count 5, sum 115, min 21,
    // max 25 and average 115 / 5 = 23. A whole average prints with no decimals, while 55 / 10
    // prints as 5.5.
    EXPECT_EQ(textsOf(report, "GroupSum"),
              QStringList({"部门0 10 55 1 10 5.5", "部门1 10 155 11 20 15.5", "部门2 5 115 21 25 23"}));
    // The summary names its field through the section, MastSec."amount". Its format gives two
    // places: 55 + 155 + 115 = 325.00.
    EXPECT_EQ(textsOf(report, "Total"), QStringList({"325.00"}));
    // The footer comes right after the last row of its group.
    const auto& objects = report.pages[0].objects;
    // Collects the memo names in the order the engine placed the objects on the first page.
    std::vector<QString> order;
    for (const PreparedObject& object : objects) order.push_back(object.view->Name);
    // The first page holds Dept at 0, ten Name rows at 1 to 10 and the first group's footer at 11.
    // The next group's header follows at 12.
    EXPECT_EQ(order[11], "GroupSum");
    EXPECT_EQ(order[12], "Dept");
}

// Environment values and macro variables are read by name, and a Chinese name and an English name
// give the same value. A template variable can also compute from a macro variable.
TEST(ReportEngine, VariablesOperatorCompanyAndReportInformation) {
    // Pins the clock so that DATE and TIME give fixed texts the expectations can spell out.
    orvex::clock::setFixedTime(orvex::formats::encodeDateTime({2026, 12, 13}, {9, 5, 7, 0}));
    Prepared p;
    p.environment.operatorName = "张三";
    p.environment.company = "奥维克斯公司";
    // Macro variable values are texts, yet Year takes part in arithmetic: the variable Double,
    // [Year] * 2, prints 4052.
    p.environment.macroVariables = {{"部门", "财务部"}, {"Year", "2026"}};
    const PreparedReport& report = p.run(QStringLiteral(R"(
report name="人员一览表"
variable name="Double" expr="[Year] * 2"
page
band ReportTitle name=RT height=20
memo name=A left=0 top=0 width=100 height=20 text="[操作员名称]|[OperatorName]|[公司名称]|[COMPANY]"
memo name=B left=0 top=0 width=100 height=20 text="[部门]|[Double]|[REPORTNAME]|[DATE]|[TIME]|[页#]"
)"));
    // Releases the pinned clock before the checks so later tests see the real time. The prepared
    // report already holds the texts computed under the fixed time.
    orvex::clock::setFixedTime(std::nullopt);
    EXPECT_EQ(textsOf(report, "A"), QStringList({"张三|张三|奥维克斯公司|奥维克斯公司"}));
    // 页# is another name for the page number, and REPORTNAME comes from the name on the template's
    // report line.
    EXPECT_EQ(textsOf(report, "B"), QStringList({"财务部|4052|人员一览表|2026-12-13|09:05:07|1"}));
}

// Each case prepares its own report over three people and reads the memo on the third row. There
// the name is 人员3 and the amount is 3, so every field reference resolves to those values.
TEST(ReportEngine, ExpressionsOfMemoTexts) {
    struct Case { const char* memo; const char* format; const char* shown; };
    // (1 + 2) * 3 - 10 / 4 = 9 - 2.5 = 6.5, so division gives a fraction, not an integer quotient.
    // 'a' + 'b' + 1 joins from left to right, and once the left side is text the number is joined
    // as text: ab1.
    const Case cases[] = {
        {"[1 + 2 * 3]", "", "7"},
        {"[(1 + 2) * 3 - 10 / 4]", "", "6.5"},
        {"['a' + 'b' + 1]", "", "ab1"},
        {"[IIF(amount > 2, 'big', 'small')]", "", "big"},
        {"[IIF(name = '人员3' and not (amount < 3), 1, 0)]", "", "1"},
        {"[amount <> 3]", "", "False"},
        {"[FormatFloat('#,##0.00', 1234567.891)]", "", "1,234,567.89"},
        {"[FormatFloat('0.0', -0.04)]", "", "0.0"},
        // Rounded from the decimal the number reads as, half away from zero: a cent is never lost
        // to the double just below the written value.
        {"[FORMATFLOAT('0.00', 1.005)]", "", "1.01"},
        {"[FORMATFLOAT('0.00', 2.675)]", "", "2.68"},
        {"[FORMATFLOAT('0.00', 0.125)]", "", "0.13"},
        {"[FORMATFLOAT('0.00', -1.005)]", "", "-1.01"},
        {"[FORMATFLOAT('#,##0.00', 1234.565)]", "", "1,234.57"},
        {"[FORMATFLOAT('0.00', 1.0049)]", "", "1.00"},
        {"[1.005]", "0.00", "1.01"},
        {"[FormatDateTime('yyyy年mm月dd日 hh:nn', DATE)]", "", "2026年12月13日 00:00"},
        {"[amount * 1000]", "#,##0.00", "3,000.00"},
        {"[amount * 1000]", "0.0", "3000.0"},
        {"值=[amount]", "", "值=3"},
        {"[[name]]", "", "人员3"},
        {"[MastSec.\"name\"]", "", "人员3"},
        {"[MastSec.name]", "", "人员3"},
        {"[累计行#]", "", "3"},
        {"[行 through#]", "", "3"},  // as templates written before named it
        {"[CURRENT#]", "", "3"},
    };
    // Pinned to a date with no time of day, so FormatDateTime of DATE shows 00:00.
    orvex::clock::setFixedTime(orvex::formats::encodeDate(2026, 12, 13));
    for (const Case& c : cases) {
        // A fresh Prepared for each case keeps one case's sections and results out of the next.
        Prepared p;
        p.sections.emplace("MastSec", viewOf(*people(3)));
        QString memo = QString::fromUtf8(c.memo);
        // The memo text goes inside text="..." on the template line, so its own double quotes are
        // escaped with a backslash, as in MastSec.\"name\".
        memo.replace("\"", "\\\"");
        const PreparedReport& report = p.run(QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\n"
                                                            "memo name=M width=10 height=20 text=\"%1\" format=\"%2\"\n")
                                                 .arg(memo, c.format));
        // value(2) gives an empty string when fewer than three texts came out, so a missing row
        // fails the comparison instead of reading past the list. The memo's expression is printed
        // with any failure.
        EXPECT_EQ(textsOf(report, "M").value(2), QString::fromUtf8(c.shown)) << c.memo;
    }
    // Releases the pinned clock once every case has run.
    orvex::clock::setFixedTime(std::nullopt);
}

// Calls formatFloatPattern directly, with no report around it.
TEST(ReportEngine, NumberFormatsOneAfterAnother) {
    // Rows of a report alternate between columns' formats: each call follows its own format.
    struct Case { const char* format; double value; const char* shown; };
    // Text around the digit placeholders is kept as written (¥…元). A leading comma still turns
    // grouping on: ,#0.00 gives 1,234.00. A value like 1e-320, far below half of the last place,
    // rounds to 0.00 with no sign.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"0.0", -0.04, "0.0"},                   // rounds to zero: no minus sign
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"00000", 42, "00042"},
        {"0,000.0000", 7, "0,007.0000"},         // padding zeros are grouped too
        {"#.##", 0.5, ".5"},
        {"#.##", 3, "3"},                        // optional decimals and the point go when zero
        {"0.00#", 1.2, "1.20"},
        {"0.00#", 1.2346, "1.235"},
        {"¥#,##0.00元", 1000, "¥1,000.00元"},
        {",#0.00", 1234, "1,234.00"},
        {"abc", 12, "abc"},                      // no digits asked: the format itself
        {"#,##0.00", 999.999, "1,000.00"},
        {"0.0", 1e15, "1000000000000000.0"},
        {"0.00", 1.005, "1.01"},                 // the decimal it reads as, not 1.00499999…
        {"0.00", 2.675, "2.68"},
        {"0.00", 0.125, "0.13"},                 // half away from zero
        {"0.00", -2.675, "-2.68"},
        {"0.00", 9.995, "10.00"},                // the carry reaches the whole part
        {"0", 0.5, "1"},
        {"0.00", 1e-320, "0.00"},
        {"0.00", 0.005, "0.01"},
        {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
    };
    // The whole list runs twice, so the second call with each format follows calls with all the
    // others. A result that depended on the format used just before would differ between the two
    // rounds.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(formatFloatPattern(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.shown)) << c.format;
}

// A currency field's amount keeps every digit through the formats, the expressions that keep an
// amount an amount, and the sums, averages, least and greatest of a footer; a large integer's digits
// through a number format.
TEST(ReportEngine, AnAmountKeepsEveryDigitThroughFormatsExpressionsAndSums) {
    // Builds four rows of a Currency field beside a 64-bit integer field. Each Currency holds its
    // value scaled by four decimal places, as the expected texts show: 1000000000000000100 reads
    // as 100000000000000.0100, and -12345000 as -1234.5.
    std::vector<std::vector<orvex::Variant>> rows;
    // 9223372036854775800 lies within 7 of the largest int64 and prints as 922337203685477.58. The
    // four scaled values together exceed the int64 range, yet the footer's sum must keep every
    // cent.
    for (const std::int64_t scaled : {1000000000000000100LL, 123456789012345600LL, 9223372036854775800LL, -12345000LL})
        rows.push_back({orvex::Variant(orvex::Currency{scaled}), orvex::Variant(std::int64_t{1234567890123456789})});
    Prepared p;
    // Defines a record set with a currency column, price, and a bigint column, big; the rows are
    // moved in.
    p.sections.emplace("MastSec", viewOf(*recordset({{"price", orvex::AdoType::adCurrency, 0}, {"big", orvex::AdoType::adBigInt, 0}},
                                                    std::move(rows))));
    struct Case {
        const char* text;
        const char* format;
        QStringList shown;  // each row's, or the footer's
    };
    // [price * 2 + 0.01 - -[price]] is three prices plus a cent: 3 × 100000000000000.01 + 0.01 =
    // 300000000000000.04. [price * 0.5] keeps a third place, 50000000000000.005. price + 0.01 >
    // price must hold even at 922337203685477.58, where doubles are 0.125 apart and the cent would
    // vanish.
    const Case data[] = {
        {"[price]", "#,##0.00", {"100,000,000,000,000.01", "12,345,678,901,234.56", "922,337,203,685,477.58", "-1,234.50"}},
        {"[price]", "", {"100000000000000.01", "12345678901234.56", "922337203685477.58", "-1234.5"}},
        {"[price]", "¥#,##0.####元", {"¥100,000,000,000,000.01元", "¥12,345,678,901,234.56元", "¥922,337,203,685,477.58元", "¥-1,234.5元"}},
        {"[FormatFloat('#,##0.00', [price])]", "", {"100,000,000,000,000.01", "12,345,678,901,234.56", "922,337,203,685,477.58", "-1,234.50"}},
        {"[price * 2 + 0.01 - -[price]]", "", {"300000000000000.04", "37037036703703.69", "2767011611056432.75", "-3703.49"}},
        {"[price * 0.5]", "", {"50000000000000.005", "6172839450617.28", "461168601842738.79", "-617.25"}},
        {"[IIF([price] + 0.01 > [price], 'more', 'not more')]", "", {"more", "more", "more", "more"}},
        {"[big]", "#,##0", {"1,234,567,890,123,456,789", "1,234,567,890,123,456,789", "1,234,567,890,123,456,789", "1,234,567,890,123,456,789"}},
    };
    // Worked from the four prices: 100000000000000.01 + 12345678901234.56 + 922337203685477.58 -
    // 1234.5 = 1034682882585477.65. AVG divides that by 4, giving 258670720646369.4125 to four
    // places.
    const Case footer[] = {
        {"[SUM([price])]", "#,##0.00", {"1,034,682,882,585,477.65"}},
        {"[SUM([price])]", "", {"1034682882585477.65"}},
        {"[SUM([price] * 3)]", "", {"3104048647756432.95"}},
        {"[AVG([price])]", "", {"258670720646369.4125"}},
        {"[MIN([price])]|[MAX([price])]", "", {"-1234.5|922337203685477.58"}},
    };
    // Writes one memo per case into the source: D0 to D7 in the data band and F0 to F4 in the
    // footer, so each case is found again by its index.
    QString source = QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\n");
    int n = 0;
    // arg(n++) fills %1 with the index first; then arg(text, format) fills %2 and %3 in a single
    // call.
    for (const Case& c : data)
        source += QStringLiteral("memo name=D%1 width=10 height=20 text=\"%2\" format=\"%3\"\n").arg(n++).arg(c.text, c.format);
    source += QStringLiteral("band MasterFooter name=MF height=20\n");
    n = 0;
    for (const Case& c : footer)
        source += QStringLiteral("memo name=F%1 width=10 height=20 text=\"%2\" format=\"%3\"\n").arg(n++).arg(c.text, c.format);
    const PreparedReport& report = p.run(source);
    n = 0;
    // Joins all texts of memo D<index> or F<index> with " | " and compares them as std::string, so
    // a failure prints both sides in full.
    const auto texts = [&](const char* memo, int index) { return textsOf(report, memo + QString::number(index)).join(" | ").toStdString(); };
    // n restarts at zero before each loop so the indices line up with the order in which the memos
    // were written.
    for (const Case& c : data) EXPECT_EQ(texts("D", n++), c.shown.join(" | ").toStdString()) << c.text << " " << c.format;
    n = 0;
    for (const Case& c : footer) EXPECT_EQ(texts("F", n++), c.shown.join(" | ").toStdString()) << c.text << " " << c.format;
}

// A 64-bit integer field is an exact integer in every expression and total: added to another, to a
// number, subtracted, multiplied, compared, summed, its least and greatest, past 2^53 and negative.
TEST(ReportEngine, A64BitIntegerIsExactInEveryExpressionAndTotal) {
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, and it sits beside
    // 2^53 in the second column. Converted to doubles, the two would become equal.
    std::vector<std::vector<orvex::Variant>> rows;
    for (const auto& [a, b] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {-5, 7}, {9007199254740993, 9007199254740992}, {119108398255751988, -1}})
        rows.push_back({orvex::Variant(a), orvex::Variant(b)});
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*recordset({{"a", orvex::AdoType::adBigInt, 0}, {"b", orvex::AdoType::adBigInt, 0}},
                                                    std::move(rows))));
    struct Case {
        const char* text;
        const char* shown;  // each row's joined by " | ", or the footer's
    };
    // On the second row, [a] > [b] compares 2^53 + 1 with 2^53 and must answer 'a'. [a]+[b] =
    // 18014398509481985 and [a]*3 = 27021597764222979 are odd numbers past 2^53, which no double
    // could hold.
    const Case data[] = {
        {"[[a]+[b]]", "2 | 18014398509481985 | 119108398255751987"},
        {"[[a]+1]", "-4 | 9007199254740994 | 119108398255751989"},
        {"[[a]-[b]]", "-12 | 1 | 119108398255751989"},
        {"[[a]*3]", "-15 | 27021597764222979 | 357325194767255964"},
        {"[IIF([a] > [b], 'a', 'b')]", "b | a | a"},
        {"[a]", "-5 | 9007199254740993 | 119108398255751988"},
    };
    // SUM([a]) = -5 + 9007199254740993 + 119108398255751988 = 128115597510492976. SUM([a]+[b])
    // adds the b column's 7 + 9007199254740992 - 1 to that, giving 137122796765233974.
    const Case footer[] = {
        {"[SUM([a])]", "128115597510492976"},
        {"[MIN([a])]|[MAX([a])]", "-5|119108398255751988"},
        {"[MIN([b])]|[MAX([b])]", "-1|9007199254740992"},
        {"[SUM([a]+[b])]", "137122796765233974"},
    };
    QString source = QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\n");
    int n = 0;
    // These memos carry no format, so each value prints exactly as computed.
    for (const Case& c : data) source += QStringLiteral("memo name=D%1 width=10 height=20 text=\"%2\"\n").arg(n++).arg(c.text);
    source += QStringLiteral("band MasterFooter name=MF height=20\n");
    n = 0;
    for (const Case& c : footer) source += QStringLiteral("memo name=F%1 width=10 height=20 text=\"%2\"\n").arg(n++).arg(c.text);
    const PreparedReport& report = p.run(source);
    const auto texts = [&](const char* memo, int index) { return textsOf(report, memo + QString::number(index)).join(" | ").toStdString(); };
    n = 0;
    for (const Case& c : data) EXPECT_EQ(texts("D", n++), c.shown) << c.text;
    n = 0;
    for (const Case& c : footer) EXPECT_EQ(texts("F", n++), c.shown) << c.text;
}

// A decimal column whose rows have several scales (a numeric of six places beside amounts of two)
// sums and prints exactly while its places past the fourth are zeros.
TEST(ReportEngine, DecimalsOfMixedScalesSumExactly) {
    // The values arrive at scales of six, two, four and zero places. They print without trailing
    // zeros, so 100000000000000.010000 shows as 100000000000000.01.
    std::vector<std::vector<orvex::Variant>> rows;
    for (const char* text : {"100000000000000.010000", "0.01", "12345678901234.5600", "-7"})
        rows.push_back({orvex::Variant(orvex::Decimal::fromString(text))});
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*recordset({{"d", orvex::AdoType::adNumeric, 0}}, std::move(rows))));
    const PreparedReport& report = p.run(QStringLiteral(
        "page\nband MasterData name=MD height=20 dataset=MastSec\nmemo name=D width=10 height=20 text=\"[d]\"\n"
        "band MasterFooter name=MF height=20\nmemo name=S width=10 height=20 text=\"[SUM([d])]\" format=\"#,##0.00\"\n"));
    EXPECT_EQ(textsOf(report, "D").join(" | ").toStdString(), "100000000000000.01 | 0.01 | 12345678901234.56 | -7");
    // 100000000000000.01 + 0.01 + 12345678901234.56 - 7 = 112345678901227.58, with grouping from
    // the footer memo's format.
    EXPECT_EQ(textsOf(report, "S").join(" | ").toStdString(), "112,345,678,901,227.58");
}

// Decimal fields of every scale from 0 to 8 (and 9) keep every place in a row, an expression and a
// footer's totals, read back from the printed PDF by pdftotext; a decimal of more places than a
// report holds is refused naming its field, never rounded through a double.
TEST(ReportEngine, DecimalsOfEveryScaleSumExactlyInPrint) {
    struct Case {
        std::vector<const char*> values;  // one column of that many rows
        const char* sum;
        const char* avg;
        const char* plusOne;  // [d] + 1 of the first row
    };
    // The cases run through scales 0 to 9 in order, and the counter scale follows them to label
    // the trace and the PDF. The average keeps at least four places, so at scale 1,
    // 100000000000001.8 / 3 = 33333333333333.9333. At scale 9 it keeps nine: 1000000000.123456789
    // / 3 = 333333333.374485596.
    const Case cases[] = {
        {{"12345678901234567890", "1", "-3"}, "12345678901234567888", "4115226300411522629.3333", "12345678901234567891"},
        {{"0.1", "100000000000000.2", "1.5"}, "100000000000001.8", "33333333333333.9333", "1.1"},
        {{"0.12", "100000000000000.01", "1.55"}, "100000000000001.68", "33333333333333.8933", "1.12"},
        {{"0.123", "100000000000000.011", "1.5"}, "100000000000001.634", "33333333333333.878", "1.123"},
        {{"0.1234", "100000000000000.0101", "1.5"}, "100000000000001.6335", "33333333333333.8778", "1.1234"},
        {{"0.12345", "100000000000000.01", "1.5"}, "100000000000001.63345", "33333333333333.87782", "1.12345"},
        {{"0.123456", "100000000000000.000001", "-0.5"}, "99999999999999.623457", "33333333333333.207819", "1.123456"},
        {{"0.1234567", "99999999999999.9999999", "0.0000001"}, "100000000000000.1234567", "33333333333333.3744856", "1.1234567"},
        {{"0.12345678", "1000000000000.00000001", "0.00000001"}, "1000000000000.1234568", "333333333333.3744856", "1.12345678"},
        {{"0.123456789", "1000000000.000000001", "-0.000000001"}, "1000000000.123456789", "333333333.374485596", "1.123456789"},
    };
    // The exported PDFs go into a temporary directory that is removed when dir goes out of scope
    // at the end of the test.
    QTemporaryDir dir;
    int scale = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(scale);
        std::vector<std::vector<orvex::Variant>> rows;
        for (const char* value : c.values) rows.push_back({orvex::Variant(orvex::Decimal::fromString(value))});
        Prepared p;
        p.sections.emplace("MastSec", viewOf(*recordset({{"d", orvex::AdoType::adNumeric, 0}}, std::move(rows))));
        // The memos are 1500 wide so the longest numbers fit on one line. Each band is 40 high,
        // with a second memo at top 20 under the first.
        PreparedReport& report = p.run(QStringLiteral(
            "page\nband MasterData name=MD height=40 dataset=MastSec\n"
            "memo name=D width=1500 height=20 text=\"D=[d]\"\nmemo name=P top=20 width=1500 height=20 text=\"P=[[d] + 1]\"\n"
            "band MasterFooter name=MF height=40\nmemo name=S width=1500 height=20 text=\"S=[SUM([d])]\"\n"
            "memo name=A top=20 width=1500 height=20 text=\"A=[AVG([d])]\"\n"));
        EXPECT_EQ(textsOf(report, "S").join(" | ").toStdString(), std::string("S=") + c.sum);
        EXPECT_EQ(textsOf(report, "A").join(" | ").toStdString(), std::string("A=") + c.avg);
        // [d] + 1 on the first row keeps that row's places: 12345678901234567890 + 1 at scale 0,
        // 0.123456789 + 1 = 1.123456789 at scale 9.
        EXPECT_EQ(textsOf(report, "P").first().toStdString(), std::string("P=") + c.plusOne);
        const QString pdf = dir.filePath(QStringLiteral("scale%1.pdf").arg(scale++));
        QString error;
        // exportPdf writes the prepared report to the file and puts its reason in error when it
        // returns false.
        ASSERT_TRUE(exportPdf(report, pdf, &error)) << error.toStdString();
        QProcess process;
        // pdftotext, given - as its output, writes the PDF's text to standard output; it must be
        // on the path.
        process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // Allows 30 seconds; a process that does not finish in time fails the case instead of
        // hanging the run.
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString printed = QString::fromUtf8(process.readAllStandardOutput());
        // The text drawn into the PDF must show the same digits that the prepared texts hold.
        EXPECT_TRUE(printed.contains(QStringLiteral("S=") + QString::fromUtf8(c.sum))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("A=") + QString::fromUtf8(c.avg))) << printed.toStdString();
        for (const char* value : c.values)
            EXPECT_TRUE(printed.contains(QStringLiteral("D=") + QString::fromUtf8(value))) << value << "\n" << printed.toStdString();
    }
    // Ten places: no report holds it exactly, so the report is refused naming the field.
    Prepared p;
    // A single value with ten decimal places, one more than the nine the refusal message allows.
    p.sections.emplace("MastSec", viewOf(*recordset({{"price", orvex::AdoType::adNumeric, 0}},
                                                    {{orvex::Variant(orvex::Decimal::fromString("0.1234567891"))}})));
    try {
        p.run(QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\nmemo name=D width=600 height=20 text=\"[price]\"\n"
                             "band MasterFooter name=MF height=20\nmemo name=S width=600 height=20 text=\"[SUM([price])]\"\n"));
        ADD_FAILURE() << "a decimal of ten places was not refused";
    } catch (const ReportError& e) {
        // The refusal names memo D, the first memo to read the field, and the field together with
        // its value.
        EXPECT_EQ(std::string(e.what()), "报表对象 D: 字段 \"price\" 的值 0.1234567891 超过 9 位小数, 报表不能精确计算它");
    }
}

// In the single row every field except big is null.
TEST(ReportEngine, FieldValuesNullsAndLargeIntegers) {
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*recordset({{"t", orvex::AdoType::adVarChar, 9}, {"b", orvex::AdoType::adBoolean, 0},
                                                     {"n", orvex::AdoType::adInteger, 0}, {"big", orvex::AdoType::adBigInt, 0}},
                                                    {{orvex::Variant::null(), orvex::Variant::null(), orvex::Variant::null(),
                                                      orvex::Variant(std::int64_t{1234567890123456789})}})));
    const PreparedReport& report = p.run(QStringLiteral(
        "page\nband MasterData name=MD height=20 dataset=MastSec\n"
        "memo name=M width=10 height=20 text=\"[t]|[b]|[n]|[big]\"\n"));
    // A null is the empty text for texts, False for Booleans and 0 otherwise; a large integer keeps its digits.
    EXPECT_EQ(textsOf(report, "M"), QStringList({"|False|0|1234567890123456789"}));
}

// One person with amount 1: 1 * 1234.5 = 1234.5.
TEST(ReportEngine, ComputedTextKeepsValuesAsTheyAre) {
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*people(1)));
    const PreparedReport& report = p.run(QStringLiteral(
        "page\nband MasterData name=MD height=20 dataset=MastSec\n"
        "memo name=M width=10 height=20 text=\"[amount * 1234.5]\" format=\"#,##0.00\"\n"));
    // The memo's first and only object on the first page.
    const PreparedObject* object = report.pages[0].byName("M").front();
    EXPECT_EQ(object->text, "1,234.50");
    // computed keeps the unformatted value, while text holds the value after the memo's format is
    // applied.
    EXPECT_EQ(object->computed, "1234.5");
}

// Each bad memo throws a ReportError whose memoName is the memo. Its message starts with 报表对象 and
// the memo's name, then gives the specific reason.
TEST(ReportEngine, BadNamesAndExpressionsNameTheMemo) {
    struct Case { const char* memo; const char* message; };
    const Case cases[] = {
        {"[nosuch]", "未知的变量或字段 \"nosuch\""},
        {"[1 +]", "不完整"},
        {"[amount / 0]", "除数为零"},
        {"[SUM(1, 2)]", "参数个数不对"},
        {"[NoFunction(1)]", "函数 NOFUNCTION 不存在"},
        {"[name", "没有结束"},
        {"[mastsec.\"name\"]", "数据集 \"mastsec\" 不存在"},  // section names compare exactly
        {"[MastSec.\"nofield\"]", "字段 \"nofield\" 不存在"},
    };
    // A fresh Prepared for each case, over one person, so the field names resolve.
    for (const Case& c : cases) {
        Prepared p;
        p.sections.emplace("MastSec", viewOf(*people(1)));
        QString memo = QString::fromUtf8(c.memo);
        // The memo's quotes are escaped because it sits inside text="..." on the template line.
        memo.replace("\"", "\\\"");
        try {
            p.run(QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\n"
                                 "memo name=Memo7 width=10 height=20 text=\"%1\"\n").arg(memo));
            ADD_FAILURE() << c.memo << " was computed";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.memoName, "Memo7");
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("报表对象 Memo7: ")) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// A number as a band's data set gives that many virtual records: dataset=4 makes four rows,
// numbered 1 to 4 by LINE#, with no section at all.
TEST(ReportEngine, BandDataSetsResolveByExactNameOrAsVirtualRecords) {
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*people(2)));
    EXPECT_EQ(textsOf(p.run("page\nband MasterData name=MD height=20 dataset=4\nmemo name=M width=9 height=9 text=\"[LINE#]\"\n"), "M"),
              QStringList({"1", "2", "3", "4"}));
    try {
        // Only MastSec exists, and mastsec differs from it only in case. The refusal names the
        // band MD, since no memo is involved.
        p.run("page\nband MasterData name=MD height=20 dataset=mastsec\n");
        ADD_FAILURE() << "a band data set differing in case resolved";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.memoName, "MD");
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("报表对象 MD: 数据集 \"mastsec\" 不存在"));
    }
}

// Each master record picks its detail rows through the filter, which compares the detail's
// department with the current master's.
TEST(ReportEngine, DetailBandsFollowTheirMasterRecordAndFilter) {
    Prepared p;
    // Two master rows. The 15 people split into 10 in 部门0 and 5 in 部门1, so the detail footers
    // count 10 and 5.
    p.sections.emplace("MastSec", viewOf(*recordset({{"dept", orvex::AdoType::adVarChar, 10}}, {{"部门0"}, {"部门1"}})));
    p.sections.emplace("DtlSec", viewOf(*people(15)));
    const PreparedReport& report = p.run(QStringLiteral(R"(
page
band MasterData name=MD height=20 dataset=MastSec
memo name=Dept width=9 height=9 text="[dept]"
band DetailData name=DD height=20 dataset=DtlSec filter="[DtlSec.\"dept\"] = [MastSec.\"dept\"]"
memo name=Person width=9 height=9 text="[name]"
band DetailFooter name=DF height=20
memo name=Count width=9 height=9 text="[COUNT()]"
)"));
    EXPECT_EQ(textsOf(report, "Count"), QStringList({"10", "5"}));
    EXPECT_EQ(textsOf(report, "Person").size(), 15);
    // The first page holds the first master's Dept at 0, then its ten Person rows at 1 to 10 and
    // its Count at 11. The second master's Dept follows at 12.
    EXPECT_EQ(report.pages[0].objects[1].text, "人员1");
    EXPECT_EQ(report.pages[0].objects[12].text, "部门1");
}

// An empty ReportDocument prepares to an empty list of pages, without an exception.
TEST(ReportEngine, AnEmptyTemplatePreparesNoPages) {
    EXPECT_TRUE(ReportEngine().prepare(std::make_shared<ReportDocument>(), {}).empty());
}

}  // namespace

// Each template file must load and then be refused. The refusal names the given memo or band and
// quotes the bound that was reached.
TEST(ReportEngine, TemplatesThatOnceExhaustedTheClientAreRefusedWithTheEngineMessage) {
    struct Case {
        const char* file;
        const char* memo;
        const char* message;
    };
    const Case cases[] = {
        {"nested-parentheses", "Deep", "嵌套太深（最多 256 层）"},
        {"nested-brackets", "Deep", "嵌套太深（最多 256 层）"},
        {"unary-minuses", "Deep", "嵌套太深（最多 256 层）"},
        {"virtual-count", "MD", "虚拟数据集 \"4000000000\" 的记录太多：一个报表最多 100000 条虚拟记录"},
    };
    for (const Case& c : cases) {
        const QString source = regressionSource(c.file);
        // An empty source stops this case before the run, so a missing file cannot pass as a
        // refusal.
        ASSERT_FALSE(source.isEmpty()) << c.file;
        Prepared p;
        try {
            p.run(source);
            ADD_FAILURE() << c.file << " was prepared";
        } catch (const ReportError& e) {
            // The three nesting files are refused at memo Deep, while virtual-count is refused at
            // band MD.
            EXPECT_EQ(e.memoName, c.memo) << c.file;
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("报表对象 %1: ").arg(c.memo))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// 255 parentheses, 254 unary minuses and a sum of 250 ones all stay under the 256 levels the
// refusals name, and are computed.
TEST(ReportEngine, ExpressionsJustWithinTheDepthBoundAreComputed) {
    const QString parens = QString(255, '(') + "2" + QString(255, ')');
    const QString minuses = QString(254, '-') + "3";  // an even count: the value stays positive
    QStringList ones;
    // 250 ones joined by + give 250. A chain of one operator nests nothing, as the next test
    // checks at far greater length.
    for (int i = 0; i < 250; ++i) ones << "1";
    Prepared p;
    const PreparedReport& report = p.run(QStringLiteral(
        "page\nband ReportTitle name=RT height=20\nmemo name=A width=9 height=9 text=\"[%1]|[%2]|[%3]\"\n")
                                             .arg(parens, minuses, ones.join('+')));
    EXPECT_EQ(textsOf(report, "A"), QStringList({"2|3|250"}));
}

TEST(ReportEngine, LongChainsOfOneOperatorNestNothingAndAreComputed) {
    // Operands in a row count no level: a sum of 20,000 ones (a template once refused as too
    // deep), long differences, products, quotients and chains of and/or, within a nesting that
    // still counts its parentheses.
    auto chain = [](const QString& first, const QString& step, int terms) {
        // chain(first, step, terms) writes first, then step terms - 1 times. chain("64", "/2", 8)
        // is 64 divided by 2 seven times, 64 / 128 = 0.5. chain("0", "+2-1", 600) adds 1 599
        // times.
        QString text = first;
        for (int i = 1; i < terms; ++i) text += step;
        return text;
    };
    struct Case {
        const char* what;
        QString expression;
        QString value;
    };
    // chain("1000", "-1", 1000) subtracts 999 ones and leaves 1, so differences are taken from
    // left to right. The or chain holds 400 false comparisons before its true one.
    const Case cases[] = {
        {"a sum of 1,000 terms", chain("1", "+1", 1000), "1000"},
        {"a difference left to right", chain("1000", "-1", 1000), "1"},
        {"sums and differences mixed", chain("0", "+2-1", 600), "599"},
        {"a product of 300 factors", chain("1", "*1", 300), "1"},
        {"quotients left to right", chain("64", "/2", 8), "0.5"},
        {"texts joined in order", chain("'a'", "+'b'", 300), "a" + QString(299, QLatin1Char('b'))},
        {"a chain of and", chain("1=1", " and 1=1", 400), "True"},
        {"a chain of or that stops at its first truth", chain("1=0", " or 1=0", 400) + " or 1=1", "True"},
        {"a long sum inside 250 parentheses", QString(250, '(') + chain("1", "+1", 500) + QString(250, ')'), "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepared p;
        const PreparedReport& report = p.run(QStringLiteral(
            "page\nband ReportTitle name=RT height=20\nmemo name=A width=9 height=9 text=\"[%1]\"\n").arg(c.expression));
        EXPECT_EQ(textsOf(report, "A"), QStringList({c.value}));
    }
    Prepared p;
    const QString source = regressionSource("long-sum");
    ASSERT_FALSE(source.isEmpty());
    // long-sum is a template file whose memo Deep sums 20,000 ones.
    EXPECT_EQ(textsOf(p.run(source), "Deep"), QStringList({"20000"}));
}

// 99 memos × 1,001 terms = 99,099 terms, under 100,000. The 100th memo, M99, would raise the total
// to 100,100, so the refusal names M99 and the memos after it are never reached.
TEST(ReportEngine, TheTermsOfAllTheExpressionsOfAReportAreBoundedTogether) {
    // Memos each summing a thousand ones (1,001 terms with the sum itself): 99 of them are
    // within the report's 100,000 terms and computed; 160 are refused at the bound, naming it,
    // instead of being built term by term.
    QString sum = QStringLiteral("1");
    for (int i = 1; i < 1000; ++i) sum += QStringLiteral("+1");
    // memos(count) writes that many memos, M0 onward, into the report title, each holding the same
    // sum of a thousand ones.
    auto memos = [&](int count) {
        QString source = QStringLiteral("page\nband ReportTitle name=RT height=20\n");
        for (int m = 0; m < count; ++m) source += QStringLiteral("memo name=M%1 width=9 height=9 text=\"[%2]\"\n").arg(m).arg(sum);
        return source;
    };
    Prepared within;
    // M98, the 99th and last memo, computes to 1000.
    const QStringList texts = textsOf(within.run(memos(99)), "M98");
    EXPECT_EQ(texts, QStringList({"1000"}));
    Prepared beyond;
    try {
        // 160 memos would reach 160,160 terms.
        beyond.run(memos(160));
        ADD_FAILURE() << "prepared";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.memoName, "M99") << "the memo whose terms went over the bound";
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("报表的表达式过长：一个报表的表达式最多共 100000 项"))) << e.what();
    }
}

TEST(ReportEngine, TextsAComputationWouldGrowBeyondTheBoundAreRefused) {
    // A variable of 1,000 characters joined 1,100 times, in one sum or in one memo's parts: more
    // than a computed text may hold. Joined 1,000 times it is computed.
    const QString variable = QStringLiteral("variable name=V expr=\"'%1'\"\n").arg(QString(1000, QLatin1Char('x')));
    auto memo = [&](const QString& text) {
        return variable + QStringLiteral("page\nband ReportTitle name=RT height=20\nmemo name=A width=9 height=9 text=\"%1\"\n").arg(text);
    };
    auto repeated = [](const QString& part, const QString& joint, int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i) parts << part;
        return parts.join(joint);
    };
    Prepared within;
    // 1,000 joins × 1,000 characters = 1,000,000 characters, within the 1,048,576 the refusal
    // names.
    EXPECT_EQ(textsOf(within.run(memo("[" + repeated("V", "+", 1000) + "]")), "A").value(0).size(), 1000 * 1000);
    // Both forms reach 1,100,000 characters: one expression that joins V 1,100 times, and a memo
    // made of 1,100 separate [V] parts whose texts are joined. Both are refused with the same
    // message.
    for (const QString& text : {"[" + repeated("V", "+", 1100) + "]", repeated("[V]", "", 1100)}) {
        Prepared beyond;
        try {
            beyond.run(memo(text));
            ADD_FAILURE() << "prepared";
        } catch (const ReportError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("表达式的结果过长：一个值最多 1048576 个字符"))) << e.what();
        }
    }
}

TEST(ReportEngine, MessagesQuoteABoundedBeginningOfTheirValue) {
    // A value that is no number, a field name and an expression of a hundred thousand characters
    // each: the message quotes their first characters and says they were cut.
    const QString longText(100000, QLatin1Char('x'));
    // The message quotes the first kQuotedChars characters of the value, followed by the cut mark.
    const QString cut = QString(orvex::client::kQuotedChars, QLatin1Char('x')) + orvex::client::quotedCutMark();
    struct Case {
        const char* what;
        QString memo;
        QString message;
    };
    const Case cases[] = {
        {"a text computed as a number", "[1 - '" + longText + "']", "\"" + cut + "\" 不是数字"},
        {"an unknown name", "[" + longText + "]", "未知的变量或字段 \"" + cut + "\""},
        {"an expression that does not end", "[1 + '" + longText + "]", "中的文字没有结束"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepared p;
        try {
            p.run(QStringLiteral("page\nband ReportTitle name=RT height=20\nmemo name=A width=9 height=9 text=\"%1\"\n").arg(c.memo));
            ADD_FAILURE() << "prepared";
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(c.message)) << e.what();
            // The whole message stays under twice the quoted length plus 100 characters, even
            // though each value is 100,000 characters long.
            EXPECT_LT(message.size(), 2 * orvex::client::kQuotedChars + 100) << "bounded";
        }
    }
}

// The record bound counts the records walked over all levels, not each level apart, so nested
// counts multiply.
TEST(ReportEngine, VirtualRecordsAreBoundedAcrossNestedLevels) {
    Prepared p;
    // 100,000 records are the most a report walks: one level may have them all.
    EXPECT_EQ(p.run("page\nband MasterData name=MD height=0 dataset=100000\n").pages.size(), 1u);
    // A detail level of 1,000 under a master of 1,000 would walk a million.
    try {
        // 1,000 details under each of 1,000 masters is 1,000,000 records walked, ten times the
        // bound. Bands of height 0 keep the page layout out of the way.
        p.run("page\nband MasterData name=MD height=0 dataset=1000\nband DetailData name=DD height=0 dataset=1000\n");
        ADD_FAILURE() << "a million virtual records were walked";
    } catch (const ReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("一个报表最多 100000 条虚拟记录")) << e.what();
    }
}

// 1,000 records × about 1,000 terms each is about a million terms, which is prepared. 100,000
// records × 1,000 terms is 100,000,000, twice the 50,000,000 the refusal names.
TEST(ReportEngine, WhatOnePreparationComputesIsBoundedAndTheRefusalNamesTheBound) {
    // A sum of a thousand terms on a band of a hundred thousand records: a hundred million terms
    // computed, twice the bound. The same sum on a thousand records is prepared.
    QString sum = QStringLiteral("1");
    for (int i = 1; i < 1000; ++i) sum += QStringLiteral("+1");
    const auto source = [&](int records) {
        // arg(records) fills %1 with the record count, then arg(sum) fills %2 with the expression.
        return QStringLiteral("page\nband MasterData name=MD height=0 dataset=%1\nmemo name=A width=9 height=9 text=\"[%2]\"\n")
            .arg(records)
            .arg(sum);
    };
    Prepared p;
    EXPECT_NO_THROW(p.run(source(1000)));
    try {
        p.run(source(100000));
        ADD_FAILURE() << "a hundred million terms were computed";
    } catch (const ReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("一次准备最多计算 50000000 项"))) << e.what();
    }
}

namespace {

// With ORVEX_SHOTS (under xvfb-run), a refusal in the box the report shows it in.
void pictureRefusal(const std::string& text) {
    // Pictures are taken only when ORVEX_SHOTS names a folder; when it is unset or empty, nothing
    // is shown.
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    // The timer is armed before the box is shown. 200 ms later the box is the active modal widget,
    // so it can be saved to the folder and closed from the event loop.
    QTimer::singleShot(200, [folder] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_TRUE(box->grab().save(QString::fromUtf8(folder) + QStringLiteral("/report-held-refused.png")));
            box->close();
        }
    });
    // Shows the refusal with the report-error caption, an OK button and the error icon.
    QtUiService().messageBox(kReptErrorCaption, text, orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
}

}  // namespace

// 10 memos × 6,500 characters = 65,000 characters, which at two bytes each is about 130 KB per
// record. 100 records, about 13 MB, fit under the 16 MB bound, while 400 records, about 52 MB, do
// not.
TEST(ReportEngine, WhatOnePreparationHoldsIsBoundedAndTheRefusalNamesTheBound) {
    // Ten memos of 6,500 letters each on a band of that many records, under a bound of 16 MB: each
    // record keeps about 130 KB of computed text, so 100 records fit and 400 are refused at the
    // bound, not held whole. A memo's written text is the template's, kept by no record.
    const QString letters(6500, QLatin1Char('a'));
    const auto source = [&](int records, const QString& memo) {
        QString text = QStringLiteral("page\nband MasterData name=MD height=0 dataset=%1\n").arg(records);
        for (int m = 0; m < 10; ++m) text += QStringLiteral("memo name=M%1 width=9 height=9 text=\"%2\"\n").arg(m).arg(memo);
        return text;
    };
    // UPPERCASE makes each memo's text a computed one, so every record keeps its own copy. The
    // plain letters in the third case are the template's own text.
    const QString computed = QStringLiteral("[UPPERCASE('%1')]").arg(letters);
    const QString refusal = QStringLiteral("报表的内容过多：一次准备的页面和文字最多 16 MB，请减少要打印的记录");
    struct Case {
        const char* behaviour;
        QString source;
        bool refused;
    };
    const Case cases[] = {
        {"long computed texts on 100 records", source(100, computed), false},
        {"the same on 400 records", source(400, computed), true},
        {"long written texts on 400 records", source(400, letters), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Prepared p;
        // 16 << 20 = 16,777,216 bytes, the bound this run is held to.
        p.environment.maxPreparedBytes = 16 << 20;
        try {
            const PreparedReport& report = p.run(c.source);
            EXPECT_FALSE(c.refused) << "prepared";
            // The count of M9 texts shows that every record was written: 100 or 400, depending on
            // the source's dataset line.
            EXPECT_EQ(textsOf(report, "M9").size(), c.source.contains("dataset=100\n") ? 100 : 400);
        } catch (const ReportError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            // The message starts with the memo that crossed the bound and ends with the bound
            // itself.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("报表对象 M"))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(refusal)) << e.what();
            // When ORVEX_SHOTS is set, the refusal is also shown in a message box and captured.
            pictureRefusal(e.what());
        }
    }
    // A shown text built apart from the computed one and equal to it is kept once.
    Prepared p;
    const PreparedReport& report = p.run(QStringLiteral("page\nband ReportTitle name=RT height=20\nmemo name=M width=9 height=9 text=\"b[UPPERCASE('a')]\"\n"));
    const PreparedObject& object = *report.pages.front().byName("M").front();
    EXPECT_EQ(object.text, QStringLiteral("bA"));
    // isSharedWith shows that text and computed share one buffer, so the equal value is held only
    // once.
    EXPECT_TRUE(object.text.isSharedWith(object.computed));
}

TEST(ReportEngine, AVariableUsedTwiceAtEachOfThirtyLevelsIsComputedOncePerLevel) {
    Prepared p;
    const PreparedReport& report = p.run(regressionSource("doubling-variables"));
    // The doubling-variables template's Sum must be exactly 2^30 = 1073741824.
    EXPECT_EQ(textsOf(report, "Sum"), QStringList({"1073741824"}));
}

TEST(ReportEngine, AVariableChainTooDeepIsToldFromACycle) {
    // V1 = [V2] + 1, ..., the last one 1: a chain of n levels without a cycle.
    auto chain = [](int levels) {
        QString source;
        for (int i = 1; i < levels; ++i) source += QStringLiteral("variable name=\"V%1\" expr=\"[V%2] + 1\"\n").arg(i).arg(i + 1);
        source += QStringLiteral("variable name=\"V%1\" expr=\"1\"\n").arg(levels);
        return source;
    };
    const QString memo = QStringLiteral("page\nband ReportTitle name=RT height=20\nmemo name=M width=9 height=9 text=\"[V1]\"\n");
    Prepared p;
    // chain(32) gives V1 = 32, the deepest chain the report still computes.
    EXPECT_EQ(textsOf(p.run(chain(32) + memo), "M"), QStringList({"32"}));
    struct Case { QString variables; const char* message; };
    // chain(33) and chain(200) are both refused at V33, the first level past 32. The
    // three-variable loop is reported as a cycle naming V1, not as a chain that is too deep.
    const Case cases[] = {
        {chain(33), "报表对象 M: 变量 V33 的定义引用的变量层次太深（最多 32 层）"},
        {chain(200), "报表对象 M: 变量 V33 的定义引用的变量层次太深（最多 32 层）"},
        {QStringLiteral("variable name=\"V1\" expr=\"[V2]\"\nvariable name=\"V2\" expr=\"[V3]\"\nvariable name=\"V3\" expr=\"[V1]\"\n"),
         "报表对象 M: 变量的定义循环引用: V1"},
    };
    for (const Case& c : cases) {
        try {
            // A fresh Prepared for each case.
            Prepared q;
            q.run(c.variables + memo);
            ADD_FAILURE() << c.message;
        } catch (const ReportError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.message));
        }
    }
}

TEST(ReportEngine, VariablesFollowTheRecordInsideAggregates) {
    // A variable over the band's field is kept per record, never across records.
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*people(3)));
    const PreparedReport& report = p.run(QStringLiteral(R"(
variable name="Twice" expr="[amount] * 2"
page
band MasterData name=MD height=20 dataset=MastSec
memo name=Row width=9 height=9 text="[Twice]"
band MasterFooter name=MF height=20
memo name=Total width=9 height=9 text="[SUM([Twice])]|[Twice]"
)"));
    // Twice is worked out for each record's own amount: 2, 4 and 6.
    EXPECT_EQ(textsOf(report, "Row"), QStringList({"2", "4", "6"}));
    // SUM([Twice]) = 2 + 4 + 6 = 12, summed record by record. [Twice] alone in the footer gives
    // the last record's value, 6.
    EXPECT_EQ(textsOf(report, "Total"), QStringList({"12|6"}));
}

namespace {

// What a page shows, a line per object: the memo, where it stands and its two texts.
std::string pageContents(const PreparedPage& page) {
    // Writes one line per object, with its memo name, left and top position, and its shown and
    // computed texts. This lets two ways of producing a page be compared as plain text.
    QStringList contents;
    for (const PreparedObject& object : page.objects)
        contents << QStringLiteral("%1 %2,%3 %4|%5")
                        .arg(object.view->Name)
                        .arg(object.rect.left())
                        .arg(object.rect.top())
                        .arg(object.text, object.computed);
    return contents.join('\n').toStdString();
}

}  // namespace

// A report laid out writes a page only when it is asked for, and writes it as a preparation of
// the whole report does, in whatever order the pages are asked and however often: each page's
// numbers, lines, the page's and the groups' sums, the detail rows of its master record and a
// data set named only by a memo's text.
TEST(ReportEngine, ALaidOutReportWritesEachPageWhenAskedAsThePreparationDoes) {
    // The sections hold 95 master people, 30 detail people, and Other with 4 people.
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*people(95)));
    p.sections.emplace("DtlSec", viewOf(*people(30)));
    p.sections.emplace("Other", viewOf(*people(4)));
    // setRecNo(3) makes Other's current record its third, so the page header reads 人员3 from it.
    p.sections.at("Other").setRecNo(3);
    const QString source = QStringLiteral(R"(
page width=2100 height=2970 margins=100,100,100,100
band PageHeader name=PH height=40
memo name=Title width=700 height=30 text="第[PAGE#]页 [Other.\"name\"] [DtlSec.\"name\"]"
band GroupHeader name=GH height=20 condition="[dept]"
memo name=Dept width=100 height=20 text="[dept] [LINE#] [LINETHROUGH#]"
band MasterData name=MD height=20 dataset=MastSec
memo name=Name width=100 height=20 text="[name] [LINE#] [CURRENT#]"
band DetailData name=DD height=20 dataset=DtlSec filter="[DtlSec.\"dept\"] = [MastSec.\"dept\"]"
memo name=Person width=100 height=20 text="[name] [MastSec.\"name\"]"
band DetailFooter name=DF height=20
memo name=Count width=100 height=20 text="[COUNT()] [SUM([amount])]"
band GroupFooter name=GF height=20
memo name=GroupSum width=200 height=20 text="[dept] [SUM([amount])]"
band ReportSummary name=RS height=20
memo name=Total width=200 height=20 text="[SUM([amount])] [COUNT()]"
band PageFooter name=PF height=30
memo name=PageNo width=300 height=20 text="[SUM([amount])] 第[PAGE#]页/共[TOTALPAGES]页"
)");
    const PreparedReport& prepared = p.run(source);
    // There must be at least four pages, so that page 2 exists apart from page 0 and the last page
    // when pages are forgotten and written again.
    ASSERT_GE(prepared.pages.size(), 4u);

    // layOut parses the same template with document(source) and uses p's environment. It returns
    // pages that are not yet written.
    PreparedReport laidOut = ReportEngine().layOut(document(source), p.environment);
    ASSERT_EQ(laidOut.pages.size(), prepared.pages.size());
    for (const PreparedPage& page : laidOut.pages) EXPECT_FALSE(page.written);
    const std::size_t layout = laidOut.heldBytes;
    // The layout alone holds less than half the bytes of the full preparation.
    EXPECT_LT(layout, prepared.heldBytes / 2);

    // index-- > 0 walks from the last page down to page 0, so pages are asked for in reverse
    // order. page(index) writes each page when it is asked for.
    for (std::size_t index = laidOut.pages.size(); index-- > 0;) {
        SCOPED_TRACE(index);
        EXPECT_EQ(pageContents(laidOut.page(index)), pageContents(prepared.pages[index]));
        EXPECT_EQ(laidOut.pages[index].heldBytes, prepared.pages[index].heldBytes);
    }
    EXPECT_EQ(laidOut.heldBytes, prepared.heldBytes);
    // forgetPage drops every page after the first. Page 2 then holds no objects until it is asked
    // for again.
    for (std::size_t index = 1; index < laidOut.pages.size(); ++index) laidOut.forgetPage(index);
    EXPECT_FALSE(laidOut.pages[2].written);
    EXPECT_TRUE(laidOut.pages[2].objects.empty());
    EXPECT_EQ(pageContents(laidOut.page(2)), pageContents(prepared.pages[2]));
    // After page(2) has written page 2 again, the held bytes are the layout plus the two pages
    // that are written.
    EXPECT_EQ(laidOut.heldBytes, layout + laidOut.pages[0].heldBytes + laidOut.pages[2].heldBytes);
    // The page's sums add up to the report's; a data set named first by a memo stands on its record.
    EXPECT_EQ(textsOf(prepared, "Total"), QStringList({"4560 95"}));
    double pageSums = 0;
    // The first word of each page footer is that page's SUM. Added over all pages, these must come
    // to 1 + … + 95 = 4560.
    for (const QString& text : textsOf(prepared, "PageNo")) pageSums += text.section(' ', 0, 0).toDouble();
    EXPECT_EQ(pageSums, 4560);
    // The first page's header shows Other's third record, 人员3, and DtlSec's first record, 人员1.
    EXPECT_EQ(textsOf(prepared, "Title").first().toStdString(), "第1页 人员3 人员1");
    // The last footer reads its own sum, then 第N页/共N页, with N the page count. The sum is taken
    // from that same text.
    EXPECT_EQ(textsOf(prepared, "PageNo").last(), QStringLiteral("%1 第%2页/共%2页").arg(textsOf(prepared, "PageNo").last().section(' ', 0, 0)).arg(prepared.pages.size()));
}

// A total of a text field is refused naming the field, as FORMATFLOAT refuses a text that is no
// number, wherever the memo stands: in a footer over the rows, in the data band or the title over
// none. A text field of numbers (a record set read from a text file) is still summed, and a number
// field over no rows still totals 0.
TEST(ReportEngine, ATotalOfATextFieldIsRefusedNamingTheField) {
    struct Case { const char* band; const char* memo; const char* refused; };
    const Case cases[] = {
        {"MasterFooter", "[SUM([name])]", "字段 \"name\" 的值 \"人员1\" 不是数字，不能用于 SUM"},
        {"MasterFooter", "[AVG([name])]", "字段 \"name\" 的值 \"人员1\" 不是数字，不能用于 AVG"},
        {"MasterFooter", "[MIN([name])]", "不能用于 MIN"},
        {"MasterFooter", "[MAX([name])]", "不能用于 MAX"},
        {"MasterFooter", "[SUM([MastSec.\"name\"])]", "字段 \"name\" 的值 \"人员1\" 不是数字，不能用于 SUM"},
        {"MasterFooter", "[FORMATFLOAT('#,##0.00', SUM([name]))]", "不能用于 SUM"},
        {"MasterData", "[SUM([name])]", "字段 \"name\" 的值 \"人员1\" 不是数字，不能用于 SUM"},
        {"ReportTitle", "[SUM([MastSec.\"name\"])]", "字段 \"name\" 的值 \"人员1\" 不是数字，不能用于 SUM"},
    };
    // In the MasterData case, Memo7 goes into the data band beside D. For the other cases, a band
    // of that kind named B is added after the data band.
    const auto source = [](const char* band, const QString& memo) {
        QString text = memo;
        text.replace("\"", "\\\"");
        const QString total = QStringLiteral("memo name=Memo7 width=10 height=20 text=\"%1\"\n").arg(text);
        QString result = QStringLiteral("page\nband MasterData name=MD height=20 dataset=MastSec\n"
                                        "memo name=D width=10 height=20 text=\"[name]\"\n");
        if (QLatin1String(band) == QLatin1String("MasterData")) return result + total;
        return result + QStringLiteral("band %1 name=B height=20\n").arg(QLatin1String(band)) + total;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        SCOPED_TRACE(c.memo);
        Prepared p;
        // people(3): the first name, 人员1, is the value the refusal quotes.
        p.sections.emplace("MastSec", viewOf(*people(3)));
        try {
            const PreparedReport& report = p.run(source(c.band, QString::fromUtf8(c.memo)));
            ADD_FAILURE() << "computed as " << textsOf(report, "Memo7").join('|').toStdString();
        } catch (const ReportError& e) {
            EXPECT_EQ(e.memoName, "Memo7");
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.refused))) << e.what();
        }
    }
    // A text column holding "12", " 30.5 " and "". The footer's sum is 12 + 30.5 = 42.5, so the
    // padding spaces are read past and the empty text adds nothing.
    Prepared p;
    p.sections.emplace("MastSec", viewOf(*recordset({{"name", orvex::AdoType::adVarChar, 20}, {"amount", orvex::AdoType::adDouble, 0}},
                                                    {{orvex::Variant("12"), orvex::Variant(1.0)},
                                                     {orvex::Variant(" 30.5 "), orvex::Variant(2.0)},
                                                     {orvex::Variant(""), orvex::Variant(3.0)}})));
    EXPECT_EQ(textsOf(p.run(source("MasterFooter", "[SUM([name])]")), "Memo7"), QStringList{"42.5"});
    // The report title stands over no rows, so the SUM of the number column gives 0 instead of a
    // refusal.
    EXPECT_EQ(textsOf(p.run(source("ReportTitle", "[SUM([MastSec.\"amount\"])]")), "Memo7"), QStringList{"0"});
}
