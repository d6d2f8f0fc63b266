// The compound file of an .xls: the workbook stream read is the root storage's own, found by its
// name as the container compares names (without regard to case), in both versions of the
// container. The files are made by tests/fixtures/grid/crafted_workbooks.py around streams xlwt
// writes.
#include "client/grid/xlsx_reader.h"
#include "grid_files_fixture.h"

using namespace grid_files_test;

TEST_F(Files, AnXlsIsReadFromTheRootsOwnWorkbookStream) {
    struct Case { const char* kind; const char* behaviour; };
    const Case cases[] = {
        {"embedded-first", "an embedded object's workbook stream comes first in the directory: the file's own is read"},
        {"capitals", "the stream named WORKBOOK"},
        {"lower", "the stream named workbook"},
        {"v4", "a version 4 container of 4,096-byte sectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const QString path = file(QStringLiteral("%1.xls").arg(QLatin1String(c.kind)));
        python(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')"),
               {QStringLiteral(ORVEX_GRID_FIXTURES "/crafted_workbooks.py"), QStringLiteral("container"), path, QLatin1String(c.kind)});
        try {
            const SheetData sheet = readWorkbookFile(path);
            EXPECT_EQ(sheet.rowCount(), 3u);
            EXPECT_EQ(sheet.cell(0, 1).toText(), "姓名");
            EXPECT_EQ(sheet.cell(1, 0).toDouble(), 1);
            EXPECT_EQ(sheet.cell(1, 1).toText(), "本文件");
            EXPECT_EQ(sheet.cell(2, 1).toText(), "自己的");
        } catch (const WorkbookError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
