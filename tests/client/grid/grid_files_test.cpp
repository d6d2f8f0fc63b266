// Writing grids to workbooks, text files and web pages, and reading workbooks and text files back:
// round trips, workbooks of another program, the counting rules, the status texts, the error boxes
// and the missing-fields question.
#include <QAction>
#include <QDate>
#include <QMenu>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "client/grid/grid_import.h"
#include "client/grid/ovdbgridimpexp.h"
#include "client/grid/xlsx_reader.h"
#include "grid_files_fixture.h"
#include "platform/codepage.h"

using namespace grid_files_test;
using orvex::Variant;

namespace {

// Compares two recordsets cell by cell with the Variant's own ==. The two ASSERTs end only this
// helper on a count mismatch, so the loops never index a row or field that the actual set lacks,
// and the calling test goes on. A failing cell prints its row, its field name and both values,
// with a null value printed as the word "Null".
void expectSameRows(const orvex::Recordset& expected, const orvex::Recordset& actual) {
    ASSERT_EQ(expected.recordCount(), actual.recordCount());
    ASSERT_EQ(expected.fields().size(), actual.fields().size());
    for (std::size_t r = 0; r < expected.recordCount(); ++r)
        for (std::size_t c = 0; c < expected.fields().size(); ++c)
            EXPECT_TRUE(expected.cell(r, c) == actual.cell(r, c))
                << "row " << r << " field " << expected.fields()[c].name << ": expected "
                << (expected.cell(r, c).isNull() ? "Null" : expected.cell(r, c).toText()) << ", got "
                << (actual.cell(r, c).isNull() ? "Null" : actual.cell(r, c).toText());
}

// Drives one ImportGridFile call and keeps what its two callbacks report: every status text in the
// order shown, and every row report as a (total, current) pair. Tests use these to check how far
// an import got and how many rows it announced.
struct Import {
    std::vector<QString> statuses;
    std::vector<std::pair<int, int>> rowReports;
    int stopAfter = 0;  // the row report of this row answers that the operator cancelled
    // As the other tests use it, kind 1 reads a workbook and kind 2 a text file; the last argument
    // is passed as true in every call here.
    void run(std::uint8_t kind, TDBGridEh& grid, const QString& fileName) {
        ImportGridFile(
            kind, &grid, fileName, [this](QObject*, const QString& text) { statuses.push_back(text); },
            [this](QObject*, int total, int current) {
                rowReports.emplace_back(total, current);
                // Answering false stops the import after the row just reported. With stopAfter 2,
                // the reports (3,1) and (3,2) answer true and then false, so two rows are read.
                // The reports in these tests count from 1, so the default of 0 never stops an
                // import.
                return current != stopAfter;
            },
            true);
    }
};

// The seven status texts, in the order an import that gets all the way through shows them; a test
// that stops early compares its statuses with a prefix of this list.
const std::vector<QString> kAllStatuses = {import_text::opening,         import_text::openingSheet,
                                           import_text::connectingBook,  import_text::connectingSheet,
                                           import_text::checking,        import_text::comparing,
                                           import_text::importing};

// Returns a prefix of kAllStatuses. firstStatuses(2) is the opening and sheet-opening texts, which
// is what a workbook refused while being read shows; n must not exceed the seven entries.
std::vector<QString> firstStatuses(std::size_t n) { return {kAllStatuses.begin(), kAllStatuses.begin() + n}; }

// A failed open is recorded as a non-fatal failure instead of ending the test. readAll on the
// unopened file then gives empty bytes, and the caller's own startsWith or equality check reports
// the failure again.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

}  // namespace

// ---- Round trips ----

TEST_F(Files, ExportedFilesReadBackIntoAnEqualGrid) {
    // The expected rows are taken from the source grid before the export, so each read-back is
    // compared with what the grid itself holds, not with the raw values the fixture built.
    const auto source = peopleGrid();
    const orvex::Recordset expected = rowsOf(*source);
    struct Case { TExportFileType type; const char* name; std::uint8_t kind; };
    // Kind 1 imports the workbook, and kind 2 imports both the tab-separated and the
    // comma-separated text.
    for (const Case& c : {Case{csXls, "people.xlsx", 1}, Case{csText, "people.txt", 2}, Case{csCsv, "people.csv", 2}}) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case, so each export type is set on a dialog that has not
        // exported yet.
        TOvExportDialog dialog;
        dialog.setDBGridEh(source.get());
        dialog.ExportType = c.type;
        dialog.Export(file(c.name));
        // Each import goes into an empty grid, so no row left over from an earlier case can make
        // the counts match.
        auto target = emptyGrid();
        Import import;
        import.run(c.kind, *target, file(c.name));
        expectSameRows(expected, rowsOf(*target));
        // Only the text exports are checked for the UTF-8 mark; the workbook is a zip and starts
        // with other bytes.
        if (c.kind == 2) {
            EXPECT_TRUE(readAll(file(c.name)).startsWith("\xEF\xBB\xBF")) << "byte-order mark";
        }
    }
    // This check comes after all three cases, so a message box from any of the exports or imports
    // fails the test.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, ExportedWorkbookReadsRightInOpenpyxl) {
    const auto source = peopleGrid();
    TOvExportDialog dialog;
    dialog.setDBGridEh(source.get());
    dialog.ExportType = csXls;
    dialog.Export(file("people.xlsx"));
    // The script prints each cell as a [type name, value] pair, with dates as ["date", day], and
    // adds the number formats of C2 and D2, all as one JSON object that is parsed below.
    const QString json = python(QStringLiteral(R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def val(c):
    v = c.value
    if isinstance(v, datetime.datetime): return ["date", v.strftime("%Y-%m-%d")]
    return [type(v).__name__, v]
print(json.dumps({"rows": [[val(c) for c in row] for row in ws.iter_rows()],
                  "money": ws["C2"].number_format, "date": ws["D2"].number_format}, ensure_ascii=False))
)"), {file("people.xlsx")});
    const QJsonObject result = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray rows = result["rows"].toArray();
    // One heading row plus the four data rows of the people grid.
    ASSERT_EQ(rows.size(), 5);
    const QJsonArray header = rows[0].toArray();
    // The second column's two-level title is written as one cell, with the parent and the child
    // joined by "|".
    EXPECT_EQ(header[1].toArray()[1].toString(), QStringLiteral("基本|姓名"));
    const QJsonArray first = rows[1].toArray();
    EXPECT_EQ(first[0].toArray()[1].toInt(), 1);
    EXPECT_EQ(first[1].toArray()[1].toString(), QStringLiteral("张三"));
    // Each cell arrives as a pair: index 0 holds the Python type name and index 1 the value.
    EXPECT_EQ(first[2].toArray()[1].toDouble(), 12.5);
    EXPECT_EQ(first[3].toArray()[0].toString(), QStringLiteral("date"));
    EXPECT_EQ(first[3].toArray()[1].toString(), QStringLiteral("2024-01-31"));
    // Row 2, column C: an empty grid value must reach the sheet as no value at all, which openpyxl
    // reads as None.
    EXPECT_EQ(rows[2].toArray()[2].toArray()[0].toString(), QStringLiteral("NoneType")) << "an empty cell stays empty";
    // The money column carries a thousands-separated two-decimal format and the date column a
    // year-month-day format, so the sheet shows them that way and not as bare numbers.
    EXPECT_EQ(result["money"].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(result["date"].toString(), QStringLiteral("yyyy-mm-dd"));
}

// Every column kind goes out to a workbook that shows each value with every digit (openpyxl reads
// each cell's value and number format) and comes back through the import as the very value: an
// integer past fifteen digits as its text, an integer of fifteen digits as a number shown whole,
// an amount past a double's digits as its text, a date before 1900-03-01 by the sheet's own
// serial (its 1900-02-29 that never was), a date no serial shows as its text.
TEST_F(Files, EveryColumnKindRoundTripsThroughTheWorkbookExactly) {
    // Builds a grid with one column of each data type: integer, floating point, currency, date and
    // string, the string limited to 50 characters.
    auto grid = std::make_unique<TOVDBGrids>();
    const auto layout = grid_test::layout({"<name>id</name><label>号码</label><datatype>整形</datatype><field>r.id</field>",
                                           "<name>rate</name><label>比率</label><datatype>浮点</datatype><field>r.rate</field>",
                                           "<name>amount</name><label>金额</label><datatype>货币</datatype><field>r.amount</field>",
                                           "<name>day</name><label>日期</label><datatype>日期</datatype><field>r.day</field>",
                                           "<name>note</name><label>备注</label><datatype>字符串</datatype><field>r.note</field>"});
    const std::vector<orvex::FieldDef> defs = {{"id", orvex::AdoType::adBigInt}, {"rate", orvex::AdoType::adDouble},
                                               {"amount", orvex::AdoType::adCurrency}, {"day", orvex::AdoType::adDBDate},
                                               {"note", orvex::AdoType::adVarWChar, 50}};
    grid->LoadLayout(layout);
    grid->UseOwnDataSet(defs);
    auto set = std::make_shared<orvex::Recordset>(defs);
    using orvex::Currency;
    using orvex::DateTime;
    // Each row pairs the values written with a note that is also the text its day must read back
    // as. DateTime{2} is written and read as 1900-01-01, 60 as 1900-02-28, 61 as 1900-03-01, 1 as
    // 1899-12-31 (written as text, with no date format) and 2958465 as 9999-12-31. Currency counts
    // ten-thousandths: Currency{12345600} shows as 1234.56 and Currency{100} as 0.01.
    const struct {
        Variant id, rate, amount, day;
        const char* note;
        const char* shown[4];  // openpyxl: the cell's value as text, then its number format, for id, amount and day
    } rows[] = {
        {Variant(std::int64_t{110101199001011000}), Variant(0.1), Variant(Currency{1000000000000000100}), Variant(DateTime{2}),
         "1900-01-01", {"str:110101199001011000", "str:100000000000000.01", "datetime:1900-01-01", "yyyy-mm-dd"}},
        {Variant(std::int64_t{123456789012345}), Variant(-2.5), Variant(Currency{100}), Variant(DateTime{60}), "1900-02-28",
         {"int:123456789012345|0", "float:0.01|#,##0.00", "datetime:1900-02-28", "yyyy-mm-dd"}},
        {Variant(std::int64_t{-9223372036854775807 - 1}), Variant(1e-7), Variant(Currency{-9223372036854775807 + 7}),
         Variant(DateTime{61}), "1900-03-01",
         {"str:-9223372036854775808", "str:-922337203685477.58", "datetime:1900-03-01", "yyyy-mm-dd"}},
        {Variant(std::int64_t{7}), Variant(3.0), Variant(Currency{12345600}), Variant(DateTime{1}), "1899-12-31",
         {"int:7|0", "float:1234.56|#,##0.00", "str:1899-12-31", ""}},
        {Variant(std::int64_t{0}), Variant(0.0), Variant(Currency{0}), Variant(DateTime{2958465}), "9999-12-31",
         {"int:0|0", "int:0|#,##0.00", "datetime:9999-12-31", "yyyy-mm-dd"}},
    };
    // Every row is appended to the set; the whole set is then handed to the grid in one
    // AppendRecords call.
    for (const auto& r : rows) set->appendRow({r.id, r.rate, r.amount, r.day, Variant(r.note)});
    set->first();
    grid->AppendRecords(Variant(set));
    // expected is read from the grid after its own conversion, so the read-back is compared with
    // what the grid held when it was exported.
    const orvex::Recordset expected = rowsOf(*grid);
    TOvExportDialog dialog;
    dialog.setDBGridEh(grid.get());
    dialog.ExportType = csXls;
    dialog.Export(file("kinds.xlsx"));
    // For each data row, the script prints the id, amount and day cells and the day's date format,
    // separated by tabs. Numbers carry "|format", so the 18-digit id written as text shows as
    // "str:..." and the 15-digit one as "int:...|0".
    const QString read = python(QStringLiteral(R"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def shown(c):
    v = c.value
    if isinstance(v, datetime.datetime): return 'datetime:' + v.strftime('%Y-%m-%d')
    text = '%s:%s' % (type(v).__name__, v)
    return text + ('|' + c.number_format if isinstance(v, (int, float)) else '')
for row in ws.iter_rows(min_row=2):
    print('\t'.join([shown(row[0]), shown(row[2]), shown(row[3]), row[3].number_format if row[3].is_date else '']))
)"), {file("kinds.xlsx")});
    // One output line per data row. There must be five lines, or the raw output is printed.
    const QStringList lines = read.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(rows))) << read.toStdString();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].note);
        const QStringList cells = lines[static_cast<qsizetype>(i)].split(QLatin1Char('\t'));
        // value() gives an empty string past a short line's last field, so a missing field fails
        // the comparison instead of reading out of range.
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cells.value(static_cast<qsizetype>(c)).toStdString(), rows[i].shown[c]);
    }
    auto target = std::make_unique<TOVDBGrids>();
    target->LoadLayout(layout);
    target->UseOwnDataSet(defs);
    // The import goes into a second grid with the same layout and fields, so every value it holds
    // comes from the file.
    Import().run(1, *target, file("kinds.xlsx"));
    // The front() in the message is evaluated only when the check fails, that is, only when at
    // least one box was shown.
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    const orvex::Recordset back = rowsOf(*target);
    ASSERT_EQ(back.recordCount(), expected.recordCount());
    for (std::size_t r = 0; r < back.recordCount(); ++r) {
        SCOPED_TRACE(rows[r].note);
        // The id and the amount are compared as texts, so digits that a double cannot hold are
        // checked too; the rate is compared as a double.
        EXPECT_EQ(back.cell(r, 0).toText(), expected.cell(r, 0).toText());
        EXPECT_EQ(back.cell(r, 1).toDouble(), expected.cell(r, 1).toDouble());
        EXPECT_EQ(back.cell(r, 2).toText(), expected.cell(r, 2).toText());
        EXPECT_EQ(back.cell(r, 3).toText(), rows[r].note) << "the date, stored in the system's form";
        EXPECT_EQ(back.cell(r, 4).toText(), rows[r].note);
    }
}

TEST_F(Files, WebPageIsAUtf8TableWithTheTwoLevelHeading) {
    const auto source = peopleGrid();
    TOvExportDialog dialog;
    dialog.setDBGridEh(source.get());
    dialog.ExportType = csHtml;
    dialog.Export(file("people.htm"));
    // The parser collects each table row as a list of cells, each cell being [tag, attributes,
    // text] with its text pieces joined. Opening the page as UTF-8 is what checks its encoding.
    const QString json = python(QStringLiteral(R"(
import json, sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag in ("td", "th"): self.cell = [tag, dict(attrs), ""]
    def handle_endtag(self, tag):
        if tag in ("td", "th"): self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell[2] += data
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read())
print(json.dumps(p.rows, ensure_ascii=False))
)"), {file("people.htm")});
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    ASSERT_EQ(rows.size(), 6) << "two title rows and four data rows";
    const QJsonArray top = rows[0].toArray();
    // The top heading row has five cells: the single-level titles, which span both heading rows,
    // and the group title above its subtitles.
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[0].toArray()[2].toString(), QStringLiteral("代码"));
    // A rowspan of 2 lets a single-level title fill both heading rows, so the second heading row
    // holds only the group's subtitles.
    EXPECT_EQ(top[0].toArray()[1].toObject()["rowspan"].toString(), QStringLiteral("2"));
    EXPECT_EQ(top[1].toArray()[2].toString(), QStringLiteral("基本"));
    // Because 代码 spans down from the row above, the second heading row begins with the subtitle.
    EXPECT_EQ(rows[1].toArray()[0].toArray()[2].toString(), QStringLiteral("姓名"));
    EXPECT_EQ(rows[2].toArray()[1].toArray()[2].toString(), QStringLiteral("张三"));
    // The parser returns this literal text only if the page wrote the angle brackets and the
    // ampersand as entities; written raw, they would be read as a tag and the text would be lost.
    EXPECT_EQ(rows[5].toArray()[4].toArray()[2].toString(), QStringLiteral("<b>&</b>")) << "texts are escaped";
}

// ---- Workbooks of another program ----

TEST_F(Files, WorkbookOfOpenpyxlIsReadFromItsFirstSheet) {
    auto grid = emptyGrid();
    Import import;
    import.run(1, *grid, workbook("people.xlsx"));
    // A readable workbook goes through all seven statuses.
    EXPECT_EQ(import.statuses, kAllStatuses);
    // Each of the three data rows is reported once, with the total of three.
    EXPECT_EQ(import.rowReports, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {3, 3}}));
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), 3u) << "the second sheet is not read";
    EXPECT_EQ(rows.cell(0, 1).toText(), "张三");
    EXPECT_EQ(rows.cell(0, 2).toDouble(), 12.5);
    // The date cell holds a serial that its number format marks as a date, read here as day 45322.
    EXPECT_EQ(rows.cell(0, 3).toDateTime().days, 45322) << "2024-01-31 by its number format";
    // Compared as a whole number of days, so a time of day in the cell does not change the result.
    EXPECT_EQ(static_cast<int>(rows.cell(1, 3).toDateTime().days), 45261) << "a date-time cell";
    // An empty cell imports as Null, not as zero or as an empty text.
    EXPECT_TRUE(rows.cell(1, 2).isNull()) << "an empty cell";
    EXPECT_TRUE(rows.cell(1, 4).isNull());
    EXPECT_EQ(rows.cell(2, 1).toText(), "Ünïcode ☃");
    EXPECT_EQ(rows.cell(2, 2).toDouble(), 1234567.25);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, SpecialCellsOfOtherWriters) {
    struct Case { const char* file; int code; const char* name; double day; };
    // Each case checks only what it names: the name when one is given, and the day when it is not
    // zero. inline.xlsx checks code 5 and its name; the other two check code 1 and their day.
    for (const Case& c : {Case{"inline.xlsx", 5, "王五", 0}, Case{"epoch1904.xlsx", 1, nullptr, 45351},
                          Case{"iso_dates.xlsx", 1, nullptr, 45322}}) {  // the date field keeps the day
        SCOPED_TRACE(c.file);
        auto grid = emptyGrid();
        // The Import object here is a temporary, used only for the grid it fills.
        Import().run(1, *grid, workbook(c.file));
        const orvex::Recordset rows = rowsOf(*grid);
        ASSERT_EQ(rows.recordCount(), 1u);
        EXPECT_EQ(rows.cell(0, 0).toInt32(), c.code);
        if (c.name) {
            EXPECT_EQ(rows.cell(0, 1).toText(), c.name) << "rich text runs joined, phonetic runs left out";
        }
        if (c.day) {
            EXPECT_EQ(rows.cell(0, 3).toDateTime().days, c.day) << "the 1904 date system, ISO 8601 texts";
        }
    }
}

TEST_F(Files, FormulasWithoutValuesReadAsEmptyCells) {
    auto grid = emptyGrid();
    Import().run(1, *grid, workbook("formulas.xlsx"));
    // The fixture lacks the 日期 column, so the missing-fields question is the only box. The two
    // records show that the import went on after the question.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n日期, 是否继续?"}));
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), 2u);
    // A formula without a stored result imports as Null, not as zero.
    EXPECT_TRUE(rows.cell(0, 2).isNull()) << "an uncalculated formula has no value";
    EXPECT_TRUE(rows.cell(0, 4).isNull());
    EXPECT_EQ(rows.cell(1, 2).toDouble(), 2.5);
}

TEST_F(Files, LegacyXlsIsReadFromItsRecords) {
    auto grid = emptyGrid();
    Import import;
    import.run(1, *grid, QStringLiteral(ORVEX_GRID_FIXTURES "/legacy.xls"));
    // The legacy format goes through the same seven statuses as a zipped workbook.
    EXPECT_EQ(import.statuses, kAllStatuses);
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), 3u);
    EXPECT_EQ(rows.cell(0, 1).toText(), "张三");
    EXPECT_EQ(rows.cell(0, 2).toDouble(), 12.5);
    EXPECT_EQ(rows.cell(0, 3).toDateTime().days, 45322);
    EXPECT_TRUE(rows.cell(1, 2).isNull());
    EXPECT_EQ(rows.cell(2, 3).toDateTime().days, 36525);
    // This fixture lacks only 备注, so the question names that one field.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n备注, 是否继续?"}));
}

namespace {

// Writes an .xls with xlwt: the people's header, then three rows whose 金额 cell is the formula
// A<row>*2 with 20, 40 and 60 kept as its value (xlwt keeps none, so the result is written into
// the file's FORMULA records afterwards) or a kept result of no kind a file keeps, or whose 日期
// cell is a ten-digit serial in a date format (a hundred rows of them), or with a damaged record;
// argv: path, kind.
const char* const kXlsVariants = R"(import struct, sys, datetime, xlwt
path, kind = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('人员')
for c, t in enumerate(['代码', '基本|姓名', '金额', '日期']): sheet.write(0, c, t)
date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
for r in range(1, 101 if kind == 'huge_dates' else 4):
    sheet.write(r, 0, r * 10)
    sheet.write(r, 1, '姓名%d' % r)
    sheet.write(r, 2, xlwt.Formula('A%d*2' % (r + 1)) if kind.startswith('formula') else r)
    sheet.write(r, 3, 1000000000 + r if kind == 'huge_dates' else datetime.date(2024, 1, r), date)
book.save(path)
# A chart drawn on the sheet: its substream, inside the sheet's after the cells, keeps a number of
# its own data (999) where a cell's record would put it in C2.
if kind == 'chart':
    from xlwt import CompoundDoc
    stream = bytearray(book.get_biff_data())
    assert stream[-4:] == b'\x0a\x00\x00\x00'
    stream[-4:-4] = (struct.pack('<HH8H', 0x0809, 16, 0x0600, 0x0020, 0, 0, 0, 0, 0, 0)
                     + struct.pack('<HHHHHd', 0x0203, 14, 1, 2, 15, 999.0) + struct.pack('<HH', 0x000A, 0))
    CompoundDoc.XlsDoc().save(path, bytes(stream))
data = bytearray(open(path, 'rb').read())
# The workbook stream, which xlwt writes in one piece, record by record from its BOF.
def records():
    at = data.find(b'\x09\x08\x10\x00\x00\x06', 512)
    while at + 4 <= len(data):
        kind, length = struct.unpack_from('<HH', data, at)
        yield kind, at + 4
        at += 4 + length
        if at >= len(data) or data[at:at + 4] == bytes(4): break
found = 0
for kind_, at in records():
    # Each FORMULA record's kept result: "empty text" (03 .. FF FF) becomes the number.
    if kind == 'formula' and kind_ == 0x0006:
        found += 1
        data[at + 6:at + 14] = struct.pack('<d', 20.0 * found)
    # The first shared string claims more characters than its record holds.
    if kind == 'bad_sst' and kind_ == 0x00FC and not found:
        found = 1
        data[at + 8:at + 10] = struct.pack('<H', 0x7000)
    # The second formula keeps a result of a kind no file keeps (7), the third a text result
    # without the STRING record that holds the text.
    if kind == 'formula_unknown' and kind_ == 0x0006:
        found += 1
        data[at + 6] = {2: 7, 3: 0}.get(found, data[at + 6])
    # The sheet's DIMENSIONS claim no rows: the cell records say otherwise.
    if kind == 'bad_dimensions' and kind_ == 0x0200:
        found += 1
        data[at:at + 14] = bytes(14)
    # The first RK cell (A2) ends after its format: its last four bytes become a record of its own.
    if kind == 'short_cell' and kind_ == 0x027E and not found:
        found = 1
        struct.pack_into('<H', data, at - 2, 6)
        struct.pack_into('<HH', data, at + 6, 0x1234, 0)
    # The sheet's entry in the workbook's list of sheets is damaged: no sheet is listed.
    if kind == 'no_sheet' and kind_ == 0x0085:
        found = 1
        struct.pack_into('<H', data, at - 4, 0x1285)
    # The workbook's globals lose their end: the first sheet's records follow without it.
    if kind == 'no_end' and kind_ == 0x000A and not found:
        found = 1
        struct.pack_into('<H', data, at - 4, 0x1234)
assert kind in ('huge_dates', 'chart') or found == (3 if kind.startswith('formula') else 1), (kind, found)
open(path, 'wb').write(data)
)";

}  // namespace

// An .xls is read from its own records, never by a library that reads past its buffers: the two
// workbooks that made the .xls library read outside its buffers or leak are read or refused with
// the reason; a formula imports as the value the file keeps for it; a damaged shared-string table
// is refused saying so, a damaged DIMENSIONS record does not hide the cells nor does a chart's
// substream inside the sheet add to them, and a cell record cut
// short, a formula's result of no known kind (naming its cell), a workbook listing no sheet and
// globals without their end are refused with the reason, never imported as fewer cells or nothing;
// a date cell of a ten-digit serial refuses its row naming the cell at once.
TEST_F(Files, AnXlsIsReadFromItsRecordsOrRefusedWithItsReason) {
    // Every box for a refused workbook starts with this prefix and a line feed, and the reason
    // follows on the next line.
    const QString bookRefused = import_text::bookRefused + QLatin1Char('\n');
    // Both prepared fixtures must end in exactly one box that begins with the refusal prefix; the
    // reason after the prefix is not compared.
    for (const char* name : {"over-read.xls", "leak.xls"}) {
        SCOPED_TRACE(name);
        ui->clear();
        auto grid = emptyGrid();
        Import().run(1, *grid, QStringLiteral(ORVEX_GRID_FIXTURES "/") + QString::fromLatin1(name));
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        // rfind starting at position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(shown[0].rfind(bookRefused.toStdString(), 0), 0u) << shown[0];
    }
    // For each generated variant, amounts lists the 金额 each imported row must hold (empty when no
    // row may be imported), and boxes lists the exact texts shown, in order. In "formula" the
    // script stores 20, 40 and 60 as the three formulas' results, which are A*2 over the codes 10,
    // 20 and 30, so the import takes the stored results.
    const struct {
        const char* kind;
        std::vector<double> amounts;  // the 金额 imported, row by row
        std::vector<std::string> boxes;
    } cases[] = {
        {"formula", {20, 40, 60}, {"文件中缺少下列字段:\n备注, 是否继续?"}},
        {"bad_sst", {}, {(bookRefused + QStringLiteral("工作簿的共享字符串表已损坏")).toStdString()}},
        {"bad_dimensions", {1, 2, 3}, {"文件中缺少下列字段:\n备注, 是否继续?"}},
        {"chart", {1, 2, 3}, {"文件中缺少下列字段:\n备注, 是否继续?"}},
        {"huge_dates", {}, {"文件中缺少下列字段:\n备注, 是否继续?",
                            "第2行“日期”列的值“1000000001”不能存入该列, 从这一行起没有导入.\n"
                            "工作表不把这个数显示为日期(日期到9999-12-31止)\n"
                            "没有导入任何记录, 其后第3至101行的99条记录也没有导入."}},
        {"formula_unknown", {}, {(bookRefused + QStringLiteral("工作表单元格C3的公式保存的结果无法识别(文件已损坏)")).toStdString()}},
        {"short_cell", {}, {(bookRefused + QStringLiteral("工作表的单元格记录不完整(文件已损坏)")).toStdString()}},
        {"no_sheet", {}, {(bookRefused + QStringLiteral("工作簿中没有工作表")).toStdString()}},
        {"no_end", {}, {(bookRefused + QStringLiteral("工作簿的记录没有结尾(文件被截断或已损坏)")).toStdString()}},
    };
    // Each variant is generated afresh by kXlsVariants into its own file, named after its kind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ui->clear();
        const QString path = file(QStringLiteral("%1.xls").arg(QString::fromLatin1(c.kind)));
        // The script asserts that it changed the expected number of records before it saves the
        // file.
        python(QString::fromUtf8(kXlsVariants), {path, QString::fromLatin1(c.kind)});
        auto grid = emptyGrid();
        Import().run(1, *grid, path);
        EXPECT_EQ(boxes(), c.boxes);
        const orvex::Recordset rows = rowsOf(*grid);
        // huge_dates refuses its first data row at once. Its 100 rows sit on sheet rows 2 to 101,
        // so the box tells of the 99 rows on rows 3 to 101, and no record stays. bad_dimensions
        // and chart give the plain amounts 1, 2 and 3, so the chart's 999 never reaches C2.
        ASSERT_EQ(rows.recordCount(), c.amounts.size());
        for (std::size_t r = 0; r < c.amounts.size(); ++r) {
            // Data rows count from 1: row r holds code r*10 and name 姓名r, the values the script
            // wrote.
            EXPECT_EQ(rows.cell(r, 0).toInt32(), 10 * static_cast<int>(r + 1));
            EXPECT_EQ(rows.cell(r, 2).toDouble(), c.amounts[r]);
            EXPECT_EQ(rows.cell(r, 1).toText(), "姓名" + std::to_string(r + 1));
        }
    }
}

// A 1904 workbook's serial before its first day is refused naming that first day, not 1900's.
TEST_F(Files, ASerialBeforeA1904WorkbooksFirstDayNamesThatDay) {
    // A workbook in the 1904 date system with one date-formatted cell holding -1, one day before
    // that system's first day.
    python(QStringLiteral("import sys, openpyxl\n"
                          "wb = openpyxl.Workbook()\n"
                          "wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904\n"
                          "ws = wb.active\n"
                          "ws.append(['代码', '日期'])\n"
                          "ws.append([1, -1])\n"
                          "ws['B2'].number_format = 'yyyy-mm-dd'\n"
                          "wb.save(sys.argv[1])"),
           {file("before1904.xlsx")});
    auto grid = emptyGrid();
    Import().run(1, *grid, file("before1904.xlsx"));
    // The sheet has only 代码 and 日期, so the other three fields are asked about first. The refusal
    // then names 1904-01-01 and says that no rows follow.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n基本|姓名, 金额, 备注, 是否继续?",
                                                 "第2行“日期”列的值“-1”不能存入该列, 从这一行起没有导入.\n"
                                                 "工作表不把这个数显示为日期(这个工作簿的日期从1904-01-01起)\n"
                                                 "没有导入任何记录, 其后没有别的记录."}));
}

// ---- Counting, captions, the question ----

TEST_F(Files, CountingStopsAtTheFirstEmptyHeadingAndTheFirstEmptyRow) {
    // readWorkbookFile and the two counters are called directly, outside any import, before the
    // same file is imported.
    const SheetData sheet = readWorkbookFile(workbook("counting.xlsx"));
    const int columns = countSheetColumns(sheet);
    EXPECT_EQ(columns, 5) << "only the headers before the empty one";
    // The row count includes the heading row: 2 means the heading and one data row before the
    // empty third row.
    EXPECT_EQ(countSheetRows(sheet, columns), 2) << "the third row is empty in the read columns";
    // An empty sheet has no columns and no rows.
    EXPECT_EQ(countSheetColumns(SheetData{}), 0);
    EXPECT_EQ(countSheetRows(SheetData{}, 0), 0);
    auto grid = emptyGrid();
    Import().run(1, *grid, workbook("counting.xlsx"));
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), 1u) << "only row 2 is imported";
    EXPECT_EQ(rows.cell(0, 0).toInt32(), 7) << "the 代码 right of the empty heading is not read";
    // The headers 'a' and 'b' name no column: their values are read and dropped; the grid's
    // 日期 and 备注 are missing, asked about and answered with the first button (Yes). The row
    // after the empty one is told, not imported.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n日期, 备注, 是否继续?",
                                                 "工作表第3行是空行, 导入到这里为止: 导入了它上面的1行数据, 它下面还有1行数据没有导入. "
                                                 "要导入它们, 请删除空行后再导入."}));
}

TEST_F(Files, MissingFieldsQuestionAnsweredNoAndYes) {
    // No first, then Yes, each on a fresh grid with the recorded boxes cleared.
    for (int answer : {orvex::ui::mrNo, orvex::ui::mrYes}) {
        SCOPED_TRACE(answer);
        ui->clear();
        ui->answer(answer);
        auto grid = emptyGrid();
        Import import;
        import.run(1, *grid, workbook("header_only.xlsx"));
        EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n金额, 日期, 备注, 是否继续?"}));
        // No ends the import after six statuses, before the importing status; Yes goes on to the
        // seventh.
        EXPECT_EQ(import.statuses, firstStatuses(answer == orvex::ui::mrYes ? 7 : 6));
        EXPECT_EQ(grid->_RowCount(), 0) << "a header row alone adds no record";
        // Captioned as the import's error boxes, a question with Yes and No.
        EXPECT_EQ(ui->shown()[0].request, orvex::ui::RecordingUiService::Request::MessageBox);
        EXPECT_EQ(ui->shown()[0].caption, "错误");
        EXPECT_EQ(ui->shown()[0].flags, orvex::ui::MB_YESNO | orvex::ui::MB_ICONQUESTION);
    }
}

TEST_F(Files, CaptionsMatchWithoutCaseAndTheFirstOfTwinsWins) {
    TOVDBGrids grid;
    grid.LoadLayout(grid_test::layout({"<name>a</name><label>Code</label><datatype>整形</datatype>",
                                       "<name>b</name><label>Code</label><datatype>整形</datatype>",
                                       "<name>c</name><label>序号</label><datatype>整形</datatype>",
                                       "<name>d</name><label>√</label><datatype>布尔</datatype>"}));
    // FieldByTitle ignores case and, of the two columns titled Code, returns the first; a title
    // that matches nothing gives an empty name.
    EXPECT_EQ(grid.FieldByTitle(QStringLiteral("CODE")), QStringLiteral("a"));
    EXPECT_EQ(grid.FieldByTitle(QStringLiteral("none")), QString());
    QFile text(file("codes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A one-column text file whose title differs from both Code columns only in case.
    text.write("cOdE\n5\n");
    text.close();
    Import().run(2, grid, file("codes.txt"));
    const orvex::Recordset rows = rowsOf(grid);
    ASSERT_EQ(rows.recordCount(), 1u);
    EXPECT_EQ(rows.cell(0, 0).toInt32(), 5);
    EXPECT_TRUE(rows.cell(0, 1).isNull()) << "the second column of the same caption gets nothing";
    // 序号 and √ are never missing while the sheet has a header; Code is there.
    ui->clear();
    TOvExportDialog dialog;
    dialog.setDBGridEh(&grid);
    dialog.ExportType = csXls;
    dialog.Export(file("codes.xlsx"));
    // A second grid whose 序号 and √ columns are absent from the workbook below.
    TOVDBGrids again;
    again.LoadLayout(grid_test::layout({"<name>a</name><label>CODE</label><datatype>整形</datatype>",
                                        "<name>c</name><label>序号</label><datatype>整形</datatype>",
                                        "<name>d</name><label>√</label><datatype>布尔</datatype>"}));
    // The workbook's only title is a lower-case code, which must match the CODE column whatever
    // its case.
    python(QStringLiteral("import openpyxl,sys\nwb=openpyxl.Workbook();wb.active.append(['code']);wb.active.append([9]);wb.save(sys.argv[1])"),
           {file("only_code.xlsx")});
    Import().run(1, again, file("only_code.xlsx"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(rowsOf(again).cell(0, 0).toInt32(), 9);
}

// ---- Failures ----

TEST_F(Files, UnreadableWorkbooksEndInTheOpenErrorBoxWithTheReason) {
    // A sparse file just over the size limit.
    QFile big(file("big.xlsx"));
    // The file is opened, starts with the two bytes PK, and then grows sparsely: 64 << 20 is
    // 67,108,864, so the file is 67,108,865 bytes, one over the 64 MB bound that the refusal
    // names.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("PK");
    ASSERT_TRUE(big.resize((64 << 20) + 1));
    big.close();
    struct Case { QString path; const char* reason; };
    // Each workbook is paired with a piece of its reason, which the box must contain; the whole
    // reason is not compared.
    const std::vector<Case> cases = {
        {workbook("truncated.xlsx"), "zip"},
        {workbook("not_a_zip.xlsx"), "zip"},
        {workbook("plain_text.xlsx"), "不是Excel工作簿"},
        {workbook("million_columns.xlsx"), "列数超出范围"},
        {workbook("far_cell.xlsx"), "列数超出范围"},
        {workbook("bad_shared_index.xlsx"), "共享字符串的序号超出范围"},
        {workbook("not_a_sheet.xlsx"), "sheetData"},
        {workbook("broken_xml.xlsx"), "不是有效的XML"},
        {workbook("entity_bomb.xlsx"), "工作簿的部件 xl/sharedStrings.xml 含有文档类型定义(DTD)"},
        {file("big.xlsx"), "文件过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        Import import;
        import.run(1, *grid, c.path);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        // Every unreadable workbook gives exactly one box that starts with the refusal prefix and
        // is shown with the error icon and an OK button.
        EXPECT_EQ(shown[0].rfind("这个工作簿不能导入, 没有导入任何数据:\n", 0), 0u) << shown[0];
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
        // A library's own words never stand for the reason.
        EXPECT_EQ(shown[0].find("Entity expands"), std::string::npos) << shown[0];
        EXPECT_EQ(ui->shown()[0].flags, orvex::ui::MB_ICONERROR | orvex::ui::MB_OK);
        // Only the first two statuses appear: the book is refused while it is being read, before
        // it is connected.
        EXPECT_EQ(import.statuses, firstStatuses(2));
        EXPECT_EQ(grid->_RowCount(), 0) << "nothing imported";
    }
}

TEST_F(Files, SheetsBeyondTheLimitsAreRefusedOrExplained) {
    // Every row of a sheet filled: the counting finds no end.
    const QString full = file("full_rows.xlsx");
    // The generated sheet has a title in row 1 and a value in each of rows 2 to 1,048,576
    // (range(2, 1048577)), so every row of a sheet holds data and no empty row ends the count.
    python(QStringLiteral(
               "import sys,zipfile\n"
               "ns='xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
               "rows=''.join('<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c></row>'%(i,i,i) for i in range(2,1048577))\n"
               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
               "z.writestr('xl/workbook.xml','<workbook %s xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>'%ns)\n"
               "z.writestr('xl/_rels/workbook.xml.rels','<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"x\"/></Relationships>')\n"
               "z.writestr('xl/worksheets/sheet1.xml','<worksheet %s><dimension ref=\"A1:A1048576\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c></row>%s</sheetData></worksheet>'%(ns,rows))\n"),
           {full});
    struct Case { QString path; std::size_t statuses; std::string box; };
    // declared_too_big stops after two statuses, refused by the size it declares. The full sheet
    // is read and refused at the fifth status, checking, because its count finds no end.
    const std::vector<Case> cases = {
        {workbook("declared_too_big.xlsx"), 2,
         "这个工作簿不能导入, 没有导入任何数据:\n工作表有300000行20列, 它的数据读入后超过256 MB(每个单元格的内容都计算在内, "
         "许多单元格引用的同一段文字按每个单元格计算一次). 请只留下要导入的列和行, 或把数据分成几个较小的文件, 再分别导入."},
        {full, 5, "工作表的1048576行都有数据, 找不到数据的结尾, 没有导入任何数据."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        Import import;
        import.run(1, *grid, c.path);
        // Each case shows exactly one box, with exactly the text given.
        EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(import.statuses, firstStatuses(c.statuses));
        EXPECT_EQ(grid->_RowCount(), 0);
    }
}

TEST_F(Files, SheetCellsAreCountedWhileReadingWhateverTheSheetDeclares) {
    // 20,000 cells: without a declared extent, under one that claims 50 cells, and without values
    // (formatted empty cells). Reading stops at the bound of 1,000 cells long before the part's
    // end (a part the part limit lets through: one over it is refused by its declared size
    // before any cell is read).
    WorkbookLimits limits;
    // The bounds are set low so the test needs no large files: 1,000 cells, and parts of at most 1
    // MiB.
    limits.maxCells = 1000;
    limits.maxPartBytes = 1 << 20;
    struct Case { const char* name; const char* dimension; const char* cell; };
    const Case cases[] = {
        {"no_dimension.xlsx", "", "<c><v>1</v></c>"},
        {"lying_dimension.xlsx", "<dimension ref=\"A1:E10\"/>", "<c><v>1</v></c>"},
        {"empty_cells.xlsx", "<dimension ref=\"A1:E10\"/>", "<c s=\"1\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script writes 4,000 rows of five copies of the case's cell, 20,000 cells in all,
        // after the case's dimension element.
        python(QStringLiteral(
                   "import sys,zipfile\n"
                   "ns='xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
                   "rows=('<row>'+sys.argv[3]*5+'</row>')*4000\n"
                   "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                   "z.writestr('xl/workbook.xml','<workbook %s><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>'%ns)\n"
                   "z.writestr('xl/worksheets/sheet1.xml','<worksheet %s>%s<sheetData>%s</sheetData></worksheet>'%(ns,sys.argv[2],rows))\n"),
               {file(QString::fromLatin1(c.name)), QString::fromLatin1(c.dimension), QString::fromLatin1(c.cell)});
        try {
            // readWorkbookFile is called directly with the lowered bounds; it must throw a
            // WorkbookError instead of returning.
            readWorkbookFile(file(QString::fromLatin1(c.name)), limits);
            ADD_FAILURE() << "20,000 cells were read";
        } catch (const WorkbookError& e) {
            // The reason names the bound set above, not any count the sheet declares.
            EXPECT_STREQ(e.what(), "工作表的单元格过多(超过1000个)");
        }
    }
}

TEST_F(Files, ARefusalAtAWorkbooksBoundNamesTheBound) {
    WorkbookLimits limits;
    // Only the cell bound is lowered. The file bound keeps its default, which the refusal of the
    // big file below gives as 64 MB.
    limits.maxCells = 1000;
    // 2,000 shared strings and a cell each: both over the bound of 1,000.
    python(QStringLiteral(
               "import sys,zipfile\n"
               "ns='xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
               "z.writestr('xl/workbook.xml','<workbook %s><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>'%ns)\n"
               "z.writestr('xl/sharedStrings.xml','<sst %s>%s</sst>'%(ns,'<si><t>a</t></si>'*2000))\n"
               "z.writestr('xl/worksheets/sheet1.xml','<worksheet %s><sheetData>%s</sheetData></worksheet>'%(ns,'<row><c><v>1</v></c></row>'*2000))\n"),
           {file("many_strings.xlsx")});
    // The second workbook has the same 2,000 cells but no shared strings, so only the cell bound
    // can refuse it.
    python(QStringLiteral(
               "import sys,zipfile\n"
               "ns='xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
               "z.writestr('xl/workbook.xml','<workbook %s><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>'%ns)\n"
               "z.writestr('xl/worksheets/sheet1.xml','<worksheet %s><sheetData>%s</sheetData></worksheet>'%(ns,'<row><c><v>1</v></c></row>'*2000))\n"),
           {file("many_cells.xlsx")});
    QFile big(file("big.xlsx"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("PK");
    ASSERT_TRUE(big.resize((64 << 20) + 1));
    big.close();
    struct Case {
        const char* behaviour;
        QString path;
        std::string refusal;
    };
    // Each file must be refused with exactly the text given. The first workbook also holds 2,000
    // cells, yet it is refused for its strings, so the strings are checked before the cells.
    const Case cases[] = {
        {"more shared strings than cells", file("many_strings.xlsx"), "工作簿的共享字符串过多(超过1000个)"},
        {"more cells than the bound", file("many_cells.xlsx"), "工作表的单元格过多(超过1000个)"},
        {"a file over its bound", file("big.xlsx"), "文件过大(超过64 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        try {
            readWorkbookFile(c.path, limits);
            ADD_FAILURE() << "read";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
    }
    // A text file over the file bound says it the same way.
    QFile::copy(file("big.xlsx"), file("big.txt"));
    try {
        readDelimitedTextFile(file("big.txt"));
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "文件过大(超过64 MB)");
    }
}

TEST_F(Files, SheetsThatAreNotThereAndFilesThatAreNot) {
    struct Case { QString path; std::size_t statuses; std::vector<std::string> boxes; };
    // A workbook missing its sheet part is refused after four statuses, and one listing no sheet
    // after three. A file that does not exist shows no status and no box.
    const std::vector<Case> cases = {
        {workbook("missing_sheet.xlsx"), 4, {"这个工作簿不能导入, 没有导入任何数据:\n工作簿缺少工作表 xl/worksheets/sheet1.xml"}},
        {workbook("no_sheet.xlsx"), 3, {"这个工作簿不能导入, 没有导入任何数据:\n工作簿中没有工作表"}},
        {file("nowhere.xlsx"), 0, {}},       // so does a file that does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        Import import;
        import.run(1, *grid, c.path);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(import.statuses, firstStatuses(c.statuses));
    }
}

TEST_F(Files, ACellThatDoesNotFitEndsTheImportAndKeepsTheRowsBefore) {
    auto grid = emptyGrid();
    Import import;
    import.run(1, *grid, workbook("bad_cell.xlsx"));
    // The question names the missing fields and is answered so that the import goes on. The second
    // box names row 4's 代码 value abc, the reason, the two rows kept and row 5, which was not
    // imported.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件中缺少下列字段:\n日期, 备注, 是否继续?",
                                                 "第4行“代码”列的值“abc”不能存入该列, 从这一行起没有导入.\n无效的整数\n"
                                                 "第2至3行的2条记录已导入, 其后第5行的1条记录也没有导入."}));
    EXPECT_EQ(grid_test::codes(*grid), (std::vector<int>{1, 2}));
    // Two rows were reported, as many as the records kept.
    EXPECT_EQ(import.rowReports.size(), 2u);
}

// A row report answered false (the operator's 取消) stops a workbook's or a text file's import
// after that row: the rows before stay and a box tells them as a refusal does; after the last row
// there is nothing left to stop.
TEST_F(Files, ACancelledImportKeepsTheRowsBeforeAndTellsWhichTheyAre) {
    QFile text(file("people.csv"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("代码\n1\n\n2\n3\n");  // a blank line makes no record and no row to tell
    text.close();
    struct Case {
        const char* file;
        int stopAfter;
        std::vector<int> codes;
        const char* told;
    };
    const Case cases[] = {
        {"people.xlsx", 1, {1}, "导入已取消: 第2行的1条记录已导入, 其后第3至4行的2条记录没有导入."},
        {"people.xlsx", 2, {1, 2}, "导入已取消: 第2至3行的2条记录已导入, 其后第4行的1条记录没有导入."},
        {"people.xlsx", 3, {1, 2, 3}, nullptr},
        {"people.csv", 1, {1}, "导入已取消: 第2行的1条记录已导入, 其后第4至5行的2条记录没有导入."},
        {"people.csv", 2, {1, 2}, "导入已取消: 第2至4行的2条记录已导入, 其后第5行的1条记录没有导入."},
        {"people.csv", 3, {1, 2, 3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " stopped after " + std::to_string(c.stopAfter));
        ui->clear();
        auto grid = emptyGrid();
        Import import;
        import.stopAfter = c.stopAfter;
        // The .xlsx cases read a prepared fixture as a workbook; the .csv cases read the file
        // written above as text.
        const bool workbookFile = QString::fromLatin1(c.file).endsWith(QStringLiteral(".xlsx"));
        import.run(workbookFile ? 1 : 2, *grid, workbookFile ? workbook(c.file) : file(c.file));
        EXPECT_EQ(import.rowReports.size(), static_cast<std::size_t>(c.stopAfter)) << "no row read after the cancel";
        EXPECT_EQ(grid_test::codes(*grid), c.codes);
        const auto shown = ui->shown();
        if (c.told) {
            ASSERT_FALSE(shown.empty());
            // The cancel box is the last one shown, captioned 导入.
            EXPECT_EQ(shown.back().caption, "导入");
            EXPECT_EQ(shown.back().text, c.told);
        } else {
            // A stop after the last row changes nothing: none of the shown texts mentions 取消.
            EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const auto& s) { return s.text.find("取消") != std::string::npos; }));
        }
    }
}

// ---- Text files ----

TEST_F(Files, TextImportDetectsItsEncoding) {
    // The same two lines in six encodings; each must import its one record with the name intact.
    const std::string utf8 = "代码\t基本|姓名\r\n1\t张三\r\n";
    struct Case { const char* name; QByteArray bytes; };
    QByteArray utf16("\xFF\xFE");
    const QString text = QString::fromStdString(utf8);
    // The QString's UTF-16 units are copied as they lie in memory, after the FF FE mark.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The GBK bytes come from the platform code-page helper.
    const std::string gbk = orvex::codepage::utf8ToGbk(utf8);
    QByteArray utf16be;
    // Big-endian UTF-16 without a mark: the high byte of each unit first.
    for (QChar ch : text) utf16be.append(static_cast<char>(ch.unicode() >> 8)).append(static_cast<char>(ch.unicode() & 0xFF));
    // utf16le is the marked UTF-16 with its two mark bytes dropped.
    for (const Case& c : {Case{"bom.txt", QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(utf8)},
                          Case{"plain.txt", QByteArray::fromStdString(utf8)}, Case{"utf16.txt", utf16},
                          Case{"utf16le.txt", utf16.mid(2)}, Case{"utf16be.txt", utf16be},
                          Case{"gbk.txt", QByteArray::fromStdString(gbk)}}) {
        SCOPED_TRACE(c.name);
        QFile f(file(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        auto grid = emptyGrid();
        Import().run(2, *grid, file(c.name));
        const orvex::Recordset rows = rowsOf(*grid);
        ASSERT_EQ(rows.recordCount(), 1u);
        EXPECT_EQ(rows.cell(0, 1).toText(), "张三");
    }
}

TEST_F(Files, ATextFileWhoseTextHoldsANulImportsNothing) {
    // The NUL stands inside a value, so every encoding with a byte-order mark decodes it as a
    // character of the text.
    const QString text = QStringLiteral("代码\t基本|姓名\r\n1\t张") + QChar(0) + QStringLiteral("三\r\n2\t李四\r\n");
    // The two UTF-16 forms, each starting with its own mark and built unit by unit.
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    for (QChar ch : text) {
        utf16le.append(static_cast<char>(ch.unicode() & 0xFF)).append(static_cast<char>(ch.unicode() >> 8));
        utf16be.append(static_cast<char>(ch.unicode() >> 8)).append(static_cast<char>(ch.unicode() & 0xFF));
    }
    struct Case { const char* name; QByteArray bytes; };
    for (const Case& c : {Case{"bom8.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()}, Case{"bom16le.txt", utf16le},
                          Case{"bom16be.txt", utf16be}}) {
        SCOPED_TRACE(c.name);
        QFile f(file(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        auto grid = emptyGrid();
        // The text reader throws instead of showing a box; the check after the try makes sure
        // nothing was imported, whichever way the import ended.
        try {
            Import().run(2, *grid, file(c.name));
            ADD_FAILURE() << "the file was read";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), "文件含有空字符, 不是文本文件");
        }
        EXPECT_EQ(grid->_RowCount(), 0);
    }
}

TEST_F(Files, TextValueThatDoesNotFitRemovesItsRecordAndNamesRowAndColumn) {
    QFile f(file("amounts.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Row 3's amount is a word, not a number, and rows 2 and 4 hold valid amounts.
    f.write("代码,基本|姓名,金额\n1,甲,1.5\n2,乙,很多\n3,丙,3\n");
    f.close();
    auto grid = emptyGrid();
    try {
        Import().run(2, *grid, file("amounts.csv"));
        ADD_FAILURE() << "the value 很多 was taken";
    } catch (const std::exception& error) {
        // The message names the line, the column title and the value, gives the reason on a line
        // of its own, then says which rows were imported and which were not.
        EXPECT_EQ(std::string(error.what()), "第3行“金额”列的值“很多”不能存入该列, 从这一行起没有导入.\n无效的金额\n"
                                              "第2行的1条记录已导入, 其后第4行的1条记录也没有导入.");
    }
    EXPECT_EQ(grid_test::codes(*grid), (std::vector<int>{1})) << "no half-filled record of row 3";
}

TEST_F(Files, AnImportedNumberItsColumnCannotHoldExactlyRefusesItsRowNamingTheCell) {
    struct Case {
        const char* behaviour;
        const char* code;
        const char* amount;
        const char* refused;  // the title of the column refused; empty: stored
        const char* value;    // the value refused
        const char* why;      // the reason the message gives
    };
    // The two reasons the messages give: an integer column takes no fraction, and money keeps at
    // most four decimal places.
    const char* const fraction = "整数列不能有小数";
    const char* const places = "金额最多有四位小数(精确到0.0001)";
    // Worked cases: 1.00005 has a fifth decimal place and is refused, 0.0001 fits four places and
    // is stored, and 3.999 is refused in the integer column rather than rounded.
    const Case cases[] = {
        {"a half in an integer column", "2.5", "1", "代码", "2.5", fraction},
        {"nearly four in an integer column", "3.999", "1", "代码", "3.999", fraction},
        {"a negative half", "-1.5", "1", "代码", "-1.5", fraction},
        {"a fifth decimal of money", "2", "1.23456", "金额", "1.23456", places},
        {"half a ten-thousandth past a whole number", "2", "1.00005", "金额", "1.00005", places},
        {"whole numbers and cents", "2", "0.25", "", "", ""},
        {"a ten-thousandth, as a currency field keeps it", "2", "0.0001", "", "", ""},
        {"a third decimal", "2", "1.234", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The same row as a text file and as a workbook whose cells are numbers.
        QFile f(file("numbers.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("代码,基本|姓名,金额\n1,甲,1.5\n%1,乙,%2\n").arg(c.code, c.amount).toUtf8());
        f.close();
        // The workbook writes the same values as floats, so the integer column gets numbers such
        // as 2.5, not texts.
        python(QStringLiteral("import openpyxl, sys\n"
                              "wb = openpyxl.Workbook()\n"
                              "ws = wb.active\n"
                              "ws.append(['代码', '基本|姓名', '金额'])\n"
                              "ws.append([1, '甲', 1.5])\n"
                              "ws.append([float(sys.argv[2]), '乙', float(sys.argv[3])])\n"
                              "wb.save(sys.argv[1])"),
               {file("numbers.xlsx"), QString::fromLatin1(c.code), QString::fromLatin1(c.amount)});
        // Both routes name the row, the column and the value, and say why.
        const std::string told = QStringLiteral("第3行“%1”列的值“%2”不能存入该列, 从这一行起没有导入.\n%3\n"
                                                "第2行的1条记录已导入, 其后没有别的记录.")
                                     .arg(QString::fromUtf8(c.refused), QString::fromLatin1(c.value), QString::fromUtf8(c.why))
                                     .toStdString();
        // The text route comes first, on its own grid: a refused row throws, and the thrown text
        // must equal the told message built above.
        auto text = emptyGrid();
        try {
            Import().run(2, *text, file("numbers.csv"));
            // Reached only when the text import did not throw, which must then be a case that
            // stores its row.
            EXPECT_STREQ(c.refused, "") << "the row was taken";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), told);
        }
        // Clears the recorded boxes, so the check below sees only the workbook import's boxes.
        ui->clear();
        auto book = emptyGrid();
        Import().run(1, *book, file("numbers.xlsx"));
        // Both grids are checked the same way: one record left when the row is refused, two when
        // it is stored.
        for (TDBGridEh* grid : {static_cast<TDBGridEh*>(text.get()), static_cast<TDBGridEh*>(book.get())}) {
            const orvex::Recordset rows = rowsOf(*grid);
            if (*c.refused != 0) {
                EXPECT_EQ(rows.recordCount(), 1u) << "the rows before it stay, the row itself goes";
            } else {
                ASSERT_EQ(rows.recordCount(), 2u);
                // A stored value reads back as the very text written, for example 0.0001 as
                // "0.0001".
                EXPECT_EQ(rows.cell(1, 0).toText(), c.code);
                EXPECT_EQ(rows.cell(1, 2).toText(), c.amount);
            }
        }
        if (*c.refused != 0) {
            ASSERT_FALSE(boxes().empty());
            // The workbook route shows its refusal as the last box instead of throwing it.
            EXPECT_EQ(boxes().back(), told);
        }
    }
}

TEST_F(Files, TextTitlesThatMatchNoColumnAskFirstAndImportNothingEmpty) {
    // UTF-16 without a byte-order mark is told by its NUL bytes.
    const QString titled = QStringLiteral("编号\t名字\t数额\r\n1\t甲\t2\r\n3\t乙\t4\r\n\r\n5\t丙\t6\r\n");
    // UTF-16 little-endian bytes without a mark: the low byte of each unit first.
    QByteArray utf16le;
    for (QChar ch : titled) utf16le.append(static_cast<char>(ch.unicode() & 0xFF)).append(static_cast<char>(ch.unicode() >> 8));
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"titles.csv", QByteArray("编号,名字,数额\n1,甲,2\n3,乙,4\n")},
        {"titles16.txt", utf16le},
    };
    // None of the files' titles matches a field, so all five fields are missing.
    const std::string question = "文件中缺少下列字段:\n代码, 基本|姓名, 金额, 日期, 备注, 是否继续?";
    for (const Case& c : cases) {
        for (int answer : {orvex::ui::mrNo, orvex::ui::mrYes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == orvex::ui::mrYes ? " Yes" : " No"));
            QFile f(file(c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            f.close();
            ui->clear();
            ui->answer(answer);
            auto grid = emptyGrid();
            Import().run(2, *grid, file(c.name));
            // The question is the only box with either answer, and with Yes no empty record is
            // added for rows whose titles matched nothing.
            EXPECT_EQ(boxes(), std::vector<std::string>{question});
            EXPECT_EQ(grid->_RowCount(), 0) << "no empty records";
        }
    }
}

TEST_F(Files, AGbkTextFileWithALineInAnotherEncodingNamesTheLine) {
    QByteArray bytes = QByteArray::fromStdString(orvex::codepage::utf8ToGbk("代码,基本|姓名\n1,张三\n"));
    bytes += "2,中\n";  // UTF-8: its last byte starts no GBK character before the line feed
    bytes += QByteArray::fromStdString(orvex::codepage::utf8ToGbk("3,李四\n"));
    QFile f(file("mixed.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto grid = emptyGrid();
    try {
        Import().run(2, *grid, file("mixed.csv"));
        ADD_FAILURE() << "the file was read";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "文本文件第3行的文字不是GBK编码(文件的其他部分是), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
    }
    EXPECT_EQ(grid->_RowCount(), 0);
}

// Text imports throw their errors to the caller, here for a word in an integer column and for a
// file that is not there. A workbook that does not exist, by contrast, ends with no box and no
// status.
TEST_F(Files, TextImportErrorsReachTheCaller) {
    QFile f(file("bad.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("代码\nnot a number\n");
    f.close();
    auto grid = emptyGrid();
    EXPECT_ANY_THROW(Import().run(2, *grid, file("bad.txt")));
    EXPECT_ANY_THROW(Import().run(2, *grid, file("absent.txt")));
}

// ---- Saving through the dialogs ----

TEST_F(Files, SaveAsExcelAppendsTheExtensionAndAsksBeforeOverwriting) {
    const auto grid = peopleGrid();
    // answerText answers the next file dialog with this path, given without an extension.
    ui->answerText(file("out").toStdString());
    grid->SaveAsExcel();
    ASSERT_TRUE(QFileInfo::exists(file("out.xlsx")));
    // The save dialog offers only the xlsx filter.
    EXPECT_EQ(ui->shown()[0].filter, "*.xlsx|*.xlsx");
    // Five sheet rows: the heading and four records.
    EXPECT_EQ(readWorkbookFile(file("out.xlsx")).rowCount(), 5u);

    // With one record deleted, a later overwrite can be told apart by its four rows.
    grid->DeleteRecord(1);
    ui->clear();
    ui->answerText(file("out.xlsx").toStdString());
    // Answering No to the overwrite question leaves the earlier file as it was.
    ui->answer(orvex::ui::mrNo);
    grid->SaveAsExcel();
    // This question names the full path of the file.
    EXPECT_EQ(boxes(), (std::vector<std::string>{file("out.xlsx").toStdString() + " 已存在，是否覆盖?"}));
    EXPECT_EQ(readWorkbookFile(file("out.xlsx")).rowCount(), 5u) << "No keeps the file";

    ui->answerText(file("out.xlsx").toStdString());
    ui->answer(orvex::ui::mrYes);
    // Yes overwrites the file: four rows, the heading and three records.
    grid->SaveAsExcel();
    EXPECT_EQ(readWorkbookFile(file("out.xlsx")).rowCount(), 4u);

    // A name of the older format's ending gets the ending of the format written.
    ui->clear();
    // A name ending in .xls is written to the .xlsx of the same stem, a zip starting with PK, and
    // no .xls file is created.
    ui->answerText(file("old.xls").toStdString());
    grid->SaveAsExcel();
    EXPECT_FALSE(QFileInfo::exists(file("old.xls")));
    EXPECT_TRUE(readAll(file("old.xlsx")).startsWith("PK"));
}

TEST_F(Files, SaveAsTakesTheKindFromTheName) {
    const auto grid = peopleGrid();
    struct Case { const char* answer; const char* written; QByteArray starts; };
    // A name without a known ending and an upper-case .XLS both become workbooks. The .txt, .csv
    // and .html names are kept: the first two start with the UTF-8 mark and the same heading
    // bytes, followed by a tab or a comma, and the page starts with its doctype.
    for (const Case& c : {Case{"plain", "plain.xlsx", "PK"}, Case{"old.XLS", "old.xlsx", "PK"},
                          Case{"t.txt", "t.txt", "\xEF\xBB\xBF\xE4\xBB\xA3\xE7\xA0\x81\t"},
                          Case{"c.csv", "c.csv", "\xEF\xBB\xBF\xE4\xBB\xA3\xE7\xA0\x81,"}, Case{"w.html", "w.html", "<!DOCTYPE html>"}}) {
        SCOPED_TRACE(c.answer);
        ui->clear();
        ui->answerText(file(c.answer).toStdString());
        grid->SaveAs();
        EXPECT_EQ(ui->shown()[0].caption, "另存为...");
        EXPECT_TRUE(readAll(file(c.written)).startsWith(c.starts));
        // Where the name was changed, the name as typed must not exist.
        if (QString::fromLatin1(c.answer) != QString::fromLatin1(c.written)) {
            EXPECT_FALSE(QFileInfo::exists(file(c.answer)));
        }
    }
    // t.txt already exists from the loop. Answering No shows a question that, unlike
    // SaveAsExcel's, does not name the path.
    ui->clear();
    ui->answerText(file("t.txt").toStdString());
    ui->answer(orvex::ui::mrNo);
    grid->SaveAs();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"文件已存在，是否覆盖?"}));
}

TEST_F(Files, ExportFailuresRaiseTheExportError) {
    const auto grid = peopleGrid();
    TOvExportDialog dialog;
    dialog.ExportType = csXls;
    try {
        // With no grid set, Export throws EExportError carrying the dialog's fixed message.
        dialog.Export(file("x.xlsx"));
        FAIL() << "no grid";
    } catch (const EExportError& e) {
        EXPECT_STREQ(e.what(), "Please Provide DataSource！Or Could not Open！");
    }
    dialog.setDBGridEh(grid.get());
    for (TExportFileType type : {csXls, csText, csHtml}) {
        dialog.ExportType = type;
        // Each type throws EExportError when its file cannot be created in a folder that does not
        // exist.
        EXPECT_THROW(dialog.Export(file("no/such/folder/x")), EExportError);
    }
    QFile old(file("keep.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dialog.setDBGridEh(nullptr);
    // A failed export with no grid leaves the bytes of the existing file as they were.
    EXPECT_THROW(dialog.Export(file("keep.xlsx")), EExportError);
    EXPECT_EQ(readAll(file("keep.xlsx")), QByteArray("old"));
    {
        // The grid lives only inside this block; once it is destroyed, the dialog's pointer must
        // read as null.
        auto gone = peopleGrid();
        dialog.setDBGridEh(gone.get());
    }
    EXPECT_EQ(dialog.DBGridEh(), nullptr) << "the dialog forgets a destroyed grid";
}

TEST_F(Files, WorkbookTextsLongerThanACellHoldsAreCutAtTheLimitAndTold) {
    // A memo of 40,000 characters, and one whose character pair straddles the limit.
    struct Case { QString note; int kept; };
    // One character made of two UTF-16 units.
    const QString pair = QString::fromUtf8("😀");
    // 40,000 characters are cut to 32,767. In the second case, units 32,767 and 32,768 are the
    // pair, so keeping 32,767 units would split it, and only 32,766 are kept.
    const Case cases[] = {
        {QString(40000, QChar(u'字')), 32767},
        {QString(32766, QChar(u'字')) + pair + QStringLiteral("尾"), 32766},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        ui->clear();
        std::vector<orvex::FieldDef> memoFields = fields();
        // The note field becomes a long text with no defined size, so the grid can hold a
        // 40,000-character value.
        memoFields[4].type = orvex::AdoType::adLongVarWChar;
        memoFields[4].definedSize = 0;
        auto set = std::make_shared<orvex::Recordset>(memoFields);
        set->appendRow({Variant(1), Variant("短"), Variant(1.0), Variant(orvex::DateTime{45322}), Variant("短")});
        set->appendRow({Variant(2), Variant("长"), Variant(2.0), Variant(orvex::DateTime{45322}), Variant(c.note.toStdString())});
        auto grid = std::make_unique<TOVDBGrids>();
        grid->LoadLayout(layout());
        grid->UseOwnDataSet(memoFields);
        grid->AppendRecords(Variant(set));
        TOvExportDialog dialog;
        dialog.setDBGridEh(grid.get());
        dialog.ExportType = csXls;
        dialog.Export(file("memo.xlsx"));
        // One box counts the cut cells and names the first: record 2, in the 备注 column.
        EXPECT_EQ(boxes(), std::vector<std::string>{
                               "有1个单元格的文字超过了Excel单元格最多32767个字符的限制, 已截断保存(第一个是第2条记录的“备注”列)."});
        // openpyxl reads what Excel would: the cut text whole, the other cells untouched.
        const QString read = python(QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                                   "v=ws['E3'].value\nprint(len(v.encode('utf-16-le'))//2, v==sys.argv[2], ws['E2'].value, ws['B3'].value)"),
                                    {file("memo.xlsx"), c.note.left(c.kept)});
        EXPECT_EQ(read.trimmed(), QStringLiteral("%1 True 短 长").arg(c.kept));
    }
}

TEST_F(Files, RowMenuExcelItemSavesTheGrid) {
    const auto grid = peopleGrid();
    // findChild searches the menu's whole object tree; if the action is not found there, each
    // submenu's own actions are searched by object name.
    QAction* item = grid->RowMenu()->findChild<QAction*>(QStringLiteral("N_SaveAsExcel"));
    if (!item) {
        for (QAction* a : grid->RowMenu()->actions())
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (b->objectName() == QStringLiteral("N_SaveAsExcel")) item = b;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Execl 文件(&E)"));
    ui->answerText(file("menu").toStdString());
    // Triggering the item opens the file dialog, which is answered with a name without extension,
    // and writes menu.xlsx.
    item->trigger();
    EXPECT_EQ(readWorkbookFile(file("menu.xlsx")).rowCount(), 5u);
    // A file that cannot be written is reported, not thrown out of the menu.
    ui->clear();
    // An unwritable path is caught by the item and shown in a box that starts with the export
    // error's text.
    ui->answerText(file("no/such/folder/menu.xlsx").toStdString());
    item->trigger();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("Please Provide DataSource！Or Could not Open！", 0), 0u);
}

TEST_F(Files, AnUnmarkedUtf8TextFileWithOneBadByteNamesItsLineAsUtf8) {
    QByteArray bytes("代码,基本|姓名\n1,张三\n2,李\xFF四\n3,王五\n");
    QFile f(file("unmarked.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto grid = emptyGrid();
    try {
        Import().run(2, *grid, file("unmarked.csv"));
        ADD_FAILURE() << "the file was read";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "文本文件第3行的文字不是UTF-8编码(文件的其他部分是), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
    }
    EXPECT_EQ(grid->_RowCount(), 0);
}

namespace {

// The layout's grid over fields whose date column is a text, as the system stores dates
// ("YYYY-MM-DD"): a value the grid's own conversion would not refuse.
std::unique_ptr<TOVDBGrids> textDatesGrid() {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(grid_files_test::layout());
    auto defs = grid_files_test::fields();
    // The day column is replaced by a text of 10 characters, the length of a YYYY-MM-DD date.
    defs[3] = {"day", orvex::AdoType::adVarWChar, 10};
    grid->UseOwnDataSet(defs);
    return grid;
}

}  // namespace

TEST_F(Files, ImportedTextKeepsToTheEntriesRuleAndDatesAreStoredInTheSystemsForm) {
    struct Case {
        const char* behaviour;
        QString line;  // 代码,日期,备注
        std::string day, note;
    };
    // Four characters put into the notes; the expected notes show that each is dropped from the
    // stored text.
    const QString c1(QChar(0x85)), rlo(QChar(0x202E)), bom(QChar(0xFEFF)), ls(QChar(0x2028));
    // Three spellings of the same day, each of which must be stored as 1980-05-06.
    const Case cases[] = {
        {"digits alone name the date", "1,19800506,a" + c1 + "b", "1980-05-06", "ab"},
        {"parts without leading zeros", "2,1980-5-6,c" + rlo + "d", "1980-05-06", "cd"},
        {"slashes, a byte-order mark and a line separator", "3,1980/05/06,e" + bom + ls + "f", "1980-05-06", "ef"},
    };
    // One file holds all three lines under the titles 代码, 日期 and 备注, so the import must keep them
    // in order as three records.
    QString text = QStringLiteral("代码,日期,备注\n");
    for (const Case& c : cases) text += c.line + QLatin1Char('\n');
    QFile f(file("dates.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    auto grid = textDatesGrid();
    Import().run(2, *grid, file("dates.csv"));
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].behaviour);
        EXPECT_EQ(rows.cell(i, 3).toText(), cases[i].day);
        EXPECT_EQ(rows.cell(i, 4).toText(), cases[i].note);
    }
}

namespace {

// A file of the kind (1: workbook, 2: text) whose 代码 and 日期 rows are 1, 1980-05-06 and 2, day.
QString dateFile(const QString& folder, std::uint8_t kind, const QString& day) {
    // The QFile closes when it leaves scope at the return, so the bytes are on disk before the
    // import opens the file.
    if (kind == 2) {
        const QString name = folder + QStringLiteral("/date.csv");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("代码,日期\n1,1980-05-06\n2,%1\n").arg(day).toUtf8());
        return name;
    }
    const QString name = folder + QStringLiteral("/date.xlsx");
    // The day is written as a string, so the workbook cell holds text that the importer must read
    // as a date.
    python(QStringLiteral("import openpyxl, sys\n"
                          "wb = openpyxl.Workbook()\n"
                          "ws = wb.active\n"
                          "ws.append(['代码', '日期'])\n"
                          "ws.append([1, '1980-05-06'])\n"
                          "ws.append([2, sys.argv[2]])\n"
                          "wb.save(sys.argv[1])"),
           {name, day});
    return name;
}

}  // namespace

// A text file's and a workbook's text dates are read by the date entry's reader: a date the text
// names as it stands is stored in the system's form; one it does not name (a part of zeros, a part
// left to today, pulled back, a year of two digits, another order) refuses its row naming the cell.
TEST_F(Files, AnImportedDateIsTheDateItsTextNamesOrItsRowIsRefusedNamingTheCell) {
    // The accepted spellings use other kinds of space, full-width digits, the year-month-day
    // characters or eight bare digits. The refused ones leave out the year, the day or the
    // century, name a day that does not exist, use a zero part, or put the year last.
    const QString ideographic(QChar(0x3000)), noBreak(QChar(0xA0));
    const struct {
        QString day;
        const char* stored;  // nullptr: the row refused
    } cases[] = {
        {ideographic + "1980-05-07", "1980-05-07"},
        {noBreak + "1980-05-07", "1980-05-07"},
        {"１９８０-05-07", "1980-05-07"},
        {"1980年5月7日", "1980-05-07"},
        {"1980 5 7", "1980-05-07"},
        {"1980" + ideographic + "5" + ideographic + "7", "1980-05-07"},
        {"19800507", "1980-05-07"},
        {"5-6", nullptr},
        {"80-5-6", nullptr},
        {"1980-05", nullptr},
        {"1980-02-31", nullptr},
        {"0000-00-00", nullptr},
        {"2026-00-15", nullptr},
        {"2026-05-00", nullptr},
        {"0000-05-05", nullptr},
        {"6/5/1980", nullptr},
    };
    // Each case runs as a text file first and then as a workbook, on a fresh grid each time.
    for (const std::uint8_t kind : {std::uint8_t{2}, std::uint8_t{1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.day.toStdString() + (kind == 1 ? " in a workbook" : " in a text file"));
            ui->clear();
            auto grid = textDatesGrid();
            const QString name = dateFile(dir.path(), kind, c.day);
            // A text file's refusal is thrown for the window to show, a workbook's shown in a box;
            // either names the cell.
            QString refusal;
            try {
                // After the import, every box except those beginning with the missing-fields
                // question counts as the refusal; find != 0 means the box does not begin with that
                // text.
                Import().run(kind, *grid, name);
                // The columns the file lacks are asked about first, and answered Yes.
                for (const std::string& box : boxes())
                    if (box.find("文件中缺少下列字段") != 0) refusal = QString::fromStdString(box);
            } catch (const std::exception& error) {
                refusal = QString::fromUtf8(error.what());
            }
            if (c.stored) {
                EXPECT_EQ(refusal, QString());
            } else if (kind == 2) {
                // The date reader's reason follows on a line of its own.
                EXPECT_TRUE(refusal.startsWith(
                    QStringLiteral("第3行“日期”列的值“%1”不能存入该列, 从这一行起没有导入.\n").arg(c.day)))
                    << refusal.toStdString();
            } else {
                // A workbook's box is checked only for the column title and the value.
                EXPECT_TRUE(refusal.contains(QStringLiteral("日期")) && refusal.contains(c.day))
                    << refusal.toStdString();
            }
            const orvex::Recordset rows = rowsOf(*grid);
            // A refused row 3 leaves only the record from row 2.
            ASSERT_EQ(rows.recordCount(), c.stored ? 2u : 1u) << "the rows before it stay";
            EXPECT_EQ(rows.cell(0, 3).toText(), "1980-05-06");
            if (c.stored) {
                EXPECT_EQ(rows.cell(1, 3).toText(), c.stored);
            }
        }
    }
}

TEST_F(Files, ATextFileBeyondWhatASheetHoldsIsRefusedNamingTheBound) {
    const QByteArray unreadable = "\n1\n\xFF\xFF\n";
    struct Case {
        const char* behaviour;
        QByteArray bytes;
        std::string refusal;
    };
    const Case cases[] = {
        {"a data line of commas", QByteArray("代码,基本|姓名\n1,张三\n") + QByteArray(20000, ','),
         "文本文件第3行的值超过16384个(一张工作表最多16384列), 没有导入任何数据."},
        {"a header line of titles", QByteArray("代码") + QByteArray(20000 * 2, ',').replace(",,", ",x") + "\n1\n",
         "文本文件第1行的值超过16384个(一张工作表最多16384列), 没有导入任何数据."},
        {"a title longer than a cell holds", QByteArray(40000, 'x') + "\n1\n",
         "文本文件第1行有一个值超过32767个字符(一个单元格最多32767个字符), 没有导入任何数据."},
        // Two lines after the line beyond the bounds, a byte no encoding reads: the refusal names
        // the bound, so the bytes after it were never decoded.
        {"a header of titles before an unreadable line",
         QByteArray("代码") + QByteArray(20000 * 2, ',').replace(",,", ",x") + unreadable,
         "文本文件第1行的值超过16384个(一张工作表最多16384列), 没有导入任何数据."},
        {"the same after a byte-order mark",
         QByteArray("\xEF\xBB\xBF代码") + QByteArray(20000 * 2, ',').replace(",,", ",x") + unreadable,
         "文本文件第1行的值超过16384个(一张工作表最多16384列), 没有导入任何数据."},
        {"a title of 100,000 letters before an unreadable line", QByteArray(100000, 'x') + unreadable,
         "文本文件第1行有一个值超过32767个字符(一个单元格最多32767个字符), 没有导入任何数据."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        QFile f(file("wide.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        auto grid = emptyGrid();
        try {
            // Each case must throw from the text import, and no record may be imported.
            Import().run(2, *grid, file("wide.csv"));
            ADD_FAILURE() << "the file was read";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.refusal);
        }
        EXPECT_EQ(grid->_RowCount(), 0);
    }
}
