// The memory a crafted workbook makes the reader and the import take, each case in a process of
// its own so that its peak is its own:
// - BM_WorkbookPeak/<file>/<route>: the files of tests/fixtures/grid/crafted_workbooks.py: one
//   shared string of 32,767 characters named by 10,000 or 100,000 cells of an .xls (arguments 0
//   and 2) or of an .xlsx (1 and 3), a million date cells whose serials no date has (4), and
//   65,000 rows of 17 columns (5); read alone (route 0) or imported into a grid (route 1). Counters:
//   the file's size, the peak memory of the process (VmHWM) before and after, and "refused" = 1 when
//   the workbook was refused (its reason on the label). "target_MB": the sheet's byte bound.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "client/grid/grid_import.h"
#include "client/grid/ovdbgrids.h"
#include "client/grid/xlsx_reader.h"
#include "platform/ui_service.h"

namespace {

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

struct Crafted { const char* name; QStringList arguments; };

const Crafted kFiles[] = {
    {"shared-string-10k.xls", {QStringLiteral("shared-xls"), QStringLiteral("10000")}},
    {"shared-string-10k.xlsx", {QStringLiteral("shared-xlsx"), QStringLiteral("10000")}},
    {"shared-string-100k.xls", {QStringLiteral("shared-xls"), QStringLiteral("100000")}},
    {"shared-string-100k.xlsx", {QStringLiteral("shared-xlsx"), QStringLiteral("100000")}},
    {"dates-1m.xls", {QStringLiteral("dates-xls"), QStringLiteral("1000000")}},
    {"wide-65000x17.xls", {QStringLiteral("wide-xls"), QStringLiteral("65000"), QStringLiteral("17")}},
};

QString craftedFile(int index) {
    static QTemporaryDir dir;
    const Crafted& c = kFiles[index];
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (QFileInfo::exists(path)) return path;
    const int rc = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                     QStringList{QStringLiteral(ORVEX_CRAFTED_WORKBOOKS), c.arguments.front(), path} + c.arguments.mid(1));
    return rc == 0 ? path : QString();
}

// What the child process tells: its peak before and after, the refusal's text, the time.
struct Outcome {
    double before = 0, after = 0, seconds = 0;
    char reason[512] = {};
};

Outcome measureInChild(const QString& path, bool import) {
    int pipeEnds[2];
    Outcome outcome;
    if (pipe(pipeEnds) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Outcome told;
        told.before = peakMegabytes();
        const auto start = std::chrono::steady_clock::now();
        try {
            if (import) {
                auto ui = std::make_shared<orvex::ui::RecordingUiService>();
                orvex::ui::installUiService(ui);
                TOVDBGrids grid;
                grid.UseOwnDataSet({{"code", orvex::AdoType::adInteger}, {"name", orvex::AdoType::adVarWChar, 50}});
                ImportGridFile(1, &grid, path, {}, {}, true);
                for (const auto& shown : ui->shown())
                    if (shown.text.find("不能导入") != std::string::npos) std::snprintf(told.reason, sizeof told.reason, "%s", shown.text.c_str());
            } else {
                const SheetData sheet = readWorkbookFile(path);
                benchmark::DoNotOptimize(sheet.rowCount());
            }
        } catch (const std::exception& e) {
            std::snprintf(told.reason, sizeof told.reason, "%s", e.what());
        }
        told.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        told.after = peakMegabytes();
        (void)!write(pipeEnds[1], &told, sizeof told);
        _exit(0);
    }
    close(pipeEnds[1]);
    (void)!read(pipeEnds[0], &outcome, sizeof outcome);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return outcome;
}

void BM_WorkbookPeak(benchmark::State& state) {
    const QString path = craftedFile(static_cast<int>(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("python3 with xlwt could not write the workbook");
        return;
    }
    Outcome outcome;
    for (auto _ : state) {
        outcome = measureInChild(path, state.range(1) == 1);
        state.SetIterationTime(outcome.seconds);
    }
    state.counters["file_KB"] = static_cast<double>(QFileInfo(path).size()) / 1024;
    state.counters["peak_MB_before"] = outcome.before;
    state.counters["peak_MB"] = outcome.after;
    state.counters["target_MB"] = static_cast<double>(WorkbookLimits{}.maxSheetBytes >> 20);
    state.counters["refused"] = outcome.reason[0] != '\0' ? 1 : 0;
    state.SetLabel(QString::fromUtf8(outcome.reason).left(40).toStdString());
}

}  // namespace

BENCHMARK(BM_WorkbookPeak)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
