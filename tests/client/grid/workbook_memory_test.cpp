// What reading a workbook holds: a text the file keeps once and names from many cells is held
// once; the bytes the cells come to are counted as they are stored and a sheet that would pass the
// bound is refused in Chinese, saying what the operator can do; what is counted is no less than
// what is held. Crafted files from tests/fixtures/grid/crafted_workbooks.py (xlwt, zipfile) and the
// two shared-string workbooks beside it.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <limits>

#include <QFileInfo>
#include <QProcessEnvironment>

#include "client/grid/grid_import.h"
#include "client/grid/xlsx_reader.h"
#include "grid_files_fixture.h"

using namespace grid_files_test;

namespace {

// The bytes the allocator has handed out and not had back, in every arena and mapping.
std::size_t allocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

QString fixture(const char* name) { return QStringLiteral(ORVEX_GRID_FIXTURES "/") + QString::fromUtf8(name); }

// Writes a crafted workbook (the script's first argument, then its own) into the folder.
QString crafted(const QTemporaryDir& dir, const QString& name, const QStringList& arguments) {
    const QString path = dir.filePath(name);
    if (QFileInfo::exists(path)) return path;
    python(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')"),
           QStringList{fixture("crafted_workbooks.py"), arguments.front(), path} + arguments.mid(1));
    return path;
}

const std::string kLong = QString(32767, QChar(0x4E2D)).toStdString();  // "中" 32,767 times

std::string tooLarge(std::size_t megabytes) {
    return "工作表的数据读入后超过" + std::to_string(megabytes) +
           " MB(每个单元格的内容都计算在内, 许多单元格引用的同一段文字按每个单元格计算一次). "
           "请只留下要导入的列和行, 或把数据分成几个较小的文件, 再分别导入.";
}

class WorkbookMemory : public Files {
protected:
    static QTemporaryDir& folder() {
        static QTemporaryDir dir;
        return dir;
    }
    // The 100,000-cell workbooks, made once for the suite.
    static QString sharedXls100k() {
        static const QString path = crafted(folder(), QStringLiteral("shared-string-100k.xls"), {QStringLiteral("shared-xls"), QStringLiteral("100000")});
        return path;
    }
    static QString sharedXlsx100k() {
        static const QString path = crafted(folder(), QStringLiteral("shared-string-100k.xlsx"), {QStringLiteral("shared-xlsx"), QStringLiteral("100000")});
        return path;
    }
};

}  // namespace

TEST_F(WorkbookMemory, ASharedTextIsHeldOnceHoweverManyCellsNameIt) {
    // With the bound out of the way, the sheet holds the 32,767 characters once and a place for
    // each cell; it counts each cell's text as an import of it would store it.
    WorkbookLimits unbounded;
    unbounded.maxSheetBytes = std::numeric_limits<std::size_t>::max();
    struct Case { const char* behaviour; QString path; std::size_t cells; };
    const Case cases[] = {
        {"10,000 LABELSST cells of an .xls", fixture("shared-string-10k.xls"), 10000},
        {"10,000 t=\"s\" cells of an .xlsx", fixture("shared-string-10k.xlsx"), 10000},
        {"100,000 LABELSST cells of an .xls", sharedXls100k(), 100000},
        {"100,000 t=\"s\" cells of an .xlsx", sharedXlsx100k(), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::size_t before = allocatedBytes();
        const SheetData sheet = readWorkbookFile(c.path, unbounded);
        const std::size_t held = allocatedBytes() - before;
        std::size_t cells = 0;
        for (std::size_t r = 0; r < sheet.rowCount(); ++r) cells += sheet.cellCount(r);
        EXPECT_EQ(cells, c.cells);
        const std::size_t last = sheet.rowCount() - 1;
        EXPECT_EQ(sheet.cell(last, sheet.cellCount(last) - 1).text(), kLong);
        EXPECT_EQ(sheet.cell(0, 0).text(), kLong);
        // Each cell's place and the text once; a copy a cell would be 98 KB.
        EXPECT_LT(held, c.cells * 100 + (4u << 20)) << held << " bytes held";
        EXPECT_GT(sheet.heldBytes(), c.cells * kLong.size()) << "counted as the import stores it";
    }
}

TEST_F(WorkbookMemory, ASheetWhoseCellsWouldPassTheBoundIsRefusedInChineseAtOnce) {
    struct Case { const char* behaviour; QString path; };
    const Case cases[] = {
        {"10,000 LABELSST cells of an .xls", fixture("shared-string-10k.xls")},
        {"10,000 t=\"s\" cells of an .xlsx", fixture("shared-string-10k.xlsx")},
        {"100,000 LABELSST cells of an .xls", sharedXls100k()},
        {"100,000 t=\"s\" cells of an .xlsx", sharedXlsx100k()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        try {
            const SheetData sheet = readWorkbookFile(c.path);
            ADD_FAILURE() << "read " << sheet.rowCount() << " rows";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(std::string(e.what()), tooLarge(256));
        }
        // Through the import: the operator's box, and nothing imported.
        ui->clear();
        auto grid = emptyGrid();
        ImportGridFile(1, grid.get(), c.path, {}, {}, true);
        EXPECT_EQ(boxes(), std::vector<std::string>{"这个工作簿不能导入, 没有导入任何数据:\n" + tooLarge(256)});
        EXPECT_EQ(grid->_RowCount(), 0);
    }
    // A smaller bound is met as the cells are stored: 8 MB is 85 of the .xlsx's cells.
    WorkbookLimits small;
    small.maxSheetBytes = 8u << 20;
    try {
        readWorkbookFile(fixture("shared-string-10k.xlsx"), small);
        ADD_FAILURE() << "read";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(std::string(e.what()), tooLarge(8));
    }
}

TEST_F(WorkbookMemory, WhatTheSheetCountsIsNoLessThanWhatItHolds) {
    // A million date cells whose serials no date has, each kept as its text with why it is refused;
    // 65,000 rows of 17 numbers and texts; a text file of 200,000 rows of 6 values: the bytes
    // held while the sheet lives stay within what it counted (and so within the bound).
    const QString dates = crafted(folder(), QStringLiteral("dates.xls"), {QStringLiteral("dates-xls"), QStringLiteral("1000000")});
    const QString wide = crafted(folder(), QStringLiteral("wide.xls"), {QStringLiteral("wide-xls"), QStringLiteral("65000"), QStringLiteral("17")});
    const QString csv = folder().filePath(QStringLiteral("long.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("代码,姓名,金额,城市,电话,备注\n");
        for (int r = 1; r < 200000; ++r)
            out.write(QStringLiteral("%1,姓名%2,%3.25,城市%4,1380000%5,备注文字%1\n").arg(r).arg(r % 977).arg(r % 1000).arg(r % 53).arg(r % 9973).toUtf8());
    }
    struct Case { const char* behaviour; QString path; bool text; };
    const Case cases[] = {
        {"1,000,000 date cells kept as their text", dates, false},
        {"65,000 x 17 cells", wide, false},
        {"200,000 x 6 values of a text file", csv, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::size_t before = allocatedBytes();
        const SheetData sheet = c.text ? readDelimitedTextFile(c.path) : readWorkbookFile(c.path);
        const std::size_t held = allocatedBytes() - before;
        EXPECT_LE(held, sheet.heldBytes() + sheet.heldBytes() / 20 + (2u << 20)) << held << " held, " << sheet.heldBytes() << " counted";
        EXPECT_LE(sheet.heldBytes(), WorkbookLimits{}.maxSheetBytes);
        if (QString(c.behaviour).startsWith(QLatin1String("1,000,000"))) {
            ASSERT_EQ(sheet.rowCount(), 62501u);
            ASSERT_NE(sheet.writtenAt(62500, 15), nullptr);
            EXPECT_EQ(sheet.writtenAt(62500, 15)->text, "1000000000999999");
            EXPECT_EQ(sheet.writtenAt(62500, 15)->refusal, "工作表不把这个数显示为日期(日期到9999-12-31止)");
        }
    }
}

TEST_F(WorkbookMemory, AWorkbookOfMoreThanAMillionCellsImportsTheColumnsTheGridTakes) {
    // 65,000 rows of 17 columns (1,105,000 cells), of which the grid takes 代码, 姓名 and 金额.
    const QString wide = crafted(folder(), QStringLiteral("wide.xls"), {QStringLiteral("wide-xls"), QStringLiteral("65000"), QStringLiteral("17")});
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), wide, {}, {}, true);
    EXPECT_EQ(boxes(), std::vector<std::string>{"文件中缺少下列字段:\n日期, 备注, 是否继续?"});
    ASSERT_EQ(grid->_RowCount(), 64999);
    const orvex::Recordset rows = rowsOf(*grid);
    EXPECT_EQ(rows.cell(64998, 0).toInt64(), 64999);
    EXPECT_EQ(rows.cell(64998, 1).toText(), "名499");
    EXPECT_EQ(rows.cell(64998, 2).currency().scaled, 649990000 / 4);
}

// Run by the test below in a process of its own (a fresh heap, whatever the tests before it freed):
// with its address space ending 48 MB past what it has mapped, importing 65,000 x 17 cells (about
// 140 MB once read) runs out of memory, and the box says so.
TEST_F(WorkbookMemory, DISABLED_ImportUnderABoundedAddressSpace) {
    const QString wide = qEnvironmentVariable("ORVEX_WIDE_WORKBOOK");
    if (wide.isEmpty()) GTEST_SKIP() << "run by MemoryRunningOutWhileAWorkbookIsReadIsToldAndTheProgramGoesOn";
    QFile status(QStringLiteral("/proc/self/status"));
    std::size_t mapped = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) mapped = line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
    ASSERT_GT(mapped, 0u);
    const rlimit bound{mapped + (48u << 20), mapped + (48u << 20)};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &bound), 0);
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), wide, {}, {}, true);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), (import_text::bookRefused + QLatin1Char('\n') + import_text::outOfMemory).toStdString());
}

TEST_F(WorkbookMemory, MemoryRunningOutWhileAWorkbookIsReadIsToldAndTheProgramGoesOn) {
    const QString wide = crafted(folder(), QStringLiteral("wide.xls"), {QStringLiteral("wide-xls"), QStringLiteral("65000"), QStringLiteral("17")});
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        environment.remove(QString::fromLatin1(shard));
    environment.insert(QStringLiteral("ORVEX_WIDE_WORKBOOK"), wide);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=WorkbookMemory.DISABLED_ImportUnderABoundedAddressSpace"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromUtf8(child.readAll());
    // The process ends on its own, the box told; an uncaught exception would have ended it.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
