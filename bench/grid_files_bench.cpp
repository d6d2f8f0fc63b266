// Grid export and import of 100,000 rows x 10 columns as .xlsx against the plainest way to do the
// same, in one run:
// - BM_ExportXlsx: TOvExportDialog::Export against writing the same cells with libxlsxwriter alone
//   (same options, same formats); "ratio" = export time / libxlsxwriter time ("target": 1.0 or less).
// - BM_RefuseOversizedXlsx: the time and peak memory until a workbook over the cell limit is refused,
//   whether it declares its size, declares none or declares too little.
// - BM_RefuseDeclaredHugePart: the time and peak memory until a 1 MB workbook whose sheet part
//   unpacks to 1 GB (and says so) is refused.
// - BM_CellFailureBox: a value of a million or five million characters that its column cannot
//   take, in a text file (argument 0) or as a workbook's shared string (1): the time the import's
//   error box takes in Qt's message box on the offscreen screen, and how long its text is.
// - BM_HostileCsv: the time and peak memory of importing a hostile text file, until it is refused
//   or read: a 5 MB data line of commas (argument 0), a 63 MB header line of one-letter titles (1)
//   and a 63 MB header line of one title (2); "refused" is 1 when the import refused the file.
// - BM_BlankPart: a 1 MB workbook whose sheet part honestly unpacks to 200 MB of blanks, between
//   the elements of an otherwise empty sheet (argument 0) or inside a header's text (1), imported
//   into a grid: the time, the peak memory, and "told" = 1 when the operator got an error box.
// - BM_LongCell: a workbook of one long cell (a 200 MB inline text, a 200 MB heading of blank runs
//   broken by a letter, a 50 MB shared string) imported into a grid: the time, the peak memory and
//   "told" = 1 when the operator got an error box.
// - BM_DeepOrBrokenCell: a workbook whose sheet part fills its bound (about 255 MB unpacked, a few
//   hundred KB packed) with elements nested between rows (argument 0), inside a cell (1) or inside
//   a cell's value (2), an inline text broken by ">" every 100,000 bytes (3), the same in a
//   number's value (4), or rich-text runs of 20,000 letters in one cell (5), imported into a grid:
//   the time to the
//   refusal, the peak memory and "told" as above (run each alone: the peak is the process's).
// - BM_XlsHugeDateSerials: reading an .xls written by xlwt whose date-formatted cells hold ten-digit
//   serials (100 or 10,000 of them, a date column of a first sheet): the time until the workbook is
//   read (each such cell then refuses its row at once when imported); "target": well under a second.
// - BM_ImportXlsx: ImportGridFile into an empty grid against the bare loop that unzips the sheet
//   with minizip and visits every cell's value text with QXmlStreamReader; "ratio" = import time /
//   loop time ("target": 1.0 or less).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include "client/controls/qt_ui_service.h"
#include "client/grid/grid_import.h"
#include "client/grid/ovdbgridimpexp.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/xlsx_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<orvex::FieldDef> fields() {
    using orvex::AdoType;
    return {{"code", AdoType::adInteger}, {"name", AdoType::adVarWChar, 20}, {"dept", AdoType::adVarWChar, 20},
            {"city", AdoType::adVarWChar, 20}, {"phone", AdoType::adVarWChar, 20}, {"qty", AdoType::adInteger},
            {"price", AdoType::adDouble}, {"amount", AdoType::adCurrency}, {"day", AdoType::adDBDate},
            {"note", AdoType::adVarWChar, 40}};
}

orvex::Variant layout() {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><grid><columns>";
    const char* columns[][3] = {{"code", "代码", "整形"},   {"name", "姓名", "字符串"}, {"dept", "部门", "字符串"},
                                {"city", "城市", "字符串"}, {"phone", "电话", "字符串"}, {"qty", "数量", "整形"},
                                {"price", "单价", "浮点"},  {"amount", "金额", "货币"},  {"day", "日期", "日期"},
                                {"note", "备注", "字符串"}};
    for (const auto& c : columns)
        xml += QStringLiteral("<column><name>%1</name><label>%2</label><datatype>%3</datatype></column>").arg(c[0], c[1], c[2]);
    xml += "</columns></grid>";
    const QByteArray utf8 = xml.toUtf8();
    return orvex::Variant(orvex::ByteArray(utf8.begin(), utf8.end()));
}

std::unique_ptr<TOVDBGrids> grid(bool filled) {
    auto g = std::make_unique<TOVDBGrids>();
    g->LoadLayout(layout());
    g->UseOwnDataSet(fields());
    if (!filled) return g;
    auto set = std::make_shared<orvex::Recordset>(fields());
    for (int r = 0; r < kRows; ++r) {
        using orvex::Variant;
        set->appendRow({Variant(r), Variant("姓名" + std::to_string(r % 977)), Variant("部门" + std::to_string(r % 31)),
                        Variant("城市" + std::to_string(r % 53)), Variant("1380000" + std::to_string(r % 9973)),
                        Variant(r % 100), Variant(r * 0.25), Variant(r * 1.5), Variant(orvex::DateTime{40000.0 + r % 3650}),
                        r % 7 == 0 ? Variant::null() : Variant("备注文字" + std::to_string(r))});
    }
    set->first();
    g->AppendRecords(orvex::Variant(set));
    return g;
}

// The same cells through libxlsxwriter alone.
void writeByHand(const TDBGridEh& g, const QString& path) {
    orvex::Variant node;
    g.GetDataNode(node);
    const auto set = node.recordset();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    for (int c = 0; c < g.ColumnCount(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), g.Column(c)->TitleCaption.toUtf8().constData(), nullptr);
    for (std::size_t r = 0; r < set->recordCount(); ++r) {
        for (std::size_t c = 0; c < 10; ++c) {
            const orvex::Variant& v = set->cell(r, c);
            if (v.isNull()) continue;
            const auto row = static_cast<lxw_row_t>(r + 1);
            const auto col = static_cast<lxw_col_t>(c);
            if (const std::string* text = v.textIf()) worksheet_write_string(sheet, row, col, text->c_str(), nullptr);
            else if (c == 8) worksheet_write_number(sheet, row, col, v.dateTime().days, date);
            else worksheet_write_number(sheet, row, col, v.toDouble(), c == 7 ? money : nullptr);
        }
    }
    workbook_close(book);
}

// The bare loop: unzip the sheet and visit every value's text.
std::size_t readByHand(const QString& path) {
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    std::size_t cells = 0;
    if (!zip) return 0;
    if (unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        QByteArray xml;
        char buffer[65536];
        for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) xml.append(buffer, n);
        unzCloseCurrentFile(zip);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t"))) {
                const QString text = reader.readElementText();
                benchmark::DoNotOptimize(text.constData());
                ++cells;
            }
        }
    }
    unzClose(zip);
    return cells;
}

void BM_ExportXlsx(benchmark::State& state) {
    const auto source = grid(true);
    QTemporaryDir dir;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        writeByHand(*source, dir.filePath("hand.xlsx"));
        const auto t1 = Clock::now();
        TOvExportDialog dialog;
        dialog.setDBGridEh(source.get());
        dialog.ExportType = csXls;
        dialog.Export(dir.filePath("grid.xlsx"));
        const auto t2 = Clock::now();
        baseline += seconds(t1 - t0);
        ours += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
    state.counters["target"] = 1.0;
}

void BM_ImportXlsx(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    {
        const auto source = grid(true);
        TOvExportDialog dialog;
        dialog.setDBGridEh(source.get());
        dialog.ExportType = csXls;
        dialog.Export(path);
    }
    double ours = 0, baseline = 0;
    int rows = 0;
    for (auto _ : state) {
        auto target = grid(false);
        target->set_Refresh(false);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(readByHand(path));
        const auto t1 = Clock::now();
        ImportGridFile(1, target.get(), path, {}, {}, true);
        const auto t2 = Clock::now();
        baseline += seconds(t1 - t0);
        ours += seconds(t2 - t1);
        rows = target->_RowCount();
        state.SetIterationTime(seconds(t2 - t1));
    }
    if (rows != kRows) state.SkipWithError("not every row was imported");
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
    state.counters["target"] = 1.0;
}

// A sheet of 200,000 rows x 21 numbers (4.2 million cells, four times the import's limit) written
// without a dimension element, or with one that claims A1:E10: the cells are what the reader counts.
void writeUndeclaredSheet(const QString& path, const char* dimension) {
    zipFile zip = zipOpen(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    auto part = [zip](const char* name, const std::string& text) {
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1);
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    };
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    part("xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
    zipCloseFileInZip(zip);
    part("xl/worksheets/sheet1.xml", "<worksheet " + ns + ">" + dimension + "<sheetData>");
    for (int r = 0; r < 200000; ++r) {
        std::string row = "<row>";
        for (int c = 0; c < 21; ++c) row += "<c><v>" + std::to_string(r + c) + "</v></c>";
        row += "</row>";
        zipWriteInFileInZip(zip, row.data(), static_cast<unsigned>(row.size()));
    }
    const std::string end = "</sheetData></worksheet>";
    zipWriteInFileInZip(zip, end.data(), static_cast<unsigned>(end.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

// A workbook of 200,000 rows x 21 numbers (4.2 million cells, over the import's limit of 1,048,576)
// that declares its size (argument 0, as libxlsxwriter writes it), declares none (1) or declares
// A1:E10 (2): the time until the reader refuses it, and the peak memory of the process after it did
// (the highest of the runs so far).
void BM_RefuseOversizedXlsx(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("oversized.xlsx");
    if (state.range(0) == 0) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (lxw_row_t r = 0; r < 200000; ++r)
            for (lxw_col_t c = 0; c < 21; ++c) worksheet_write_number(sheet, r, c, r + c, nullptr);
        workbook_close(book);
    } else {
        writeUndeclaredSheet(path, state.range(0) == 1 ? "" : "<dimension ref=\"A1:E10\"/>");
    }
    bool refused = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            readWorkbookFile(path);
            refused = false;
        } catch (const WorkbookError&) {
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    if (!refused) state.SkipWithError("the oversized workbook was read");
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) state.counters["peak_MB"] = line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
}

// A piece of a sheet part and the times it is written in a row.
struct Piece {
    std::string text;
    std::size_t times = 1;
};

// A workbook whose sheet part is its pieces inside <sheetData>, packed as they are written, a
// megabyte at a time; the part declares the size it unpacks to.
void writeSheetOfPieces(const QString& path, const std::vector<Piece>& pieces) {
    zipFile zip = zipOpen(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string book = "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>";
    zipOpenNewFileInZip(zip, "xl/workbook.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
    zipWriteInFileInZip(zip, book.data(), static_cast<unsigned>(book.size()));
    zipCloseFileInZip(zip);
    zipOpenNewFileInZip64(zip, "xl/worksheets/sheet1.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1);
    const auto write = [zip](const std::string& text, std::size_t times) {
        const std::size_t perChunk = std::max<std::size_t>(1, (1u << 20) / std::max<std::size_t>(1, text.size()));
        std::string chunk;
        for (std::size_t i = 0; i < std::min(perChunk, times); ++i) chunk += text;
        for (std::size_t done = 0; done < times; done += perChunk) {
            const std::size_t n = std::min(perChunk, times - done) * text.size();
            zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(n));
        }
    };
    write("<worksheet " + ns + "><sheetData>", 1);
    for (const Piece& piece : pieces) write(piece.text, piece.times);
    write("</sheetData></worksheet>", 1);
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

// A workbook whose sheet part is `head`, `megabytes` MB of the letter `fill`, then `tail`: packed,
// about a thousandth of it.
void writeFilledSheet(const QString& path, const std::string& head, char fill, int megabytes, const std::string& tail) {
    writeSheetOfPieces(path, {{head}, {std::string(1 << 20, fill), static_cast<std::size_t>(megabytes)}, {tail}});
}

// A workbook whose sheet holds one inline text of 1 GB of "A": about 1 MB packed, and its part
// declares the 1 GB it unpacks to.
void writeHugeTextSheet(const QString& path) {
    writeFilledSheet(path, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", 'A', 1024, "</t></is></c></row>");
}

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

void BM_RefuseDeclaredHugePart(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge_text.xlsx");
    writeHugeTextSheet(path);
    const double before = peakMegabytes();
    QString reason;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            readWorkbookFile(path);
        } catch (const WorkbookError& error) {
            reason = QString::fromUtf8(error.what());
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    if (!reason.endsWith(QStringLiteral("过大"))) state.SkipWithError("the workbook was not refused as too large");
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = peakMegabytes();
}

// Answers each box and dialog Qt shows with its first button as soon as it is up, and times the
// error boxes.
class TimedBoxes : public QtUiService {
public:
    int messageBox(const std::string& caption, const std::string& text, unsigned flags) override {
        const auto t0 = Clock::now();
        const int answer = answered([&] { return QtUiService::messageBox(caption, text, flags); });
        if ((flags & orvex::ui::MB_ICONMASK) == orvex::ui::MB_ICONERROR) {
            boxSeconds += seconds(Clock::now() - t0);
            chars = static_cast<double>(QString::fromStdString(text).size());
        }
        return answer;
    }
    int messageDialog(const std::string& text, orvex::ui::DialogKind kind, unsigned buttons) override {
        return answered([&] { return QtUiService::messageDialog(text, kind, buttons); });
    }
    double boxSeconds = 0;
    double chars = 0;

private:
    template <class Show>
    static int answered(Show show) {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->defaultButton()) box->defaultButton()->click();
        });
        answer.start(5);
        return show();
    }
};

// A workbook of one header "代码" over a value of `length` letters as its shared string.
void writeLongSharedString(const QString& path, int length) {
    zipFile zip = zipOpen(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    auto part = [zip](const char* name, const std::string& text) {
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(zip);
    };
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    part("xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
    part("xl/sharedStrings.xml", "<sst " + ns + "><si><t>代码</t></si><si><t>" + std::string(static_cast<std::size_t>(length), 'x') +
                                     "</t></si></sst>");
    part("xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>");
    zipClose(zip, nullptr);
}

void BM_CellFailureBox(benchmark::State& state) {
    const bool workbook = state.range(0) == 1;
    const int length = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    const QString path = dir.filePath(workbook ? "long.xlsx" : "long.csv");
    if (workbook) {
        writeLongSharedString(path, length);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("the file was not written");
        file.write("\xEF\xBB\xBF代码\n");
        file.write(QByteArray(length, 'x'));
        file.write("\n");
    }
    auto boxes = std::make_shared<TimedBoxes>();
    const auto previous = orvex::ui::installUiService(boxes);
    for (auto _ : state) {
        auto target = grid(false);
        const double before = boxes->boxSeconds;
        try {
            ImportGridFile(workbook ? 1 : 2, target.get(), path, {}, {}, true);
        } catch (const std::exception& error) {
            // The import window shows a text file's failure in its own box.
            orvex::ui::uiService()->messageBox("错误", error.what(), orvex::ui::MB_OK | orvex::ui::MB_ICONERROR);
        }
        state.SetIterationTime(boxes->boxSeconds - before);
    }
    orvex::ui::installUiService(previous);
    if (boxes->chars == 0) state.SkipWithError("no box was shown");
    state.counters["box_ms"] = boxes->boxSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["message_chars"] = boxes->chars;
}

// A workbook whose sheet part holds 200 MB of spaces: after <sheetData> of a sheet without rows
// (inside 0), or as the text of its one header cell (1). The part declares its true size.
void writeBlankSheet(const QString& path, bool inside) {
    if (inside)
        writeFilledSheet(path, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">", ' ', 200,
                         "</t></is></c></row>");
    else
        writeFilledSheet(path, "", ' ', 200, "");
}

// Imports the workbook into an empty grid as the import window does, once per iteration: the
// time, the file's size, the peak memory, and "told" = 1 when the operator got an error box.
void importWorkbook(benchmark::State& state, const QString& path) {
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    const double before = peakMegabytes();
    for (auto _ : state) {
        auto target = grid(false);
        const auto t0 = Clock::now();
        ImportGridFile(1, target.get(), path, {}, {}, true);
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    orvex::ui::installUiService(previous);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    bool told = false;
    for (const auto& shown : boxes->shown()) told = told || (shown.flags & orvex::ui::MB_ICONMASK) == orvex::ui::MB_ICONERROR;
    state.counters["told"] = told ? 1 : 0;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_BlankPart(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("blanks.xlsx");
    writeBlankSheet(path, state.range(0) == 1);
    importWorkbook(state, path);
}

// A workbook of one long cell, its part or parts honestly declaring what they unpack to: a 200 MB
// inline text of "x" (kind 0), a 200 MB heading of runs of 32,000 blanks each broken by an "x" (1),
// or a 50 MB shared string (2).
void writeLongCell(const QString& path, int kind) {
    zipFile zip = zipOpen(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const auto part = [&](const char* name, const std::string& head, const std::string& chunk, int megabytes,
                          const std::string& tail) {
        zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1);
        zipWriteInFileInZip(zip, head.data(), static_cast<unsigned>(head.size()));
        for (std::size_t written = 0; written < (static_cast<std::size_t>(megabytes) << 20); written += chunk.size())
            zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        zipWriteInFileInZip(zip, tail.data(), static_cast<unsigned>(tail.size()));
        zipCloseFileInZip(zip);
    };
    part("xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>", {}, 0, {});
    const std::string sheetHead = "<worksheet " + ns + "><sheetData>";
    const std::string sheetTail = "<row r=\"2\"><c r=\"A2\"><v>7</v></c></row></sheetData></worksheet>";
    if (kind == 2) {
        part("xl/sharedStrings.xml", "<sst " + ns + "><si><t>", std::string(1 << 20, 'x'), 50, "</t></si></sst>");
        part("xl/worksheets/sheet1.xml", sheetHead + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {}, 0, sheetTail);
    } else {
        const std::string chunk = kind == 0 ? std::string(1 << 20, 'x') : std::string(32000, ' ') + 'x';
        part("xl/worksheets/sheet1.xml",
             sheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">", chunk, 200,
             "</t></is></c></row>" + sheetTail);
    }
    zipClose(zip, nullptr);
}

void BM_LongCell(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.xlsx");
    writeLongCell(path, static_cast<int>(state.range(0)));
    importWorkbook(state, path);
}

// The hostile sheets of BM_DeepOrBrokenCell, each as large as a part may unpack to.
std::vector<Piece> deepOrBrokenCell(int kind) {
    const std::size_t room = WorkbookLimits{}.maxPartBytes - (1u << 20);
    const std::string header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>代码</t></is></c></row>";
    const std::string data = "<row r=\"2\"><c r=\"A2\"><v>7</v></c></row>";
    const std::size_t depth = room / 7;  // "<x>" and "</x>"
    const std::string broken = std::string(99999, kind == 4 ? '1' : 'x') + ">";
    const std::string run = "<r><t>" + std::string(20000, 'x') + "</t></r>";
    switch (kind) {
        case 0: return {{header}, {"<x>", depth}, {"</x>", depth}, {data}};
        case 1: return {{"<row r=\"1\"><c r=\"A1\">"}, {"<x>", depth}, {"</x>", depth}, {"</c></row>"}, {data}};
        case 2: return {{"<row r=\"1\"><c r=\"A1\"><v>"}, {"<x>", depth}, {"</x>", depth}, {"</v></c></row>"}, {data}};
        case 3:
            return {{"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"}, {broken, room / broken.size()}, {"</t></is></c></row>"}, {data}};
        case 4: return {{header}, {"<row r=\"2\"><c r=\"A2\"><v>"}, {broken, room / broken.size()}, {"</v></c></row>"}};
        default: return {{"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"}, {run, room / run.size()}, {"</is></c></row>"}, {data}};
    }
}

void BM_DeepOrBrokenCell(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile.xlsx");
    writeSheetOfPieces(path, deepOrBrokenCell(static_cast<int>(state.range(0))));
    importWorkbook(state, path);
}

void BM_HostileCsv(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile.csv");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) state.SkipWithError("the file was not written");
        const qsizetype size = state.range(0) == 0 ? 5 << 20 : 63 << 20;
        if (state.range(0) == 0) file.write("代码,姓名\n1,张三\n" + QByteArray(size, ','));
        else if (state.range(0) == 1) file.write("代码" + QByteArray(size, ',').replace(",,", ",x") + "\n1\n");
        else file.write(QByteArray(size, 'x') + "\n1\n");
    }
    auto boxes = std::make_shared<TimedBoxes>();
    const auto previous = orvex::ui::installUiService(boxes);
    const double before = peakMegabytes();
    bool refused = false;
    for (auto _ : state) {
        auto target = grid(false);
        const auto t0 = Clock::now();
        try {
            ImportGridFile(2, target.get(), path, {}, {}, true);
        } catch (const std::exception&) {
            refused = true;
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    orvex::ui::installUiService(previous);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

void BM_XlsHugeDateSerials(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serials.xls"));
    const int cells = static_cast<int>(state.range(0));
    const int made = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys, xlwt\n"
                                                       "book = xlwt.Workbook()\n"
                                                       "sheet = book.add_sheet('S')\n"
                                                       "date = xlwt.easyxf(num_format_str='yyyy-mm-dd')\n"
                                                       "sheet.write(0, 0, 'day')\n"
                                                       "for r in range(int(sys.argv[2])): sheet.write(r + 1, 0, 1000000000 + r, date)\n"
                                                       "book.save(sys.argv[1])"),
                                        path, QString::number(cells)});
    if (made != 0) {
        state.SkipWithError("python3 with xlwt could not write the workbook");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const SheetData sheet = readWorkbookFile(path);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(sheet.rowCount());
    }
    state.counters["target_seconds"] = 1.0;
}

BENCHMARK(BM_XlsHugeDateSerials)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongCell)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeepOrBrokenCell)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BlankPart)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostileCsv)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseDeclaredHugePart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CellFailureBox)->ArgsProduct({{0, 1}, {1000000, 5000000}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseOversizedXlsx)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
