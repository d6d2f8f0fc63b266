// The report designer opening a template of many bands, on the offscreen screen:
// - BM_DesignerOpen/<bands>: the designer built over a report of 10,000, 40,000 and 100,000
//   bands, shown and painted once, as the template author meets it. Reading the template is done
//   once per size, before the timing. "us_per_band" is the time over the bands: where opening is
//   linear in them it does not grow from size to size (only what is on the screen is painted, so
//   it falls).
// - BM_DesignerHugeFile: the designer program asked to open a 100 MB template file (many pages of
//   a thousand small memos), until its window is up or the file is refused; "refused" is 1 when it
//   was, "peak_MB" the process's peak memory after it (run it alone).
#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "bench/hostile_templates.h"
#include "bench/process_memory.h"
#include "client/reports/designer/designer_program.h"
#include "client/reports/designer/report_designer.h"
#include "client/reports/ovreport.h"
#include "client/reports/rept_source.h"
#include "platform/ui_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// A template of `bands` bands, each of a memo and a line, the first a master data band. Read from
// its source form: a template file holds at most 65,535 bands a page, and the designer is timed
// beyond that too.
ReportDocument templateOf(int bands) {
    QString source = QStringLiteral("page\n");
    for (int b = 0; b < bands; ++b) {
        source += b == 0 ? QStringLiteral("band MasterData name=B0 height=20 dataset=MastSec\n")
                         : QStringLiteral("band Child name=B%1 height=20\n").arg(b);
        source += QStringLiteral("memo name=M%1 left=0 width=200 height=18 text=\"第%1行 [name]\"\n").arg(b);
        source += QStringLiteral("line name=L%1 left=0 top=19 width=600 height=0\n").arg(b);
    }
    return parseReptSource(source).document;
}

void BM_DesignerOpen(benchmark::State& state) {
    static QTemporaryDir registry;
    setenv("ORVEX_REGISTRY", registry.filePath(QStringLiteral("registry")).toLocal8Bit().constData(), 1);
    const int bands = static_cast<int>(state.range(0));
    TOvReport report;
    report.EditDocument() = templateOf(bands);
    if (static_cast<int>(report.Document().Pages.front().Bands.size()) != bands) state.SkipWithError("the template was not loaded");
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto* designer = new TfrDesignerForm(&report, QStringLiteral("bench.rept"));
        designer->setAttribute(Qt::WA_DeleteOnClose, false);
        designer->show();
        if (!QTest::qWaitForWindowExposed(designer)) state.SkipWithError("the designer was not shown");
        designer->page()->repaint();
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        total += seconds;
        state.SetIterationTime(seconds);
        delete designer;
        QCoreApplication::processEvents();
    }
    state.counters["bands"] = bands;
    state.counters["us_per_band"] = total * 1e6 / static_cast<double>(state.iterations()) / bands;
}

void BM_DesignerHugeFile(benchmark::State& state) {
    static QTemporaryDir dir;
    setenv("ORVEX_REGISTRY", dir.filePath(QStringLiteral("registry")).toLocal8Bit().constData(), 1);
    const QString path = dir.filePath(QStringLiteral("huge.rept"));
    {
        const std::string bytes = bench::hugeTemplate(static_cast<int>(state.range(0)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            state.SkipWithError("the template was not written");
    }
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    const double before = bench::peakMegabytes();
    bool refused = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            TfrDesignerForm* designer = openDesignerProgram({path});
            designer->show();
            if (!QTest::qWaitForWindowExposed(designer)) state.SkipWithError("the designer was not shown");
            designer->page()->repaint();
            QCoreApplication::processEvents();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
            designer->setAttribute(Qt::WA_DeleteOnClose, false);
            delete designer;
        } catch (const DesignerProgramError&) {
            refused = true;
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        QCoreApplication::processEvents();
    }
    orvex::ui::installUiService(previous);
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

}  // namespace

BENCHMARK(BM_DesignerHugeFile)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DesignerOpen)->Arg(10000)->Arg(40000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
