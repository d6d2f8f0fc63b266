// The import window "导入" (TfrmImport) opening a workbook, as the operator does with 打开, on the
// offscreen screen with the window shown:
// - BM_ImportWindowAgainstReader: a workbook of 65,000 rows x 5 columns (代码, 姓名, 金额, 日期,
//   备注), an .xls written by xlwt (argument 0) or an .xlsx written by libxlsxwriter (1), opened
//   into the window's grid, against reading the same file with the workbook reader alone
//   (readWorkbookFile); "ratio" = window time / reader time ("target": 1.3 or less).
// - BM_ImportWindowEventLoopWait: the same window opening a workbook of 200,000 rows x 5 columns
//   (.xlsx): the longest the event loop waited between two turns ("longest_wait_ms"; a timer asks
//   for a turn every 10 ms) from 打开 until the rows are in the grid, and the whole time.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "client/grid/ovimpexp.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/xlsx_reader.h"
#include "platform/ui_service.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<orvex::FieldDef> fields() {
    using orvex::AdoType;
    return {{"code", AdoType::adInteger}, {"name", AdoType::adVarWChar, 50}, {"amount", AdoType::adCurrency},
            {"day", AdoType::adDBDate}, {"note", AdoType::adVarWChar, 50}};
}

orvex::Variant layout() {
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><grid><columns>";
    const char* columns[][3] = {{"code", "代码", "整形"}, {"name", "姓名", "字符串"}, {"amount", "金额", "货币"},
                                {"day", "日期", "日期"}, {"note", "备注", "字符串"}};
    for (const auto& c : columns)
        xml += QStringLiteral("<column><name>%1</name><label>%2</label><datatype>%3</datatype></column>").arg(c[0], c[1], c[2]);
    xml += "</columns></grid>";
    const QByteArray utf8 = xml.toUtf8();
    return orvex::Variant(orvex::ByteArray(utf8.begin(), utf8.end()));
}

// The workbook's rows: a code, a name, an amount of cents, a date and a note.
bool writeXls(const QString& path, int rows) {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import sys, datetime, xlwt\n"
                                             "book = xlwt.Workbook(encoding='utf-8')\n"
                                             "sheet = book.add_sheet('S')\n"
                                             "date = xlwt.easyxf(num_format_str='yyyy-mm-dd')\n"
                                             "for c, t in enumerate(['代码', '姓名', '金额', '日期', '备注']): sheet.write(0, c, t)\n"
                                             "day = datetime.date(2024, 1, 1)\n"
                                             "for r in range(1, int(sys.argv[2]) + 1):\n"
                                             "    sheet.write(r, 0, r)\n"
                                             "    sheet.write(r, 1, '姓名%d' % (r % 977))\n"
                                             "    sheet.write(r, 2, (r % 100000) * 0.25)\n"
                                             "    sheet.write(r, 3, day + datetime.timedelta(days=r % 3650), date)\n"
                                             "    sheet.write(r, 4, '备注文字%d' % r)\n"
                                             "book.save(sys.argv[1])"),
                              path, QString::number(rows)}) == 0;
}

bool writeXlsx(const QString& path, int rows) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* titles[] = {"代码", "姓名", "金额", "日期", "备注"};
    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, titles[c], nullptr);
    for (lxw_row_t r = 1; r <= static_cast<lxw_row_t>(rows); ++r) {
        worksheet_write_number(sheet, r, 0, r, nullptr);
        worksheet_write_string(sheet, r, 1, ("姓名" + std::to_string(r % 977)).c_str(), nullptr);
        worksheet_write_number(sheet, r, 2, (r % 100000) * 0.25, nullptr);
        worksheet_write_number(sheet, r, 3, 45292 + r % 3650, date);
        worksheet_write_string(sheet, r, 4, ("备注文字" + std::to_string(r)).c_str(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The import window as a maintenance window prepares it, shown.
struct ShownImportWindow {
    TOvImpExp component;
    TfrmImport* form = nullptr;
    ShownImportWindow() {
        TOVDBGrids source;
        source.LoadLayout(layout());
        source.UseOwnDataSet(fields());
        form = component.CreateImportForm();
        component.SetColumns(source.Columns());
        component.SetFieldDefs(source.FieldDefs());
        component.ResetImportGrid();
        form->show();
        QCoreApplication::processEvents();
    }
    // 打开 with the file dialog answered by `path`; the rows the grid then holds.
    int open(const QString& path) {
        auto ui = std::make_shared<orvex::ui::RecordingUiService>();
        ui->answerText(path.toStdString());
        const auto previous = orvex::ui::installUiService(ui);
        form->OpenImportFile();
        orvex::ui::installUiService(previous);
        return form->grdimport()->_RowCount();
    }
};

void BM_ImportWindowAgainstReader(benchmark::State& state) {
    constexpr int kRows = 65000;
    QTemporaryDir dir;
    const bool xls = state.range(0) == 0;
    const QString path = dir.filePath(xls ? QStringLiteral("rows.xls") : QStringLiteral("rows.xlsx"));
    if (!(xls ? writeXls(path, kRows) : writeXlsx(path, kRows))) {
        state.SkipWithError("the workbook could not be written (python3 with xlwt for an .xls)");
        return;
    }
    double window = 0, reader = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const SheetData sheet = readWorkbookFile(path);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(sheet.rowCount());
        ShownImportWindow shown;
        const auto t2 = Clock::now();
        rows = shown.open(path);
        const auto t3 = Clock::now();
        reader += seconds(t1 - t0);
        window += seconds(t3 - t2);
        state.SetIterationTime(seconds(t3 - t2));
    }
    if (rows != kRows) state.SkipWithError("not every row was imported");
    const auto n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = reader * 1000 / n;
    state.counters["ratio"] = window / reader;
    state.counters["target"] = 1.3;
}

void BM_ImportWindowEventLoopWait(benchmark::State& state) {
    const int rowCount = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    if (!writeXlsx(path, rowCount)) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    double longest = 0;
    int rows = 0;
    for (auto _ : state) {
        ShownImportWindow shown;
        QElapsedTimer sinceTurn;
        qint64 wait = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            wait = std::max(wait, sinceTurn.restart());
        });
        turns.start(10);
        const auto t0 = Clock::now();
        sinceTurn.start();
        rows = shown.open(path);
        wait = std::max(wait, sinceTurn.elapsed());
        state.SetIterationTime(seconds(Clock::now() - t0));
        longest = std::max(longest, static_cast<double>(wait));
    }
    if (rows != rowCount) state.SkipWithError("not every row was imported");
    state.counters["longest_wait_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_ImportWindowAgainstReader)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportWindowEventLoopWait)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
