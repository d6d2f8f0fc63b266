// Imports of hostile files, generated here: values far longer than a message can show, workbook
// parts whose declared size is over the bound or lies, the workbook format's "_xHHHH_" escapes both
// ways (checked with openpyxl), and a marked UTF-8 text file with a line in another encoding.
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "client/controls/qt_ui_service.h"
#include "client/controls/quoted_text.h"
#include "client/grid/grid_import.h"
#include "client/grid/ovdbgridimpexp.h"
#include "client/grid/ovimpexp.h"
#include "client/grid/xlsx_reader.h"
#include "grid_files_fixture.h"
#include "platform/codepage.h"

using namespace grid_files_test;

namespace {

// Writes a minimal workbook with python's zipfile: the sheet's XML (inside <sheetData>), when
// given the shared strings' items (inside <sst>), and as many rows of a number each after the given
// ones as the fourth argument says. A long shared string is given as its letter and count, so that
// it costs the command line nothing.
const char kWriteWorkbook[] = R"(
import sys, zipfile
out, rows, strings = sys.argv[1], sys.argv[2], sys.argv[3]
count = int(sys.argv[4]) if len(sys.argv) > 4 else 0
rows += ''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(2, count + 2))
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
def expand(s):
    # "@x*2000000@" stands for two million letters x
    while '@' in s:
        a = s.index('@'); b = s.index('@', a + 1)
        letter, count = s[a + 1:b].split('*')
        s = s[:a] + letter * int(count) + s[b + 1:]
    return s
z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name="S" sheetId="1"/></sheets></workbook>' % ns)
if strings:
    z.writestr('xl/sharedStrings.xml', '<sst %s>%s</sst>' % (ns, expand(strings)))
z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, expand(rows)))
z.close()
)";

// Sets the size a zip entry declares unpacked, in its local header and its central directory; with
// a fourth argument, only where it declared more.
const char kDeclareSize[] = R"(
import struct, sys
path, name, size = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
at_most = len(sys.argv) > 4
data = bytearray(open(path, 'rb').read())
for signature, offset, name_at in ((b'PK\x03\x04', 22, 30), (b'PK\x01\x02', 24, 46)):
    at = data.find(signature)
    found = False
    while at >= 0:
        length = struct.unpack_from('<H', data, at + name_at - (4 if signature == b'PK\x03\x04' else 18))[0]
        if bytes(data[at + name_at:at + name_at + length]) == name:
            declared = struct.unpack_from('<I', data, at + offset)[0]
            struct.pack_into('<I', data, at + offset, min(size, declared) if at_most else size)
            found = True
        at = data.find(signature, at + 4)
    assert found, signature
open(path, 'wb').write(data)
)";

QString row(int r, const QString& cells) { return QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cells); }
QString sharedCell(const char* ref, int index) { return QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(QLatin1String(ref)).arg(index); }
QString numberCell(const char* ref, int value) { return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(QLatin1String(ref)).arg(value); }

// The message boxes Qt itself shows while it lives: each box's text, read from the box and closed
// as soon as it is up; file dialogs answer with the given file.
class RealBoxes : public QtUiService {
public:
    explicit RealBoxes(QString file = {}) : file_(std::move(file)) {}
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown << box->text();
            box->defaultButton()->click();  // the first button: Yes to the missing-fields question
        });
        closer.start(5);
        return QtUiService::messageBox(caption, text, flags);
    }
    bool openFileDialog(const orvex::ui::FileDialogRequest&, std::string& fileName) override {
        fileName = file_.toStdString();
        return true;
    }
    QStringList shown;

private:
    QString file_;
};

// With ORVEX_SHOTS (under xvfb-run), the last box the test was shown, as the desktop's box shows
// it, saved under the name in that folder.
void pictureLastBox(const orvex::ui::RecordingUiService& ui, const char* name) {
    const char* folder = std::getenv("ORVEX_SHOTS");
    if (folder == nullptr || *folder == '\0' || ui.shown().empty()) return;
    const auto told = ui.shown().back();
    QTimer::singleShot(200, [folder, name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_TRUE(box->grab().save(QString::fromStdString(std::string(folder) + "/" + name)));
            box->close();
        }
    });
    QtUiService().messageBox(told.caption, told.text, told.flags);
}

}  // namespace

// ---- Values longer than a message shows ----

TEST_F(Files, ACellFailureQuotesABoundedBeginningOfTheCellInTheShownBox) {
    // A value as long as a cell holds (32,767 letters) that its column (代码, an integer) cannot
    // take: as a workbook's shared string and as a text file's cell.
    const QString longHeader = QStringLiteral("代码") + QString(100000, QLatin1Char('h'));
    const QString xlsx = file(QStringLiteral("long.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook),
           {xlsx, row(1, sharedCell("A1", 0)) + row(2, sharedCell("A2", 1)),
            QStringLiteral("<si><t>代码</t></si><si><t>@x*32767@</t></si>")});
    const QString csv = file(QStringLiteral("long.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A text file's value holds at most what a sheet's cell does (32,767 characters): as long
        // as that, header and value.
        f.write("\xEF\xBB\xBF");
        f.write(QStringLiteral("代码,%1\n1,a\n").arg(QString(30000, QLatin1Char('h'))).toUtf8());
        f.write(QByteArray(30000, 'x') + ",b\n");
    }
    const QString value100 = QString(orvex::client::kQuotedChars, QLatin1Char('x')) + orvex::client::quotedCutMark();
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {xlsx, QStringLiteral("第2行“代码”列的值“") + value100 + QStringLiteral("”不能存入该列, 从这一行起没有导入.\n无效的整数\n"
                                                                                       "没有导入任何记录, 其后没有别的记录.")},
        {csv, QStringLiteral("第3行“代码”列的值“") + value100 + QStringLiteral("”不能存入该列, 从这一行起没有导入.\n无效的整数\n"
                                                                                     "第2行的1条记录已导入, 其后没有别的记录.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Through the import window on the offscreen screen, with Qt's own message boxes.
        auto boxes = std::make_shared<RealBoxes>(c.path);
        orvex::ui::installUiService(boxes);
        TfrmImport form;
        form.grdimport()->LoadLayout(layout());
        form.grdimport()->UseOwnDataSet(fields());
        form.show();
        form.OpenImportFile();
        orvex::ui::installUiService(ui);
        ASSERT_FALSE(boxes->shown.isEmpty());
        EXPECT_EQ(boxes->shown.back(), c.message) << "the box holds the bounded text";
        EXPECT_LT(boxes->shown.back().size(), 200);
    }
}

TEST_F(Files, AHeaderOfAFailingCellIsQuotedBoundedToo) {
    const QString xlsx = file(QStringLiteral("long_header.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook),
           {xlsx, row(1, sharedCell("A1", 0)) + row(2, sharedCell("A2", 1)),
            QStringLiteral("<si><t>@h*32767@</t></si><si><t>abc</t></si>")});
    // A grid column of that caption, so the value goes into the integer field.
    TOVDBGrids grid;
    grid.LoadLayout(grid_test::layout({QStringLiteral("<name>code</name><label>%1</label><datatype>整形</datatype>")
                                           .arg(QString(32767, QLatin1Char('h')))}));
    grid.UseOwnDataSet({{"code", orvex::AdoType::adInteger}});
    ImportGridFile(1, &grid, xlsx, {}, {}, true);
    EXPECT_EQ(boxes(), std::vector<std::string>{(QStringLiteral("第2行“") + QString(orvex::client::kQuotedChars, QLatin1Char('h')) +
                                                 orvex::client::quotedCutMark() +
                                                 QStringLiteral("”列的值“abc”不能存入该列, 从这一行起没有导入.\n无效的整数\n"
                                                                "没有导入任何记录, 其后没有别的记录."))
                                                    .toStdString()});
}

// ---- Workbook parts judged by their declared size ----

TEST_F(Files, APartDeclaredOverTheBoundIsRefusedBeforeItIsUnpacked) {
    // A sheet of three rows whose part says it unpacks to 1 GB: refused on its word, with nothing
    // unpacked (unpacked, it would read whole); and a sheet that unpacks to more than a smaller
    // bound and says so.
    const QString sheet = row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c>")) +
                          row(2, numberCell("A2", 1)) + row(3, numberCell("A3", 2)) + row(4, numberCell("A4", 3));
    const QString lying = file(QStringLiteral("declares_1gb.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook), {lying, sheet, QString()});
    python(QString::fromLatin1(kDeclareSize), {lying, QStringLiteral("xl/worksheets/sheet1.xml"), QString::number(1u << 30)});
    const QString honest = file(QStringLiteral("honest_large.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook),
           {honest, row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c>")), QString(), QStringLiteral("20000")});
    WorkbookLimits small;
    small.maxPartBytes = 64 << 10;
    struct Case {
        QString path;
        WorkbookLimits limits;
    };
    for (const Case& c : {Case{lying, WorkbookLimits{}}, Case{honest, small}}) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            const SheetData data = readWorkbookFile(c.path, c.limits);
            ADD_FAILURE() << "read " << data.rowCount() << " rows";
        } catch (const WorkbookError& e) {
            EXPECT_STREQ(e.what(), "工作簿的部件 xl/worksheets/sheet1.xml 过大");
        }
    }
    // Through the import, the operator's box says so and nothing is imported.
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), lying, {}, {}, true);
    EXPECT_EQ(boxes(), std::vector<std::string>{"这个工作簿不能导入, 没有导入任何数据:\n工作簿的部件 xl/worksheets/sheet1.xml 过大"});
    EXPECT_EQ(grid->_RowCount(), 0);
}

TEST_F(Files, APartThatDeclaresLessThanItHoldsIsStillReadNoFurtherThanTheBound) {
    // 300 KB of sheet that says it holds 60 KB, under a bound of 64 KB: the reading stops at the
    // declared bytes, within the bound, and refuses the cut part; it never takes the rows beyond.
    const QString path = file(QStringLiteral("declares_less.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook),
           {path, row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c>")), QString(), QStringLiteral("20000")});
    python(QString::fromLatin1(kDeclareSize), {path, QStringLiteral("xl/worksheets/sheet1.xml"), QString::number(60 << 10)});
    ASSERT_GT(QFileInfo(path).size(), 0);
    WorkbookLimits limits;
    limits.maxPartBytes = 64 << 10;
    try {
        const SheetData data = readWorkbookFile(path, limits);
        ADD_FAILURE() << "read " << data.rowCount() << " rows";
    } catch (const WorkbookError& e) {
        // The part ends where it said it would, inside the sheet's XML.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("工作簿的部件 xl/worksheets/sheet1.xml 不是有效的XML")))
            << e.what();
    }
}

// ---- Blanks ----

TEST_F(Files, ARunOfBlanksLongerThanACellHoldsIsRefusedAsItIsUnpacked) {
    // As many blanks in a row as a cell holds are read, between rows or as a text; one more is
    // refused as it is unpacked, naming the bound, whatever follows it.
    const QString header = row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c>"));
    const QString data = row(2, numberCell("A2", 7));
    auto blankHeader = [](int blanks) {
        return row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">@ *%1@</t></is></c>").arg(blanks));
    };
    const QString refusal = QStringLiteral("工作簿的部件 xl/worksheets/sheet1.xml 有超过32767个连续的空白字符(一个单元格最多32767个字符)");
    struct Case {
        const char* behaviour;
        QString rows;
        bool refused;
    };
    const Case cases[] = {
        {"blanks between rows, as many as a cell holds", header + QStringLiteral("@ *32767@") + data, false},
        {"one blank more", header + QStringLiteral("@ *32768@") + data, true},
        {"a header of as many blanks as a cell holds", blankHeader(32767) + data, false},
        {"a header of one blank more", blankHeader(32768) + data, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const QString path = file(QStringLiteral("blanks.xlsx"));
        QFile::remove(path);
        python(QString::fromLatin1(kWriteWorkbook), {path, c.rows, QString()});
        try {
            const SheetData sheet = readWorkbookFile(path);
            EXPECT_FALSE(c.refused) << "read";
            EXPECT_EQ(sheet.rowCount(), 2u);
            EXPECT_EQ(sheet.cell(1, 0).toDouble(), 7);
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(QString::fromUtf8(e.what()), refusal);
        }
    }
    // Through the import the operator is told, instead of waiting for nothing.
    const QString path = file(QStringLiteral("blanks_only.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook), {path, QStringLiteral("@ *100000@"), QString()});
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), path, {}, {}, true);
    EXPECT_EQ(boxes(), std::vector<std::string>{("这个工作簿不能导入, 没有导入任何数据:\n" + refusal).toStdString()});
    EXPECT_EQ(grid->_RowCount(), 0);
    pictureLastBox(*ui, "workbook-blanks-refused.png");
}

TEST_F(Files, ACellLongerThanACellHoldsIsRefusedWhileItIsReadNamingTheBound) {
    const QString data = row(2, numberCell("A2", 7));
    const auto inlineHeader = [](const QString& text) {
        return row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%1</t></is></c>").arg(text));
    };
    const auto refusal = [](const char* part) {
        return QStringLiteral("工作簿的部件 %1 有一个单元格的文字超过32767个字符(一个单元格最多32767个字符)").arg(QLatin1String(part));
    };
    const char* const sheet = "xl/worksheets/sheet1.xml";
    const char* const strings = "xl/sharedStrings.xml";
    struct Case {
        const char* behaviour;
        QString rows, strings;
        const char* refusedIn;  // the part named; null: read
        int headerChars;        // the header's characters when read
    };
    const Case cases[] = {
        {"an inline text as long as a cell holds", inlineHeader(QStringLiteral("@x*32767@")) + data, {}, nullptr, 32767},
        {"one character more", inlineHeader(QStringLiteral("@x*32768@")) + data, {}, sheet, 0},
        {"an inline text of two million characters", inlineHeader(QStringLiteral("@x*2000000@")) + data, {}, sheet, 0},
        {"a shared text as long as a cell holds", row(1, sharedCell("A1", 0)) + data, QStringLiteral("<si><t>@y*32767@</t></si>"),
         nullptr, 32767},
        {"a shared text of one character more", row(1, sharedCell("A1", 0)) + data, QStringLiteral("<si><t>@y*32768@</t></si>"),
         strings, 0},
        {"a shared text of two million characters", row(1, sharedCell("A1", 0)) + data,
         QStringLiteral("<si><t>@y*2000000@</t></si>"), strings, 0},
        {"runs of blanks under their bound, broken by a letter",
         inlineHeader(QStringLiteral("@ *32000@x@ *32000@x@ *32000@x@ *32000@x@ *32000@x@ *32000@x@ *32000@x@ *32000@x@ *32000@x")) + data,
         {}, sheet, 0},
        {"twenty thousand line breaks written as CR LF", inlineHeader(QStringLiteral("a@\r\n*20000@b")) + data, {}, nullptr, 20002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const QString path = file(QStringLiteral("long_cell.xlsx"));
        QFile::remove(path);
        python(QString::fromLatin1(kWriteWorkbook), {path, c.rows, c.strings});
        try {
            const SheetData read = readWorkbookFile(path);
            EXPECT_EQ(c.refusedIn, nullptr) << "read";
            EXPECT_EQ(QString::fromStdString(read.cell(0, 0).text()).size(), c.headerChars);
            EXPECT_EQ(read.cell(1, 0).toDouble(), 7);
        } catch (const WorkbookError& e) {
            ASSERT_NE(c.refusedIn, nullptr) << e.what();
            EXPECT_EQ(QString::fromUtf8(e.what()), refusal(c.refusedIn));
        }
    }
}

TEST_F(Files, NestingAndACellsTextBrokenByMarkupAreCountedWhileTheyAreRead) {
    // Each hostile file unpacks to 2 MB, its part declaring a megabyte, the part bound: unpacking
    // stops there. Refused naming its own bound, the bound was met within that megabyte, whatever
    // the whole would have cost.
    const QString data = row(2, numberCell("A2", 7));
    const QString broken = QStringLiteral("@") + QString(99999, QLatin1Char('x')) + QStringLiteral(">*20@");
    const QString brokenNumber = QStringLiteral("@") + QString(99999, QLatin1Char('1')) + QStringLiteral(">*20@");
    const QString runs = QStringLiteral("@<r><t>") + QString(20000, QLatin1Char('x')) + QStringLiteral("</t></r>*100@");
    const QString tooDeep = QStringLiteral("工作簿的部件 xl/worksheets/sheet1.xml 的元素嵌套过深(超过256层)");
    const auto tooLong = [](const char* part) {
        return QStringLiteral("工作簿的部件 %1 有一个单元格的文字超过32767个字符(一个单元格最多32767个字符)").arg(QLatin1String(part));
    };
    const auto nested = [](int depth) { return QStringLiteral("@<x>*%1@@</x>*%1@").arg(depth); };
    const auto inlineCell = [](const QString& inner) {
        return row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is>%1</is></c>").arg(inner));
    };
    const char* const sheet = "xl/worksheets/sheet1.xml";
    const char* const strings = "xl/sharedStrings.xml";
    struct Case {
        const char* behaviour;
        QString rows, strings;
        QString refusal;  // empty: read, A1 holding `text`
        QString text = {};
    };
    const Case cases[] = {
        {"elements nested 300,000 deep between rows", row(1, numberCell("A1", 1)) + nested(300000) + data, {}, tooDeep},
        {"the same inside a cell", row(1, QStringLiteral("<c r=\"A1\">%1</c>").arg(nested(300000))) + data, {}, tooDeep},
        {"the same inside a cell's value", row(1, QStringLiteral("<c r=\"A1\"><v>%1</v></c>").arg(nested(300000))) + data, {},
         tooDeep},
        {"an inline text broken by '>' every 100,000 bytes", inlineCell(QStringLiteral("<t>%1</t>").arg(broken)) + data, {},
         tooLong(sheet)},
        {"a number's value broken so", row(1, QStringLiteral("<c r=\"A1\"><v>%1</v></c>").arg(brokenNumber)) + data, {},
         tooLong(sheet)},
        {"a number's value broken by elements",
         row(1, QStringLiteral("<c r=\"A1\"><v>@1111111111111111<b/>*100000@</v></c>")) + data, {}, tooLong(sheet)},
        {"an inline text of 100 rich-text runs of 20,000 letters", inlineCell(runs) + data, {}, tooLong(sheet)},
        {"a shared text of the same runs", row(1, sharedCell("A1", 0)) + data, QStringLiteral("<si>%1</si>").arg(runs),
         tooLong(strings)},
        // Within the bounds, to their edges: read as written.
        {"elements nested as deep as the bound, the sheet's own levels counted",
         row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c>")) + nested(254) + data, {}, {},
         QStringLiteral("代码")},
        {"one level more", row(1, numberCell("A1", 1)) + nested(255) + data, {}, tooDeep},
        {"a text broken by '>' as long as a cell holds",
         inlineCell(QStringLiteral("<t>@x>*16383@y</t>")), {}, {},
         QStringLiteral("x>").repeated(16383) + QLatin1Char('y')},
        {"rich-text runs as long as a cell holds together",
         inlineCell(QStringLiteral("<r><t>@a*16383@</t></r><r><t>@b*16384@</t></r>")), {}, {},
         QString(16383, QLatin1Char('a')) + QString(16384, QLatin1Char('b'))},
        {"one letter more", inlineCell(QStringLiteral("<r><t>@a*16384@</t></r><r><t>@b*16384@</t></r>")), {}, tooLong(sheet)},
        {"markup characters in a CDATA section, a comment and an attribute value",
         row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\" x=\"a>'b\"><!-- x\"<y> --><is><t><![CDATA[<a>\"]]>b</t></is></c>")),
         {}, {}, QStringLiteral("<a>\"b")},
    };
    WorkbookLimits limits;
    limits.maxPartBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const QString path = file(QStringLiteral("hostile.xlsx"));
        QFile::remove(path);
        python(QString::fromLatin1(kWriteWorkbook), {path, c.rows, c.strings});
        for (const char* part : {sheet, strings})
            if (part == sheet || !c.strings.isEmpty())
                python(QString::fromLatin1(kDeclareSize), {path, QLatin1String(part), QString::number(limits.maxPartBytes), QStringLiteral("at most")});
        try {
            const SheetData read = readWorkbookFile(path, limits);
            EXPECT_TRUE(c.refusal.isEmpty()) << "read";
            EXPECT_EQ(read.cell(0, 0).toText(), c.text.toStdString());
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.what(), c.refusal.toStdString());
        }
    }
    // Through the import the operator is told which bound the file met.
    const QString path = file(QStringLiteral("deep.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook), {path, row(1, numberCell("A1", 1)) + nested(300000) + data, QString()});
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), path, {}, {}, true);
    EXPECT_EQ(boxes(), std::vector<std::string>{("这个工作簿不能导入, 没有导入任何数据:\n" + tooDeep).toStdString()});
    EXPECT_EQ(grid->_RowCount(), 0);
    pictureLastBox(*ui, "workbook-nesting-refused.png");
}

TEST_F(Files, ATextFileValueOfFourByteCharactersWithinTheBoundIsRead) {
    // 25,000 Hangul syllables: four bytes each in GB18030, three in UTF-8; a value the bound holds.
    python(QStringLiteral("import sys\n"
                          "for path, encoding in ((sys.argv[1], 'gb18030'), (sys.argv[2], 'utf-8')):\n"
                          "    open(path, 'wb').write(('代码\\n' + '\\uac00' * 25000 + '\\n').encode(encoding))\n"),
           {file(QStringLiteral("hangul_gb.txt")), file(QStringLiteral("hangul_utf8.txt"))});
    for (const char* name : {"hangul_gb.txt", "hangul_utf8.txt"}) {
        SCOPED_TRACE(name);
        const SheetData sheet = readDelimitedTextFile(file(QString::fromLatin1(name)));
        ASSERT_EQ(sheet.rowCount(), 2u);
        EXPECT_EQ(QString::fromStdString(sheet.cell(1, 0).text()), QString(25000, QChar(0xAC00)));
    }
}

// ---- The workbook format's escapes ----

TEST_F(Files, EscapedCharactersOfAWorkbookAreDecodedOnImport) {
    // Texts as the workbook stores them (openpyxl writes them as given) and what they stand for.
    struct Case {
        const char* stored;
        const char* value;
    };
    const Case cases[] = {
        // Decoded, then kept to the entries' one rule: a control character is no value's.
        {"a_x0001_b_x001F_c", "abc"},
        {"行一_x000D_\n行二", "行一\r\n行二"},
        {"_x005F_x0041_", "_x0041_"},           // an escaped underscore keeps a literal escape
        {"caf_x00e9_ _x00E9_", "caf\xC3\xA9 \xC3\xA9"},  // either case of hex digits
        {"_x41_ _xZZZZ_ _x0041 x0041_", "_x41_ _xZZZZ_ _x0041 x0041_"},  // no escape: kept as written
        {"_x0000_nul", "nul"},                  // a value never carries a NUL
        // A lone surrogate is no character: it goes as a control character does, not as "?".
        {"a_xD800_b_xDC00_c", "abc"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a pair of them is one character, kept
    };
    QJsonArray stored;
    for (const Case& c : cases) stored.append(QString::fromUtf8(c.stored));
    const QString path = file(QStringLiteral("escapes.xlsx"));
    python(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["代码", "基本|姓名"])
for i, text in enumerate(json.loads(sys.argv[2])):
    ws.append([i + 1, text])
wb.save(sys.argv[1])
)"),
           {path, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))});
    auto grid = emptyGrid();
    ImportGridFile(1, grid.get(), path, {}, {}, true);
    const orvex::Recordset rows = rowsOf(*grid);
    ASSERT_EQ(rows.recordCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rows.cell(i, 1).toText(), cases[i].value) << cases[i].stored;
    // Inline strings and formula texts are decoded the same way.
    const QString inlined = file(QStringLiteral("inline_escapes.xlsx"));
    python(QString::fromLatin1(kWriteWorkbook),
           {inlined, row(1, QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>x_x0009_y</t></is></c>"
                                            "<c r=\"B1\" t=\"str\"><f>A1</f><v>p_x000A_q</v></c>")),
            QString()});
    const SheetData sheet = readWorkbookFile(inlined);
    EXPECT_EQ(sheet.cell(0, 0).toText(), "x\ty");
    EXPECT_EQ(sheet.cell(0, 1).toText(), "p\nq");
}

TEST_F(Files, ExportedControlCharactersAreEscapedAsTheFormatDefinesAndComeBack) {
    const std::vector<std::string> names = {"a\x01" "b\x1f" "c", "行一\r\n行二", "_x0041_", "_x0041_x0042_"};
    auto set = std::make_shared<orvex::Recordset>(fields());
    for (std::size_t i = 0; i < names.size(); ++i)
        set->appendRow({orvex::Variant(static_cast<int>(i) + 1), orvex::Variant(names[i]), orvex::Variant::null(),
                        orvex::Variant::null(), orvex::Variant::null()});
    set->first();
    auto source = emptyGrid();
    source->AppendRecords(orvex::Variant(set));
    TOvExportDialog dialog;
    dialog.setDBGridEh(source.get());
    dialog.ExportType = csXls;
    dialog.Export(file("controls.xlsx"));
    // openpyxl shows the stored text: the escapes the format defines, "_x005F_" before a literal one.
    const QString json = python(QStringLiteral(R"(
import json, sys, zipfile, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
raw = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode('utf-8')
print(json.dumps({"cells": [ws.cell(row=r, column=2).value for r in range(2, 6)], "raw": raw}, ensure_ascii=False))
)"), {file("controls.xlsx")});
    const QJsonObject result = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray cells = result["cells"].toArray();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].toString(), QStringLiteral("a_x0001_b_x001F_c"));
    EXPECT_EQ(cells[1].toString(), QStringLiteral("行一_x000D_\n行二"));
    EXPECT_EQ(cells[2].toString(), QStringLiteral("_x005F_x0041_"));
    EXPECT_EQ(cells[3].toString(), QStringLiteral("_x005F_x0041_x005F_x0042_")) << "each sequence, overlapping ones too";
    const QString raw = result["raw"].toString();
    EXPECT_TRUE(raw.contains(QStringLiteral("<t>_x005F_x0041_</t>"))) << raw.toStdString();
    // And our import gives back what was exported, kept to the entries' one rule: the control
    // characters a value may not hold go, tabs and line breaks stay.
    auto target = emptyGrid();
    ImportGridFile(1, target.get(), file("controls.xlsx"), {}, {}, true);
    const orvex::Recordset rows = rowsOf(*target);
    ASSERT_EQ(rows.recordCount(), names.size());
    const std::vector<std::string> imported = {"abc", names[1], names[2], names[3]};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows.cell(i, 1).toText(), imported[i]);
}

// ---- A marked UTF-8 text file with a line in another encoding ----

TEST_F(Files, AMarkedUtf8TextFileWithALineThatIsNoUtf8NamesTheLine) {
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += "代码,基本|姓名\n1,张三\n";
    bytes += QByteArray::fromStdString(orvex::codepage::utf8ToGbk("2,李四\n"));  // GBK bytes: no UTF-8
    bytes += "3,王五\n";
    QFile f(file("marked.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto grid = emptyGrid();
    try {
        ImportGridFile(2, grid.get(), file("marked.csv"), {}, {}, true);
        ADD_FAILURE() << "the file was read";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "文本文件第3行的文字不是UTF-8编码(文件开头标明是UTF-8), 没有导入任何数据. 请把整个文件存为同一种编码后再导入.");
    }
    EXPECT_EQ(grid->_RowCount(), 0);
}

TEST_F(Files, NestingRepeatedInsideOneCellIsRefusedAtTheElementBoundNotReadToTheEnd) {
    // 200 MB of empty elements 250 deep, each nesting within the depth bound, all in one shared
    // string: the elements are counted as they are read, so the reading stops at the bound.
    const QString path = file(QStringLiteral("repeated.xlsx"));
    python(QStringLiteral("import sys, zipfile\n"
                          "ns = 'xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
                          "deep = '<a>' * 250 + '</a>' * 250\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                          "z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>' % ns)\n"
                          "z.writestr('xl/sharedStrings.xml', '<sst %s><si>' % ns + deep * (200 * 1024 * 1024 // len(deep)) + '<t>x</t></si></sst>')\n"
                          "z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>' % ns)\n"
                          "z.close()\n"),
           {path});
    EXPECT_LT(QFileInfo(path).size(), 2 << 20) << "a small file";
    try {
        readWorkbookFile(path);
        ADD_FAILURE() << "read";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(std::string(e.what()), "工作簿的部件 xl/sharedStrings.xml 的一个单元格含有超过524272个元素");
    }
    // A cell's text in runs of one letter, each with its formatting, is far within the bound.
    const QString runs = file(QStringLiteral("runs.xlsx"));
    python(QStringLiteral("import sys, zipfile\n"
                          "ns = 'xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"'\n"
                          "run = '<r><rPr><b/><i/><sz val=\"11\"/><color rgb=\"FF000000\"/><rFont val=\"A\"/><family val=\"2\"/></rPr><t>x</t></r>'\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                          "z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>' % ns)\n"
                          "z.writestr('xl/sharedStrings.xml', '<sst %s><si>' % ns + run * 32767 + '</si></sst>')\n"
                          "z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>' % ns)\n"
                          "z.close()\n"),
           {runs});
    EXPECT_EQ(readWorkbookFile(runs).cell(0, 0).text(), std::string(32767, 'x'));
}
