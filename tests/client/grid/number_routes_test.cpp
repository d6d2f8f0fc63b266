// A number reaches a grid's number column by four routes — the cell editor typed and pasted, a text
// file and a workbook — and each route reads it by the one reader: the same number, or the same
// refusal naming the column, the value and why (an import names the row too), never another number.
#include <algorithm>
#include <charconv>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "client/grid/column_value.h"
#include "client/grid/grid_import.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "grid_files_fixture.h"
#include "tests/client/cell_editor_input.h"
#include "tests/client/key_input.h"

using namespace grid_files_test;

namespace {

// A grid of the three kinds of number column, over an integer field (64-bit unless told: SQLite's
// integers), a double and a currency field.
std::unique_ptr<TOVDBGrids> numberGrid(orvex::AdoType integerType = orvex::AdoType::adBigInt) {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(grid_test::layout({"<name>seats</name><label>座位数</label><datatype>整形</datatype><field>r.seats</field>",
                                        "<name>rate</name><label>比率</label><datatype>浮点</datatype><field>r.rate</field>",
                                        "<name>amount</name><label>金额</label><datatype>货币</datatype><field>r.amount</field>"}));
    grid->UseOwnDataSet({{"seats", integerType}, {"rate", orvex::AdoType::adDouble}, {"amount", orvex::AdoType::adCurrency}});
    return grid;
}

enum Column { kSeats, kRate, kAmount };
const char* const kTitles[] = {"座位数", "比率", "金额"};

// The reasons the messages give.
const std::string kComma = "逗号只能用作千位分隔符, 每三位数字一个, 如 1,234,567.89";
const std::string kNoNumber = "输入的浮点数无效";
const std::string kIntegerRange = "超出整数的范围(-9223372036854775808 至 9223372036854775807)";
const std::string kFraction = "整数列不能有小数";
const std::string kPlaces = "金额最多有四位小数(精确到0.0001)";
const std::string kTruth = "单元格是逻辑值(TRUE/FALSE), 不是数字";
const std::string kDate = "单元格是日期, 不是数字";

std::string importRefusal(const char* title, const QString& value, const std::string& why) {
    return QStringLiteral("第3行“%1”列的值“%2”不能存入该列, 从这一行起没有导入.\n").arg(QString::fromUtf8(title), value).toStdString() + why +
           "\n第2行的1条记录已导入, 其后没有别的记录.";
}

// With ORVEX_SHOTS (under xvfb-run), a box as the desktop shows it, saved under the name given.
void shot(const std::string& text, const char* name) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    QTimer::singleShot(200, [folder, name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_TRUE(box->grab().save(QString::fromStdString(std::string(folder) + "/" + name)));
            box->close();
        }
    });
    QtUiService().messageBox("错误", text, orvex::ui::MB_ICONERROR | orvex::ui::MB_OK);
}

std::string stored(const TDBGridEh& grid, std::size_t row, int column) {
    const orvex::Variant value = rowsOf(grid).cell(row, static_cast<std::size_t>(column));
    return value.isNull() ? "Null" : value.toText();
}

class NumberRoutes : public Files {
protected:
    enum class Route { Typed, Pasted, TextFile, Workbook };

    // The value given by the route into the column of a second row (a grid's first): what the
    // column then holds ("refused" when the route refused it) and the boxes shown.
    std::pair<std::string, std::vector<std::string>> through(Route route, int column, const QString& text) {
        ui->clear();
        auto grid = numberGrid(integerType);
        if (route == Route::Typed || route == Route::Pasted) return edited(*grid, route, column, text);
        QString row[] = {QStringLiteral("2"), QStringLiteral("0.25"), QStringLiteral("2")};
        if (route == Route::TextFile) {
            row[column] = text;
            QFile f(file("numbers.txt"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("座位数\t比率\t金额\n1\t0.5\t1\n%1\n").arg(QStringList(std::begin(row), std::end(row)).join('\t')).toUtf8());
            f.close();
            try {
                ImportGridFile(2, grid.get(), file("numbers.txt"), {}, {}, true);
            } catch (const std::exception& error) {
                EXPECT_EQ(rowsOf(*grid).recordCount(), 1u) << "the rows before stay";
                return {"refused", {error.what()}};
            }
        } else {
            row[column] = QStringLiteral("'%1'").arg(text);
            workbookWith(QStringList(std::begin(row), std::end(row)).join(','));
            ImportGridFile(1, grid.get(), file("numbers.xlsx"), {}, {}, true);
        }
        if (rowsOf(*grid).recordCount() == 1u) return {"refused", boxes()};
        return {stored(*grid, 1, column), boxes()};
    }

    orvex::AdoType integerType = orvex::AdoType::adBigInt;  // the integer column's field

    // A workbook of the three columns: a first row, then one whose cells are the Python values
    // given. Its doubles are written as a spreadsheet writes them, with every digit that tells
    // them apart (openpyxl alone writes sixteen).
    void workbookWith(const QString& pythonCells) {
        python(QStringLiteral("import openpyxl, sys, datetime\n"
                              "import openpyxl.cell._writer as writer\n"
                              "plain = writer.safe_string\n"
                              "writer.safe_string = lambda v: repr(v) if isinstance(v, float) else plain(v)\n"
                              "wb = openpyxl.Workbook()\n"
                              "ws = wb.active\n"
                              "ws.append(['座位数', '比率', '金额'])\n"
                              "ws.append([1, 0.5, 1])\n"
                              "ws.append([%1])\n"
                              "wb.save(sys.argv[1])").arg(pythonCells),
               {file("numbers.xlsx")});
    }

    std::pair<std::string, std::vector<std::string>> edited(TOVDBGrids& grid, Route route, int column, const QString& text) {
        auto set = std::make_shared<orvex::Recordset>(grid.FieldDefs());
        set->appendRow({orvex::Variant(std::int64_t{1}), orvex::Variant(0.5), orvex::Variant(orvex::Currency{10000})});
        set->first();
        grid.AppendRecords(orvex::Variant(set));
        grid.set_ReadOnly(false);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        const std::string before = stored(grid, 0, column);
        QLineEdit* editor = openCellEditor(grid, 0, column);
        if (!editor) return {"no editor", {}};
        if (route == Route::Pasted) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            for (const QChar c : text) typeCharacter(editor, c);
        }
        EXPECT_EQ(editor->text(), text);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
        const std::string after = stored(grid, 0, column);
        if (!boxes().empty()) {
            EXPECT_EQ(after, before) << "a refused edit leaves the cell as it was";
            return {"refused", boxes()};
        }
        return {after, boxes()};
    }
};

}  // namespace

TEST_F(NumberRoutes, ATextIsTheSameNumberOrTheSameRefusalByEveryRoute) {
    struct Case {
        const char* behaviour;
        int column;
        QString text;
        std::string stored;  // what the column holds; "refused" with the reason `why`
        std::string why;
    };
    const Case cases[] = {
        // A text of separators only is no number, never 0.
        {"a full-width comma", kSeats, QStringLiteral("，"), "refused", kComma},
        {"a comma", kSeats, ",", "refused", kComma},
        {"two commas", kRate, ",,", "refused", kComma},
        {"a comma between blanks", kAmount, " , ", "refused", kComma},
        // Beyond a 64-bit integer, never -9223372036854775808.
        {"1e19", kSeats, "1e19", "refused", kIntegerRange},
        {"1e20", kSeats, "1e20", "refused", kIntegerRange},
        {"twenty-one digits", kSeats, "100000000000000000000", "refused", kIntegerRange},
        {"-1e19", kSeats, "-1e19", "refused", kIntegerRange},
        {"an exponent with its sign", kSeats, "1E+19", "refused", kIntegerRange},
        {"within 64 bits", kSeats, "-9.2e18", "-9200000000000000000", ""},
        // A comma groups thousands or is refused.
        {"a money comma before one digit", kAmount, "1,5", "refused", kComma},
        {"a money comma before two digits", kAmount, "1,23", "refused", kComma},
        {"a float comma before one digit", kRate, "1,5", "refused", kComma},
        {"an integer comma before two digits", kSeats, "12,34", "refused", kComma},
        {"commas between single digits", kSeats, "1,2,3", "refused", kComma},
        {"integer thousands", kSeats, "1,234", "1234", ""},
        {"float thousands", kRate, "1,234.5", "1234.5", ""},
        {"money thousands", kAmount, "1,234.50", "1234.5", ""},
        {"full-width money thousands", kAmount, QStringLiteral("１，２３４"), "1234", ""},
        // What a text says exactly, or refused.
        {"a fraction in the integer column", kSeats, "2.5", "refused", kFraction},
        {"a fifth decimal of money", kAmount, "3.30005", "refused", kPlaces},
        {"a third decimal of money, as a currency field keeps it", kAmount, "3.305", "3.305", ""},
        {"a ten-thousandth", kAmount, "0.0001", "0.0001", ""},
        {"seventeen digits of a float", kRate, "0.30000000000000004", "refused", kNoNumber},
        {"blanks", kSeats, "  ", "Null", ""},
    };
    for (const Case& c : cases) {
        for (const Route route : {Route::Typed, Route::Pasted, Route::TextFile, Route::Workbook}) {
            // A blank cell is an empty value to a text file.
            if (c.stored == "Null" && route == Route::TextFile) continue;
            SCOPED_TRACE(std::string(c.behaviour) + " by route " + std::to_string(static_cast<int>(route)));
            const auto [value, told] = through(route, c.column, c.text);
            EXPECT_EQ(value, c.stored);
            if (c.stored != "refused") {
                EXPECT_TRUE(told.empty());
            } else if (route == Route::Typed || route == Route::Pasted) {
                EXPECT_EQ(told, (std::vector<std::string>{"“" + std::string(kTitles[c.column]) + "”列的值“" + c.text.toStdString() +
                                                          "”无效, 未修改.\n" + c.why}));
                if (c.text == "1,23" && route == Route::Typed && !told.empty()) shot(told[0], "grid-cell-comma-refused.png");
            } else {
                EXPECT_EQ(told, std::vector<std::string>{importRefusal(kTitles[c.column], c.text, c.why)});
            }
        }
    }
}

// A column over a 32-bit integer field takes what it holds and refuses a number past it naming
// its range, by every route.
TEST_F(NumberRoutes, ANarrowIntegerColumnNamesItsRange) {
    integerType = orvex::AdoType::adInteger;
    const std::string range = "超出整数的范围(-2147483648 至 2147483647)";
    const struct {
        const char* text;
        std::string stored;
    } cases[] = {{"2147483647", "2147483647"}, {"-2147483648", "-2147483648"}, {"2147483648", "refused"}, {"-2147483649", "refused"}};
    for (const auto& c : cases) {
        for (const Route route : {Route::Typed, Route::Pasted, Route::TextFile, Route::Workbook}) {
            SCOPED_TRACE(std::string(c.text) + " by route " + std::to_string(static_cast<int>(route)));
            const auto [value, told] = through(route, kSeats, QString::fromLatin1(c.text));
            EXPECT_EQ(value, c.stored);
            if (c.stored != "refused") {
                EXPECT_TRUE(told.empty());
            } else if (route == Route::Typed || route == Route::Pasted) {
                EXPECT_EQ(told, std::vector<std::string>{"“座位数”列的值“" + std::string(c.text) + "”无效, 未修改.\n" + range});
            } else {
                EXPECT_EQ(told, std::vector<std::string>{importRefusal("座位数", QString::fromLatin1(c.text), range)});
            }
        }
    }
}

// A cell of an integer field narrower than 64 bits refuses a number past the field's range naming
// that range, typed or pasted, and keeps what it held.
TEST_F(NumberRoutes, ANarrowIntegerCellRefusesANumberPastItsRangeNamingTheRange) {
    const struct {
        orvex::AdoType type;
        const char* text;
        const char* stored;  // nullptr: refused with `why`
        const char* why;
    } cases[] = {
        {orvex::AdoType::adInteger, "3000000000", nullptr, "超出整数的范围(-2147483648 至 2147483647)"},
        {orvex::AdoType::adInteger, "-2147483649", nullptr, "超出整数的范围(-2147483648 至 2147483647)"},
        {orvex::AdoType::adInteger, "2147483647", "2147483647", ""},
        {orvex::AdoType::adSmallInt, "40000", nullptr, "超出整数的范围(-32768 至 32767)"},
    };
    for (const auto& c : cases) {
        for (const Route route : {Route::Typed, Route::Pasted}) {
            SCOPED_TRACE(std::string(c.text) + (route == Route::Typed ? ", typed" : ", pasted"));
            ui->clear();
            TOVDBGrids grid;
            grid.LoadLayout(grid_test::layout({"<name>seats</name><label>座位数</label><datatype>整形</datatype><field>r.seats</field>",
                                               "<name>rate</name><label>比率</label><datatype>浮点</datatype><field>r.rate</field>",
                                               "<name>amount</name><label>金额</label><datatype>货币</datatype><field>r.amount</field>"}));
            grid.UseOwnDataSet({{"seats", c.type}, {"rate", orvex::AdoType::adDouble}, {"amount", orvex::AdoType::adCurrency}});
            const auto [value, told] = edited(grid, route, kSeats, QString::fromLatin1(c.text));
            if (c.stored) {
                EXPECT_EQ(value, c.stored);
                EXPECT_TRUE(told.empty());
                continue;
            }
            EXPECT_EQ(value, "refused");
            EXPECT_EQ(told, (std::vector<std::string>{std::string("“座位数”列的值“") + c.text + "”无效, 未修改.\n" + c.why}));
        }
    }
}

TEST_F(NumberRoutes, AWorkbooksOwnValuesAreTakenAsTheyAreOrRefusedNamingTheCell) {
    struct Case {
        const char* behaviour;
        int column;
        const char* cell;    // the Python value openpyxl writes
        std::string stored;  // what the column holds; "refused" with the value shown and why
        const char* shown;
        std::string why;
    };
    const Case cases[] = {
        {"a sum a spreadsheet computes, in a float column", kRate, "0.1 + 0.2", "0.3", "", ""},
        {"a product a spreadsheet computes, in a money column", kAmount, "1.1 * 3", "3.3", "", ""},
        {"a sum of cents, in a money column", kAmount, "0.1 + 0.2", "0.3", "", ""},
        {"a double two steps from an amount", kAmount, "3.3000000000000007", "refused", "3.3000000000000007", kPlaces},
        {"a double that shows 1.005", kAmount, "1.005", "1.005", "", ""},
        {"a double that shows 1.00005", kAmount, "1.00005", "refused", "1.00005", kPlaces},
        {"half a ten-thousandth", kAmount, "0.00005", "refused", "5e-05", kPlaces},
        {"a ten-thousandth", kAmount, "0.0001", "0.0001", "", ""},
        {"a whole double in the integer column", kSeats, "12.0", "12", "", ""},
        {"a double one step above a whole number", kSeats, "3.0000000000000004", "refused", "3.0000000000000004", kFraction},
        {"1e19 in the integer column", kSeats, "1e19", "refused", "1e+19", kIntegerRange},
        {"-1e19 in the integer column", kSeats, "-1e19", "refused", "-1e+19", kIntegerRange},
        {"1e20 in the integer column", kSeats, "1e20", "refused", "1e+20", kIntegerRange},
        {"the same double written with sixteen digits", kSeats, "9223372036854774784.0", "refused", "9.223372036854775e+18",
         "工作表的数字只有15位有效数字, 这个数在工作表中显示为9223372036854770000, 存不准它的每一位; 请在工作表中把这样的数存为文本后再导入"},
        {"TRUE in the integer column", kSeats, "True", "refused", "TRUE", kTruth},
        {"FALSE in the money column", kAmount, "False", "refused", "FALSE", kTruth},
        {"a date in the money column", kAmount, "datetime.date(2024, 1, 2)", "refused", "2024-01-02", kDate},
        {"a date in the integer column", kSeats, "datetime.datetime(2024, 1, 2, 12, 0)", "refused", "2024-01-02 12:00:00", kDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ui->clear();
        QString row[] = {QStringLiteral("2"), QStringLiteral("0.25"), QStringLiteral("2")};
        row[c.column] = QString::fromLatin1(c.cell);
        workbookWith(QStringList(std::begin(row), std::end(row)).join(','));
        auto grid = numberGrid();
        ImportGridFile(1, grid.get(), file("numbers.xlsx"), {}, {}, true);
        if (c.stored == "refused") {
            EXPECT_EQ(rowsOf(*grid).recordCount(), 1u) << "the rows before stay, the row itself goes";
            EXPECT_EQ(boxes(), std::vector<std::string>{importRefusal(kTitles[c.column], QString::fromUtf8(c.shown), c.why)});
            if (std::string(c.shown) == "3.3000000000000007" && !boxes().empty()) shot(boxes()[0], "workbook-money-refused.png");
            continue;
        }
        ASSERT_EQ(rowsOf(*grid).recordCount(), 2u) << (boxes().empty() ? "" : boxes()[0]);
        EXPECT_EQ(stored(*grid, 1, c.column), c.stored);
        EXPECT_TRUE(boxes().empty());
        if (c.column == kRate) {
            EXPECT_EQ(rowsOf(*grid).cell(1, kRate).toDouble(), 0.1 + 0.2) << "the double itself";
        }
    }
}

namespace {

// A workbook written by hand as a spreadsheet writes one, so that each cell is the XML given: the
// rows are a JSON list of lists of cell XML (the first row's plain texts are inline titles). Cell
// format 1 shows a date, 2 a date and time, 3 a time.
const char* const kHandWorkbook = R"(import sys, zipfile, json
def cell(ref, xml):
    return xml.replace('<c', '<c r="%s"' % ref, 1)
def row(n, cells):
    return '<row r="%d">%s</row>' % (n, ''.join(cell('%s%d' % ('ABCDE'[i], n), c) for i, c in enumerate(cells)))
rows = json.loads(sys.argv[2])
rows[0] = ['<c t="inlineStr"><is><t>%s</t></is></c>' % t for t in rows[0]]
sheet = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%s</sheetData></worksheet>'
         % ''.join(row(n + 1, r) for n, r in enumerate(rows)))
main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr('xl/workbook.xml', '<workbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
               '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % main)
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
               'Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/styles.xml', '<styleSheet %s><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/>'
               '<xf numFmtId="21"/></cellXfs></styleSheet>' % main)
    z.writestr('xl/worksheets/sheet1.xml', sheet)
)";

// An .xls workbook written by xlwt: the header, a first row, then one whose cell in the column is
// the Python value given.
const char* const kXlsWorkbook = R"(import sys, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('S')
rows = [['座位数', '比率', '金额'], [1, 0.5, 1], [2, 0.25, 2]]
rows[2][int(sys.argv[2])] = eval(sys.argv[3])
for r, values in enumerate(rows):
    for c, value in enumerate(values):
        sheet.write(r, c, value)
book.save(sys.argv[1])
)";

// Writes the workbook of the rows of cell XML, the first row's being titles.
void handWorkbook(const QString& path, const std::vector<QStringList>& rows) {
    QStringList json;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) cells << QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
        json << QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    python(QString::fromUtf8(kHandWorkbook), {path, QLatin1Char('[') + json.join(QLatin1Char(',')) + QLatin1Char(']')});
}

class LongNumbers : public NumberRoutes {
protected:
    // The grid after importing a workbook; what the column holds and the boxes shown.
    std::pair<std::string, std::vector<std::string>> imported(const QString& path, int column) {
        auto grid = numberGrid();
        ImportGridFile(1, grid.get(), path, {}, {}, true);
        if (rowsOf(*grid).recordCount() == 1u) return {"refused", boxes()};
        return {stored(*grid, 1, column), boxes()};
    }
    std::pair<std::string, std::vector<std::string>> handCell(int column, const QString& xml) {
        ui->clear();
        QStringList cells{QStringLiteral("<c><v>2</v></c>"), QStringLiteral("<c><v>0.25</v></c>"), QStringLiteral("<c><v>2</v></c>")};
        cells[column] = xml;
        handWorkbook(file("hand.xlsx"), {{"座位数", "比率", "金额"}, {"<c><v>1</v></c>", "<c><v>0.5</v></c>", "<c><v>1</v></c>"}, cells});
        return imported(file("hand.xlsx"), column);
    }
    std::pair<std::string, std::vector<std::string>> xlsCell(int column, const QString& pythonValue) {
        ui->clear();
        python(QString::fromUtf8(kXlsWorkbook), {file("cells.xls"), QString::number(column), pythonValue});
        return imported(file("cells.xls"), column);
    }

    // What a route gave: the value stored, or the refusal naming the third row's cell.
    void expect(const std::pair<std::string, std::vector<std::string>>& got, int column, const std::string& stored,
                const std::string& why, const QString& shown) {
        EXPECT_EQ(got.first, stored);
        if (stored == "refused") {
            EXPECT_EQ(got.second, std::vector<std::string>{importRefusal(kTitles[column], shown, why)});
        } else {
            EXPECT_TRUE(got.second.empty());
        }
    }

    // The value as the one reader of the column's kind gives it, through the record set's wire
    // form into a table of SQLite and one of PostgreSQL, read back by their own clients.
    void storedInDatabases(int column, const orvex::Variant& value, const std::string& expected) {
        auto set = std::make_shared<orvex::Recordset>(std::vector<orvex::FieldDef>{
            {"n", column == kSeats ? orvex::AdoType::adBigInt : orvex::AdoType::adCurrency}});
        set->appendRow({value});
        const orvex::Recordset wire = orvex::Recordset::decode(set->encode());
        const orvex::Variant sent = wire.cell(0, 0);
        EXPECT_EQ(sent.type(), column == kSeats ? orvex::VarType::Int64 : orvex::VarType::Currency);
        const char* type = column == kSeats ? "bigint" : "numeric(19,4)";
        // SQLite keeps integers exactly. An amount with a fraction it keeps as a real, of fifteen
        // significant digits: one of more is refused naming it, with nothing stored.
        // A file of its own each time: the connection pool keeps a file it opened open.
        static int files = 0;
        const QString path = file(QStringLiteral("numbers-%1.db").arg(++files));
        shell("sqlite3 " + path.toStdString() + " 'create table t (n " + type + ")'");
        orvex::ado::Connection sqlite("Provider=SQLite;Data Source=" + path.toStdString());
        sqlite.open();
        const bool kept = column == kSeats || significantDigits(expected) <= 15 || expected.find('.') == std::string::npos;
        try {
            sqlite.execute("insert into t (n) values (:n)", {{"n", sent}});
            EXPECT_TRUE(kept) << expected << " was stored in SQLite";
        } catch (const orvex::ado::AdoError& e) {
            EXPECT_FALSE(kept) << e.what();
            EXPECT_NE(std::string(e.what()).find(orvex::ado::amountNotKeptText(expected)), std::string::npos) << e.what();
        }
        sqlite.close();
        if (kept) {
            const char* kind = column == kSeats || expected.find('.') == std::string::npos ? "|integer\n" : "|real\n";
            EXPECT_EQ(shell("sqlite3 " + path.toStdString() + " 'select n, typeof(n) from t'"), expected + kind);
        } else {
            EXPECT_EQ(shell("sqlite3 " + path.toStdString() + " 'select count(*) from t'"), "0\n");
        }
        const char* pg = std::getenv("ORVEX_TEST_PG");
        if (pg == nullptr || *pg == '\0') return;
        orvex::ado::Connection postgres(pg);
        postgres.open();
        const std::string table = column == kSeats ? "long_integers" : "long_amounts";
        postgres.execute("drop table if exists " + table);
        postgres.execute("create table " + table + " (n " + type + ")");
        postgres.execute("insert into " + table + " (n) values (:n)", {{"n", sent}});
        postgres.close();
        const std::string shown = column == kSeats ? expected : expected + (expected.find('.') == std::string::npos ? ".0000" : "00");
        EXPECT_EQ(shell("psql -X -w -A -t -c 'select n from " + table + "'"), shown + "\n");
    }

    // A value of a column of the SQL type into a table of SQLite and one of PostgreSQL, read back
    // by their own clients as the text expected.
    void storedAsWritten(const std::string& type, const orvex::Variant& value, const std::string& expected) {
        static int files = 0;
        const QString path = file(QStringLiteral("written-%1.db").arg(++files));
        shell("sqlite3 " + path.toStdString() + " 'create table t (n " + type + ")'");
        orvex::ado::Connection sqlite("Provider=SQLite;Data Source=" + path.toStdString());
        sqlite.open();
        sqlite.execute("insert into t (n) values (:n)", {{"n", value}});
        sqlite.close();
        EXPECT_EQ(shell("sqlite3 " + path.toStdString() + " 'select n from t'"), expected + "\n");
        const char* pg = std::getenv("ORVEX_TEST_PG");
        if (pg == nullptr || *pg == '\0') return;
        orvex::ado::Connection postgres(pg);
        postgres.open();
        const std::string table = "sheet_cells_" + std::to_string(files);
        postgres.execute("create table " + table + " (n " + type + ")");
        postgres.execute("insert into " + table + " (n) values (:n)", {{"n", value}});
        postgres.close();
        EXPECT_EQ(shell("psql -X -w -A -t -c 'select n from " + table + "'"), expected + "\n");
    }

    // The digits of a decimal's text from its first one that is not 0.
    static std::size_t significantDigits(const std::string& text) {
        const std::size_t first = text.find_first_of("123456789");
        if (first == std::string::npos) return 0;
        return static_cast<std::size_t>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; }));
    }

    static std::string shell(const std::string& command) {
        QProcess process;
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    }
};

}  // namespace

TEST_F(LongNumbers, EveryDigitIsStoredOrTheCellRefusedOnEveryRoute) {
    // A sheet's number from 2^53 on is the double of more than one integer, an amount past 2^45
    // with cents that of more than one amount: refused naming what the sheet shows of it.
    auto held = [](const char* shown) {
        return "工作表的数字只有15位有效数字, 这个数在工作表中显示为" + std::string(shown) + ", 存不准它的每一位; 请在工作表中把这样的数存为文本后再导入";
    };
    auto heldCents = [](const char* shown) {
        return "工作表的数字只有15位有效数字, 这个金额在工作表中显示为" + std::string(shown) + ", 存不准它的每一位小数; 请在工作表中把这样的金额存为文本后再导入";
    };
    const std::string kAmountRange = "超出金额的范围(-922337203685477.5808 至 922337203685477.5807)";
    struct Case {
        const char* behaviour;
        int column;
        const char* text;
        std::string stored;        // by the cell (typed, pasted), a text file, a shared string and an inline text
        std::string why;           // their refusal
        std::string numberCell;    // an .xlsx number cell written with the text's digits
        std::string numberWhy;
        std::string xlsCell;       // an .xls number cell (a double)
        std::string xlsWhy;
        // The refused cell's value as an .xlsx number cell and an .xls cell show it, where not as
        // written: an integer from 2^53 on is what the sheet shows, fifteen significant digits.
        const char* numberShows = nullptr;
        const char* xlsShows = nullptr;
    };
    const Case cases[] = {
        {"sixteen digits a double holds", kSeats, "1234567890123456", "1234567890123456", "", "1234567890123456", "",
         "1234567890123456", ""},
        {"sixteen digits a double does not hold", kSeats, "9007199254740993", "9007199254740993", "", "refused",
         held("9007199254740990"), "refused", held("9007199254740990"), nullptr, "9007199254740990"},
        {"eighteen digits", kSeats, "123456789012345678", "123456789012345678", "", "refused", held("123456789012346000"),
         "refused", held("123456789012346000"), nullptr, "123456789012346000"},
        {"nineteen digits", kSeats, "1234567890123456789", "1234567890123456789", "", "refused", held("1234567890123460000"),
         "refused", held("1234567890123460000"), nullptr, "1234567890123460000"},
        {"the largest 64-bit integer", kSeats, "9223372036854775807", "9223372036854775807", "", "refused", kIntegerRange,
         "refused", kIntegerRange, nullptr, "9223372036854780000"},
        {"the smallest 64-bit integer", kSeats, "-9223372036854775808", "-9223372036854775808", "", "refused", kIntegerRange,
         "refused", kIntegerRange, "-9223372036854780000", "-9223372036854780000"},
        {"one past the largest", kSeats, "9223372036854775808", "refused", kIntegerRange, "refused", kIntegerRange, "refused",
         kIntegerRange, "9223372036854780000", "9223372036854780000"},
        {"one past the smallest", kSeats, "-9223372036854775809", "refused", kIntegerRange, "refused", kIntegerRange, "refused",
         kIntegerRange, nullptr, "-9223372036854780000"},
        {"a cent above 2^46", kAmount, "100000000000000.01", "100000000000000.01", "", "refused", heldCents("100000000000000"),
         "refused", heldCents("100000000000000")},
        {"a cent above 2^45", kAmount, "35184372088832.01", "35184372088832.01", "", "refused", heldCents("35184372088832"),
         "refused", heldCents("35184372088832")},
        {"a quarter above 2^45", kAmount, "35184372088832.25", "35184372088832.25", "", "35184372088832.25", "",
         "35184372088832.25", ""},
        {"the largest amount", kAmount, "922337203685477.58", "922337203685477.58", "", "refused", kAmountRange, "refused",
         kAmountRange},
        {"the smallest amount", kAmount, "-922337203685477.58", "-922337203685477.58", "", "refused", kAmountRange, "refused",
         kAmountRange},
        {"a cent past the largest", kAmount, "922337203685477.59", "refused", kAmountRange, "refused", kAmountRange, "refused",
         kAmountRange},
        {"the double past the largest", kAmount, "922337203685477.6", "refused", kAmountRange, "refused", kAmountRange, "refused",
         kAmountRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const QString text = QString::fromLatin1(c.text);
        for (const Route route : {Route::Typed, Route::Pasted, Route::TextFile, Route::Workbook}) {
            SCOPED_TRACE("route " + std::to_string(static_cast<int>(route)));
            const auto [value, told] = through(route, c.column, text);
            EXPECT_EQ(value, c.stored);
            if (c.stored == "refused" && (route == Route::TextFile || route == Route::Workbook)) {
                EXPECT_EQ(told, std::vector<std::string>{importRefusal(kTitles[c.column], text, c.why)});
            } else if (c.stored == "refused") {
                EXPECT_EQ(told, (std::vector<std::string>{"“" + std::string(kTitles[c.column]) + "”列的值“" + c.text + "”无效, 未修改.\n" + c.why}));
            }
        }
        {
            SCOPED_TRACE("an inline text");
            expect(handCell(c.column, QStringLiteral("<c t=\"inlineStr\"><is><t>%1</t></is></c>").arg(text)), c.column, c.stored, c.why, text);
        }
        {
            SCOPED_TRACE("an .xlsx number cell");
            expect(handCell(c.column, QStringLiteral("<c><v>%1</v></c>").arg(text)), c.column, c.numberCell, c.numberWhy,
                   c.numberShows ? QString::fromLatin1(c.numberShows) : text);
        }
        {
            SCOPED_TRACE("an .xls number cell");
            char shown[64];
            const auto end = std::to_chars(shown, shown + sizeof shown, std::stod(c.text), std::chars_format::fixed).ptr;
            expect(xlsCell(c.column, text), c.column, c.xlsCell, c.xlsWhy,
                   c.xlsShows ? QString::fromLatin1(c.xlsShows) : QString::fromLatin1(shown, end - shown));
        }
        if (c.stored != "refused") {
            SCOPED_TRACE("in the databases");
            const std::string expected = c.stored;
            orvex::Variant value = ReadColumnValue(c.column == kSeats ? TColumnValueKind::Integer : TColumnValueKind::Money,
                                                   orvex::Variant(std::string(c.text)));
            storedInDatabases(c.column, value, expected);
        }
    }
}

namespace {

// A grid of a date, a text, an integer and a money column.
std::unique_ptr<TOVDBGrids> sheetGrid() {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(grid_test::layout({"<name>day</name><label>日期</label><datatype>日期</datatype><field>r.day</field>",
                                        "<name>note</name><label>备注</label><datatype>字符串</datatype><field>r.note</field>",
                                        "<name>seats</name><label>座位数</label><datatype>整形</datatype><field>r.seats</field>",
                                        "<name>amount</name><label>金额</label><datatype>货币</datatype><field>r.amount</field>"}));
    grid->UseOwnDataSet({{"day", orvex::AdoType::adDBDate}, {"note", orvex::AdoType::adVarWChar, 100},
                         {"seats", orvex::AdoType::adBigInt}, {"amount", orvex::AdoType::adCurrency}});
    return grid;
}

}  // namespace

TEST_F(NumberRoutes, AWorkbookCellIsWhatTheSheetShowsOrItsRowIsRefusedNamingIt) {
    enum { kDay, kNote, kSeatsHere, kAmountHere };
    const char* const titles[] = {"日期", "备注", "座位数", "金额"};
    const std::string unreadableNumber = "单元格的数值无法读取(不是工作表写数字的形式)";
    const std::string beforeDates = "工作表不把这个数显示为日期(日期从1900-01-01起)";
    const std::string afterDates = "工作表不把这个数显示为日期(日期到9999-12-31止)";
    struct Case {
        const char* behaviour;
        int column;
        QString cell;        // the cell's XML; s="1" shows a date, s="2" a date and time, s="3" a time
        std::string stored;  // what the column holds; "refused" with the value shown and why
        QString shown;
        std::string why;
    };
    const Case cases[] = {
        {"a date", kDay, R"(<c s="1"><v>45293</v></c>)", "2024-01-02", "", ""},
        {"the first date", kDay, R"(<c s="1"><v>1</v></c>)", "1900-01-01", "", ""},
        {"the day before the one that never was", kDay, R"(<c s="1"><v>59</v></c>)", "1900-02-28", "", ""},
        {"the day after it", kDay, R"(<c s="1"><v>61</v></c>)", "1900-03-01", "", ""},
        {"the last date", kDay, R"(<c s="1"><v>2958465</v></c>)", "9999-12-31", "", ""},
        {"an ISO date", kDay, R"(<c t="d"><v>2024-02-29</v></c>)", "2024-02-29", "", ""},
        {"1900-02-29, which never was", kDay, R"(<c s="1"><v>60</v></c>)", "refused", "60",
         "工作表显示的1900-02-29并不存在(1900年不是闰年)"},
        {"past 9999-12-31", kDay, R"(<c s="1"><v>2958466</v></c>)", "refused", "2958466", afterDates},
        {"serial 0", kDay, R"(<c s="1"><v>0</v></c>)", "refused", "0", beforeDates},
        {"a negative serial", kDay, R"(<c s="1"><v>-1</v></c>)", "refused", "-1", beforeDates},
        {"a plain number", kDay, R"(<c><v>45293</v></c>)", "refused", "45293", "单元格是数字, 工作表没有把它显示为日期"},
        {"a date and time", kDay, R"(<c s="2"><v>45293.75</v></c>)", "refused", "2024-01-02 18:00:00",
         "单元格是日期和时间, 日期列只能存日期"},
        {"a time", kDay, R"(<c s="3"><v>0.5</v></c>)", "refused", "12:00:00", "单元格是时间, 不是日期"},
        {"an ISO date that is none", kDay, R"(<c t="d"><v>2024-02-30</v></c>)", "refused", "2024-02-30",
         "单元格的日期无法读取(不是存在的日期或时间)"},
        {"a long code as a number", kNote, R"(<c><v>110101199001011234</v></c>)", "110101199001011234", "", ""},
        {"a number with an exponent", kNote, R"(<c><v>1.2345678901234568E+17</v></c>)", "123456789012345680", "", ""},
        {"a number's plain text", kNote, R"(<c><v>0.30000000000000004</v></c>)", "0.30000000000000004", "", ""},
        {"a number written with a comma", kNote, R"(<c><v>1,234</v></c>)", "refused", "1,234", unreadableNumber},
        {"a hexadecimal number", kSeatsHere, R"(<c><v>0x10</v></c>)", "refused", "0x10", unreadableNumber},
        {"not a number", kSeatsHere, R"(<c><v>NaN</v></c>)", "refused", "NaN", unreadableNumber},
        {"beyond a double", kAmountHere, R"(<c><v>1E+309</v></c>)", "refused", "1E+309", unreadableNumber},
        {"one step past the largest amount", kAmountHere, R"(<c><v>922337203685477.625</v></c>)", "refused",
         "922337203685477.625", "超出金额的范围(-922337203685477.5808 至 922337203685477.5807)"},
        {"an integer with a blank of U+00A0", kSeatsHere, QStringLiteral("<c t=\"inlineStr\"><is><t>\u00A012\u00A0</t></is></c>"), "12",
         "", ""},
        {"a text that is no integer", kSeatsHere, "<c t=\"inlineStr\"><is><t>12a</t></is></c>", "refused", "12a", "无效的整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ui->clear();
        QStringList cells{R"(<c s="1"><v>45000</v></c>)", "<c t=\"inlineStr\"><is><t>x</t></is></c>", "<c><v>2</v></c>",
                          "<c><v>2</v></c>"};
        cells[c.column] = c.cell;
        handWorkbook(file("cells.xlsx"), {{"日期", "备注", "座位数", "金额"}, cells, cells});
        auto grid = sheetGrid();
        ImportGridFile(1, grid.get(), file("cells.xlsx"), {}, {}, true);
        if (c.stored == "refused") {
            EXPECT_EQ(rowsOf(*grid).recordCount(), 0u) << "the row goes";
            EXPECT_EQ(boxes(), std::vector<std::string>{
                                   QStringLiteral("第2行“%1”列的值“%2”不能存入该列, 从这一行起没有导入.\n")
                                           .arg(QString::fromUtf8(titles[c.column]), c.shown)
                                           .toStdString() +
                                   c.why + "\n没有导入任何记录, 其后第3行的1条记录也没有导入."});
            if (c.shown == "60" && !boxes().empty()) shot(boxes()[0], "workbook-leap-day-refused.png");
            continue;
        }
        EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
        ASSERT_EQ(rowsOf(*grid).recordCount(), 2u);
        EXPECT_EQ(stored(*grid, 1, c.column), c.stored);
    }
}

// The sum row adds integers and amounts without a double: a sum of 64-bit codes or of cents
// shows every digit; a column of reals shows its real sum, as before.
TEST(LongSums, TheSumRowAddsEveryDigitOfIntegersAndAmounts) {
    TOVDBGrids grid;
    grid.LoadLayout(grid_test::layout(
        {"<name>seats</name><label>座位数</label><datatype>整形</datatype><field>r.seats</field><sumflag>合计</sumflag>",
         "<name>rate</name><label>比率</label><datatype>浮点</datatype><dispprecision>2</dispprecision><field>r.rate</field><sumflag>合计</sumflag>",
         "<name>amount</name><label>金额</label><datatype>货币</datatype><dispprecision>2</dispprecision><field>r.amount</field>"
         "<sumflag>合计</sumflag>"}));
    const std::vector<orvex::FieldDef> fields{
        {"seats", orvex::AdoType::adBigInt}, {"rate", orvex::AdoType::adDouble}, {"amount", orvex::AdoType::adCurrency}};
    grid.UseOwnDataSet(fields);
    auto set = std::make_shared<orvex::Recordset>(fields);
    set->appendRow({orvex::Variant(std::int64_t{9007199254740993}), orvex::Variant(0.1), orvex::Variant(orvex::Currency{1000000000000000100})});
    set->appendRow({orvex::Variant(std::int64_t{1}), orvex::Variant(0.2), orvex::Variant(orvex::Currency{200})});
    set->appendRow({orvex::Variant(std::int64_t{9223372036854775807}), orvex::Variant(-0.3), orvex::Variant(orvex::Currency{0})});
    set->first();
    grid.LoadRecords(orvex::Variant(set));
    grid.set_UseSumRow(true);
    EXPECT_EQ(grid.FooterText(0), QStringLiteral("9232379236109516801")) << "past the int64 range, every digit";
    EXPECT_EQ(grid.FooterText(1), QStringLiteral("0.00"));
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("100,000,000,000,000.03"));
}

TEST_F(LongNumbers, AnXlsTruthOrErrorValueIsNoNumber) {
    struct Case {
        const char* behaviour;
        int column;
        const char* cell;  // the Python value xlwt writes
        std::string stored;
        const char* shown;
        std::string why;
    };
    const Case cases[] = {
        {"TRUE in the integer column", kSeats, "True", "refused", "TRUE", kTruth},
        {"FALSE in the money column", kAmount, "False", "refused", "FALSE", kTruth},
        {"TRUE in the float column", kRate, "True", "refused", "TRUE", kTruth},
        {"a whole number beside them", kSeats, "7", "7", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        expect(xlsCell(c.column, QString::fromLatin1(c.cell)), c.column, c.stored, c.why, QString::fromLatin1(c.shown));
    }
    // An error value (#DIV/0!) is no number either.
    ui->clear();
    python(QStringLiteral("import sys, xlwt\n"
                          "book = xlwt.Workbook(encoding='utf-8')\n"
                          "sheet = book.add_sheet('S')\n"
                          "for c, t in enumerate(['座位数', '比率', '金额']): sheet.write(0, c, t)\n"
                          "for c, v in enumerate([1, 0.5, 1]): sheet.write(1, c, v)\n"
                          "sheet.write(2, 1, 0.25); sheet.write(2, 2, 2)\n"
                          "sheet.row(2).set_cell_error(0, '#DIV/0!')\n"
                          "book.save(sys.argv[1])"),
           {file("error.xls")});
    expect(imported(file("error.xls"), kSeats), kSeats, "refused", "单元格是错误值, 不是数据", QStringLiteral("#DIV/0!"));
    // The same error value in an .xlsx is refused for the same reason.
    expect(handCell(kSeats, QStringLiteral("<c t=\"e\"><v>#DIV/0!</v></c>")), kSeats, "refused", "单元格是错误值, 不是数据",
           QStringLiteral("#DIV/0!"));
}

namespace {

// One cell written twice, by xlwt into an .xls and by openpyxl into an .xlsx: a first row, then one
// whose cell in the column is the Python value given, shown by the number format given (none: the
// writer's own); in workbooks that count their dates from 1904 when a sixth argument says "1904".
const char* const kBothWorkbooks = R"(import sys, datetime, xlwt, openpyxl
xls, xlsx, column, value, form = sys.argv[1], sys.argv[2], int(sys.argv[3]), eval(sys.argv[4]), sys.argv[5]
from1904 = len(sys.argv) > 6 and sys.argv[6] == '1904'
titles = ['日期', '备注', '座位数', '金额']
rows = [[datetime.date(2024, 1, 2), 'x', 2, 2], [datetime.date(2024, 1, 2), 'x', 2, 2]]
rows[1][column] = value
def shown(r, c):
    return form if r == 1 and c == column and form else 'YYYY-MM-DD' if c == 0 else None
book = xlwt.Workbook(encoding='utf-8')
book.dates_1904 = from1904
sheet = book.add_sheet('S')
for c, t in enumerate(titles): sheet.write(0, c, t)
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        f = shown(r, c)
        sheet.write(r + 1, c, v, xlwt.easyxf(num_format_str=f) if f else xlwt.Style.default_style)
book.save(xls)
wb = openpyxl.Workbook()
if from1904: wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
ws = wb.active
ws.append(titles)
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        cell = ws.cell(row=r + 2, column=c + 1, value=v)
        f = shown(r, c)
        if f: cell.number_format = f
wb.save(xlsx)
)";

}  // namespace

// An .xls and an .xlsx holding the same cell give the same value or the same refusal: the date the
// sheet shows from its serial by the one date rule (never the .xls library's own calendar, which
// makes 2100, 2200 ... leap years), and an integer past a double's digits as the sheet shows it
// (fifteen significant digits) or refused saying so and what to do. What is stored reaches SQLite
// and PostgreSQL as it is, read back by sqlite3 and psql.
TEST_F(LongNumbers, AnXlsCellIsTheValueTheSameCellOfAnXlsxIs) {
    enum { kDay, kNote, kSeatsHere };
    const char* const titles[] = {"日期", "备注", "座位数"};
    const std::string beforeDates = "工作表不把这个数显示为日期(日期从1900-01-01起)";
    const std::string afterDates = "工作表不把这个数显示为日期(日期到9999-12-31止)";
    auto digits = [](const char* shown) {
        return "工作表的数字只有15位有效数字, 这个数在工作表中显示为" + std::string(shown) +
               ", 存不准它的每一位; 请在工作表中把这样的数存为文本后再导入";
    };
    struct Case {
        const char* behaviour;
        int column;
        const char* value;   // the Python value both writers write
        const char* format;  // its number format
        std::string stored;  // what the column holds; "refused" with the value shown and why
        const char* shown;
        std::string why;
        const char* xlsxWrites = nullptr;  // where the .xlsx writes the cell otherwise than it shows
    };
    const Case cases[] = {
        {"a date after 2100-02-28", kDay, "datetime.date(2173, 10, 14)", "YYYY-MM-DD", "2173-10-14", "", ""},
        {"the last day of 2999", kDay, "datetime.date(2999, 12, 31)", "YYYY-MM-DD", "2999-12-31", "", ""},
        {"the last date a sheet shows", kDay, "datetime.date(9999, 12, 31)", "YYYY-MM-DD", "9999-12-31", "", ""},
        {"the first of March 2100", kDay, "datetime.date(2100, 3, 1)", "YYYY-MM-DD", "2100-03-01", "", ""},
        {"serial 2958466", kDay, "2958466", "YYYY-MM-DD", "refused", "2958466", afterDates},
        {"serial 0", kDay, "0", "YYYY-MM-DD", "refused", "0", beforeDates},
        {"serial -1", kDay, "-1", "YYYY-MM-DD", "refused", "-1", beforeDates},
        {"a date with a time shown as a date", kDay, "datetime.datetime(2173, 10, 14, 18, 0)", "YYYY-MM-DD", "refused",
         "2173-10-14 18:00:00", "单元格是日期和时间, 日期列只能存日期"},
        {"a date and time", kDay, "datetime.datetime(2999, 12, 31, 6, 0)", "YYYY-MM-DD HH:MM:SS", "refused",
         "2999-12-31 06:00:00", "单元格是日期和时间, 日期列只能存日期"},
        {"an identity number in a text column", kNote, "110101199001011000", "", "110101199001011000", "", ""},
        {"eighteen digits in a text column", kNote, "123456789012345000", "", "123456789012345000", "", ""},
        {"an identity number in an integer column", kSeatsHere, "110101199001011000", "", "refused", "110101199001011000",
         digits("110101199001011000"), "1.10101199001011e+17"},
        {"eighteen digits in an integer column", kSeatsHere, "123456789012345000", "", "refused", "123456789012345000",
         digits("123456789012345000"), "1.23456789012345e+17"},
        {"2^53 + 2 in an integer column", kSeatsHere, "9007199254740994", "", "refused", "9007199254740990",
         digits("9007199254740990")},
        {"an integer a double holds", kSeatsHere, "9007199254740991", "", "9007199254740991", "", ""},
    };
    for (const Case& c : cases) {
        for (const char* kind : {"xls", "xlsx"}) {
            SCOPED_TRACE(std::string(c.behaviour) + " in an ." + kind);
            ui->clear();
            python(QString::fromUtf8(kBothWorkbooks), {file("cell.xls"), file("cell.xlsx"), QString::number(c.column),
                                                        QString::fromLatin1(c.value), QString::fromLatin1(c.format)});
            auto grid = sheetGrid();
            ImportGridFile(1, grid.get(), file(QStringLiteral("cell.") + QLatin1String(kind)), {}, {}, true);
            if (c.stored == "refused") {
                EXPECT_EQ(rowsOf(*grid).recordCount(), 1u) << "the row before stays, the row itself goes";
                EXPECT_EQ(boxes(), std::vector<std::string>{QStringLiteral("第3行“%1”列的值“%2”不能存入该列, 从这一行起没有导入.\n")
                                                                .arg(QString::fromUtf8(titles[c.column]),
                                                                     QString::fromLatin1(c.xlsxWrites && std::string(kind) == "xlsx"
                                                                                             ? c.xlsxWrites : c.shown))
                                                                .toStdString() +
                                                            c.why + "\n第2行的1条记录已导入, 其后没有别的记录."});
                continue;
            }
            EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
            ASSERT_EQ(rowsOf(*grid).recordCount(), 2u);
            EXPECT_EQ(stored(*grid, 1, c.column), c.stored);
            storedAsWritten(c.column == kDay ? "date" : c.column == kNote ? "varchar(100)" : "bigint",
                            rowsOf(*grid).cell(1, static_cast<std::size_t>(c.column)), c.stored);
        }
    }
}

// A workbook that counts its dates from 1904 (as one saved on an older Mac): a date cell is the date
// it shows, serial 0 its first day, and a serial it does not show as a date is refused naming the
// day its own dates count from; the .xls and the .xlsx agree.
TEST_F(LongNumbers, A1904WorkbooksDateCellsCountFromItsOwnFirstDay) {
    const std::string before1904 = "工作表不把这个数显示为日期(这个工作簿的日期从1904-01-01起)";
    const std::string afterDates = "工作表不把这个数显示为日期(日期到9999-12-31止)";
    struct Case {
        const char* behaviour;
        const char* value;   // the Python value both writers write, shown as YYYY-MM-DD
        std::string stored;  // the date stored; "refused" with the value shown and why
        std::string why;
    };
    const Case cases[] = {
        {"a date", "datetime.date(2024, 1, 2)", "2024-01-02", ""},
        {"serial 0, the first day", "0", "1904-01-01", ""},
        {"serial 1", "1", "1904-01-02", ""},
        {"the last date a sheet shows", "2957003", "9999-12-31", ""},
        {"serial -1", "-1", "refused", before1904},
        {"serial -0.5", "-0.5", "refused", before1904},
        {"serial -1462, 1900-01-01 in the other count", "-1462", "refused", before1904},
        {"a serial after 9999-12-31", "2957004", "refused", afterDates},
    };
    for (const Case& c : cases) {
        for (const char* kind : {"xls", "xlsx"}) {
            SCOPED_TRACE(std::string(c.behaviour) + " in an ." + kind);
            ui->clear();
            python(QString::fromUtf8(kBothWorkbooks), {file("cell.xls"), file("cell.xlsx"), QStringLiteral("0"), QString::fromLatin1(c.value),
                                                        QStringLiteral("YYYY-MM-DD"), QStringLiteral("1904")});
            auto grid = sheetGrid();
            ImportGridFile(1, grid.get(), file(QStringLiteral("cell.") + QLatin1String(kind)), {}, {}, true);
            if (c.stored == "refused") {
                EXPECT_EQ(rowsOf(*grid).recordCount(), 1u) << "the row before stays, the row itself goes";
                EXPECT_EQ(boxes(), std::vector<std::string>{"第3行“日期”列的值“" + std::string(c.value) + "”不能存入该列, 从这一行起没有导入.\n" +
                                                            c.why + "\n第2行的1条记录已导入, 其后没有别的记录."});
                continue;
            }
            EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes()[0]);
            ASSERT_EQ(rowsOf(*grid).recordCount(), 2u);
            EXPECT_EQ(stored(*grid, 0, 0), "2024-01-02") << "the first row's date, written in the 1904 count";
            EXPECT_EQ(stored(*grid, 1, 0), c.stored);
        }
    }
}
