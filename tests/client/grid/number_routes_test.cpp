// A number reaches a grid's number column by four routes — the cell editor typed and pasted, a text
// file and a workbook — and each route reads it by the one reader: the same number, or the same
// refusal naming the column, the value and why (an import names the row too), never another number.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "client/grid/grid_import.h"
#include "grid_files_fixture.h"
#include "tests/client/cell_editor_input.h"
#include "tests/client/key_input.h"

using namespace grid_files_test;

namespace {

// A grid of the three kinds of number column, over a 64-bit integer field (SQLite's integers), a
// double and a currency field.
std::unique_ptr<TOVDBGrids> numberGrid() {
    auto grid = std::make_unique<TOVDBGrids>();
    grid->LoadLayout(grid_test::layout({"<name>seats</name><label>座位数</label><datatype>整形</datatype><field>r.seats</field>",
                                        "<name>rate</name><label>比率</label><datatype>浮点</datatype><field>r.rate</field>",
                                        "<name>amount</name><label>金额</label><datatype>货币</datatype><field>r.amount</field>"}));
    grid->UseOwnDataSet({{"seats", orvex::AdoType::adBigInt}, {"rate", orvex::AdoType::adDouble},
                         {"amount", orvex::AdoType::adCurrency}});
    return grid;
}

enum Column { kSeats, kRate, kAmount };
const char* const kTitles[] = {"座位数", "比率", "金额"};

// The reasons the messages give.
const std::string kComma = "逗号只能用作千位分隔符, 每三位数字一个, 如 1,234,567.89";
const std::string kNoNumber = "输入的浮点数无效";
const std::string kIntegerRange = "超出整数的范围(-9223372036854775808 至 9223372036854775807)";
const std::string kFraction = "整数列不能有小数";
const std::string kCents = "金额只能精确到分(两位小数)";
const std::string kTruth = "单元格是逻辑值(TRUE/FALSE), 不是数字";
const std::string kDate = "单元格是日期, 不是数字";

std::string importRefusal(const char* title, const QString& value, const std::string& why) {
    return QStringLiteral("第3行“%1”列的值“%2”不能存入该列, 从这一行起没有导入.\n").arg(QString::fromUtf8(title), value).toStdString() + why;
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
        auto grid = numberGrid();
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
        {"a third decimal of money", kAmount, "3.305", "refused", kCents},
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
        {"a double two steps from the cents", kAmount, "3.3000000000000007", "refused", "3.3000000000000007", kCents},
        {"a double that shows 1.005", kAmount, "1.005", "refused", "1.005", kCents},
        {"half a cent", kAmount, "0.005", "refused", "0.005", kCents},
        {"a whole double in the integer column", kSeats, "12.0", "12", "", ""},
        {"a double one step above a whole number", kSeats, "3.0000000000000004", "refused", "3.0000000000000004", kFraction},
        {"1e19 in the integer column", kSeats, "1e19", "refused", "1e+19", kIntegerRange},
        {"-1e19 in the integer column", kSeats, "-1e19", "refused", "-1e+19", kIntegerRange},
        {"1e20 in the integer column", kSeats, "1e20", "refused", "1e+20", kIntegerRange},
        {"the largest double below 2^63", kSeats, "9223372036854774784.0", "9223372036854774784", "", ""},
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
        ASSERT_EQ(rowsOf(*grid).recordCount(), 2u);
        EXPECT_EQ(stored(*grid, 1, c.column), c.stored);
        EXPECT_TRUE(boxes().empty());
        if (c.column == kRate) {
            EXPECT_EQ(rowsOf(*grid).cell(1, kRate).toDouble(), 0.1 + 0.2) << "the double itself";
        }
    }
}
