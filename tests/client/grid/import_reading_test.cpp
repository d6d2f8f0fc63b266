// How an import reads a sheet's cells and rows: a time or date cell into a text column as the
// sheet shows it, two columns titled for one grid column refused naming the title, and rows after
// the empty row that ends the import told. Workbooks written by openpyxl and xlwt.
#include "client/grid/grid_import.h"
#include "grid_files_fixture.h"

using namespace grid_files_test;

namespace {

// Writes the rows (a Python list of lists) as an .xlsx with openpyxl and as an .xls with xlwt, a
// time of day in the "hh:mm:ss" format and a date in "yyyy-mm-dd", as each program writes them.
const char kWriteBoth[] = R"(
import datetime, sys
import openpyxl, xlwt
rows = eval(sys.argv[3])
book = openpyxl.Workbook()
sheet = book.active
for r, row in enumerate(rows, start=1):
    for c, value in enumerate(row, start=1):
        if value is None: continue
        cell = sheet.cell(row=r, column=c, value=value)
        if isinstance(value, datetime.time): cell.number_format = 'hh:mm:ss'
        elif isinstance(value, datetime.datetime): cell.number_format = 'yyyy-mm-dd hh:mm:ss'
        elif isinstance(value, datetime.date): cell.number_format = 'yyyy-mm-dd'
book.save(sys.argv[1])
old = xlwt.Workbook(encoding='utf-8')
sheet = old.add_sheet('S')
styles = {datetime.time: xlwt.easyxf(num_format_str='hh:mm:ss'), datetime.datetime: xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'),
          datetime.date: xlwt.easyxf(num_format_str='yyyy-mm-dd')}
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is None: continue
        if type(value) in styles: sheet.write(r, c, value, styles[type(value)])
        else: sheet.write(r, c, value)
old.save(sys.argv[2])
)";

class ImportReading : public Files {
protected:
    // The .xlsx and .xls of the rows.
    QStringList both(const QString& name, const QString& rows) {
        const QString xlsx = file(name + QStringLiteral(".xlsx")), xls = file(name + QStringLiteral(".xls"));
        python(QString::fromLatin1(kWriteBoth), {xlsx, xls, rows});
        return {xlsx, xls};
    }
};

}  // namespace

TEST_F(ImportReading, ATimeOrDateCellGoesIntoATextColumnAsTheSheetShowsIt) {
    for (const QString& path : both(QStringLiteral("times"),
                                    QStringLiteral("[['代码', '备注'], [1, datetime.time(11, 11, 11)], [2, datetime.date(2024, 1, 31)],"
                                                   " [3, datetime.datetime(2024, 1, 31, 8, 30, 5)]]"))) {
        SCOPED_TRACE(path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        ImportGridFile(1, grid.get(), path, {}, {}, true);
        ASSERT_EQ(grid->_RowCount(), 3);
        const orvex::Recordset rows = rowsOf(*grid);
        EXPECT_EQ(rows.cell(0, 4), orvex::Variant("11:11:11"));
        EXPECT_EQ(rows.cell(1, 4), orvex::Variant("2024-01-31"));
        EXPECT_EQ(rows.cell(2, 4), orvex::Variant("2024-01-31 08:30:05"));
    }
}

TEST_F(ImportReading, TwoColumnsTitledForOneGridColumnAreRefusedNamingTheTitle) {
    const QStringList workbooks = both(QStringLiteral("twice"), QStringLiteral("[['代码', '备注', '金额', '备注'], [1, 'a', 2, 'b']]"));
    QFile csv(file(QStringLiteral("twice.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("代码,备注,金额,备注\n1,a,2,b\n");
    csv.close();
    const std::string refusal = "第一行的第2列和第4列都以“备注”为标题, 不知道该导入哪一列, 没有导入任何数据. 请改掉其中一列的标题后再导入.";
    for (const QString& path : workbooks) {
        SCOPED_TRACE(path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        ImportGridFile(1, grid.get(), path, {}, {}, true);
        EXPECT_EQ(boxes(), std::vector<std::string>{refusal});
        EXPECT_EQ(grid->_RowCount(), 0);
    }
    // A text file's refusal is raised for the window to show, as its other refusals are.
    auto grid = emptyGrid();
    try {
        ImportGridFile(2, grid.get(), file(QStringLiteral("twice.csv")), {}, {}, true);
        ADD_FAILURE() << "imported";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), refusal);
    }
    EXPECT_EQ(grid->_RowCount(), 0);
    // Titles the grid does not take may repeat.
    ui->clear();
    const QStringList untaken = both(QStringLiteral("untaken"), QStringLiteral("[['代码', '其他', '其他'], [1, 'a', 'b']]"));
    auto taken = emptyGrid();
    ImportGridFile(1, taken.get(), untaken.front(), {}, {}, true);
    EXPECT_EQ(taken->_RowCount(), 1);
}

TEST_F(ImportReading, RowsAfterTheEmptyRowThatEndsTheImportAreTold) {
    for (const QString& path : both(QStringLiteral("gap"), QStringLiteral("[['代码', '备注'], [1, 'a'], [2, 'b'], [], [4, 'd'], [None, 'e'], [], [7, 'g']]"))) {
        SCOPED_TRACE(path.toStdString());
        ui->clear();
        auto grid = emptyGrid();
        ImportGridFile(1, grid.get(), path, {}, {}, true);
        EXPECT_EQ(grid->_RowCount(), 2);
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes().back(), "工作表第4行是空行, 导入到这里为止: 导入了它上面的2行数据, 它下面还有3行数据没有导入. 要导入它们, 请删除空行后再导入.");
    }
    // A sheet that ends at its first empty row says nothing more.
    ui->clear();
    const QStringList ends = both(QStringLiteral("ends"), QStringLiteral("[['代码', '备注'], [1, 'a']]"));
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), ends.back(), {}, {}, true);
    EXPECT_EQ(grid->_RowCount(), 1);
    EXPECT_EQ(boxes(), std::vector<std::string>{"文件中缺少下列字段:\n基本|姓名, 金额, 日期, 是否继续?"});
}
