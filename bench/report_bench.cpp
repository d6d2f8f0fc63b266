// The report engine against the plainest way to produce the same texts, in one run:
// - BM_Prepare: preparing a 10,000-row report (one master band of 6 memos, a page footer with the
//   page number and the total) against formatting the same 60,000 cells with QString::arg in a
//   loop; the "ratio" counter is engine time / loop time ("target": 1.3 or less).
// - BM_PdfPages: painting the prepared pages into a PDF file; "pages_per_s" counts pages.
// - BM_HostileSums/<memos>: a template of 160 (10 MB) or 60 (3.8 MB) memos, each a flat sum
//   "[1+1+...+1]" as long as a memo's text may be (64 KB), read and prepared whole, every page
//   written; "refused" is 1 when reading or preparing refused it, "peak_MB" the process's
//   peak memory after it (run each alone).
// - BM_LongDatePattern/<letters>: one memo formatting a date with a pattern of that many "d"
//   (a memo's text holds 64 KB): the time to prepare it, which grows with the pattern's length.
// - BM_ComputedTerms: three memos of 32,700 terms each on a band of 100,000 records: the time until
//   the preparation is refused at the bound of terms computed ("refused" = 1).
// - BM_LongComputedTexts/<records>: 60 memos "[UPPERCASE('<65,000 letters>')]" (a 3.7 MB template)
//   on a data band of that many records (100,000: the most a report walks), read and prepared
//   whole: the time until it is prepared or refused, "refused", "peak_MB" as
//   above (run each alone).
// - BM_PreviewFirstPage/<records>: the same template on that many records shown as the windows
//   show a report (TOvReport::ShowReport: laid out, the pages in view written), until the preview
//   window has painted the page it shows first: the time, "shown" (0 when the preview was refused), "pages", "rss_MB" the process's
//   memory with the preview open.
// - BM_ThreePreviews/<records>: three such previews opened one after the other and left open:
//   "rss_0_MB" before and "rss_1_MB".."rss_3_MB" after each, "shown" how many opened, "told" the
//   first message shown (1 when a preview was refused with one).
// - BM_EventLoopWait/<records>: the preview of the same template on that many records opened as the
//   windows open it, paged through to its last page with 下页 (each page waited for until it is
//   written), then exported to PDF: "longest_wait_ms", the longest the event loop waited for its
//   next turn meanwhile (a timer asks every millisecond), of it "open_wait_ms" while the preview
//   opened (its first page written before it shows), "paging_wait_ms" while paged and
//   "export_wait_ms" while exported; "open_ms", "paging_ms" and "export_ms" the times of the
//   three, "pages".
// - BM_PreviewOpenWait/<records>: the preview of the same template on that many records opened as
//   the windows open it, until its first page is written and painted on the screen:
//   "longest_wait_ms", the longest the event loop waited for its next turn meanwhile (a timer asks
//   every millisecond), "open_ms" the time ShowReport took and "first_page_ms" the time until the
//   first page was painted, "pages"; "layout_ms" the time the report takes to be laid out (read
//   and placed, no page written; the preview turns the event loop meanwhile, under its progress
//   window with 取消) and "paint_ms" the time the written first page takes to be painted, which
//   runs without a turn of the event loop.
// - BM_HugeTemplate: a 100 MB template (many pages of a thousand small memos) given to the report
//   as the windows give it one, until it is loaded or refused; "refused" and "peak_MB" as above.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/hostile_templates.h"
#include "bench/process_memory.h"
#include "client/reports/ovreport.h"
#include "client/reports/report_engine.h"
#include "client/reports/report_preview.h"
#include "client/reports/report_printer.h"
#include "client/reports/rept_format.h"
#include "client/reports/rept_source.h"
#include "platform/ui_service.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;

const char kTemplate[] = R"(
page width=2100 height=2970 margins=100,100,100,100
band MasterData name=MD height=20 dataset=MastSec
memo name=M1 left=0 width=60 height=20 text="[code]"
memo name=M2 left=60 width=120 height=20 text="[name]"
memo name=M3 left=180 width=120 height=20 text="[dept]"
memo name=M4 left=300 width=100 height=20 text="[amount]" format="#,##0.00"
memo name=M5 left=400 width=100 height=20 text="[qty]"
memo name=M6 left=500 width=100 height=20 text="[LINE#]"
band PageFooter name=PF height=20
memo name=P left=0 width=300 height=20 text="第[PAGE#]页/共[TOTALPAGES]页"
)";

orvex::RecordsetView& rows() {
    static orvex::RecordsetView view = [] {
        orvex::RecordsetView v({{"code", orvex::AdoType::adInteger, 0}, {"name", orvex::AdoType::adVarChar, 20},
                                {"dept", orvex::AdoType::adVarChar, 20}, {"amount", orvex::AdoType::adDouble, 0},
                                {"qty", orvex::AdoType::adInteger, 0}});
        for (int i = 0; i < kRows; ++i)
            v.appendRow({orvex::Variant(std::int32_t{i}), orvex::Variant("人员" + std::to_string(i)),
                         orvex::Variant("部门" + std::to_string(i % 17)), orvex::Variant(i * 12.345),
                         orvex::Variant(std::int32_t{i % 100})});
        v.first();
        return v;
    }();
    return view;
}

std::shared_ptr<const ReportDocument> document() {
    static auto doc = std::make_shared<const ReportDocument>(parseReptSource(QString::fromUtf8(kTemplate)).document);
    return doc;
}

ReportEnvironment environment() {
    ReportEnvironment env;
    env.findDataSet = [](const QString& name) { return name == "MastSec" ? &rows() : nullptr; };
    return env;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The same texts by hand: each cell's value through QString::arg, the amount with two decimals
// and grouping, one footer text per page.
std::vector<QString> formatByHand() {
    const orvex::RecordsetView& v = rows();
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(kRows) * 6 + kRows / 40);
    const QLocale c = QLocale::c();
    for (std::size_t r = 0; r < v.recordCount(); ++r) {
        texts.push_back(QStringLiteral("%1").arg(v.cellAt(r, 0).integer()));
        texts.push_back(QStringLiteral("%1").arg(QString::fromStdString(v.cellAt(r, 1).text())));
        texts.push_back(QStringLiteral("%1").arg(QString::fromStdString(v.cellAt(r, 2).text())));
        texts.push_back(c.toString(v.cellAt(r, 3).real(), 'f', 2));
        texts.push_back(QStringLiteral("%1").arg(v.cellAt(r, 4).integer()));
        texts.push_back(QStringLiteral("%1").arg(r + 1));
        if (r % 48 == 0) texts.push_back(QStringLiteral("第%1页/共%2页").arg(r / 48 + 1).arg(kRows / 48 + 1));
    }
    return texts;
}

void BM_Prepare(benchmark::State& state) {
    double engine = 0, baseline = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto texts = formatByHand();
        benchmark::DoNotOptimize(texts.data());
        const auto t1 = Clock::now();
        PreparedReport report = ReportEngine().prepare(document(), environment());
        benchmark::DoNotOptimize(report.pages.data());
        const auto t2 = Clock::now();
        baseline += seconds(t1 - t0);
        engine += seconds(t2 - t1);
        pages = report.pages.size();
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = engine / baseline;
    state.counters["target"] = 1.3;
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_PdfPages(benchmark::State& state) {
    PreparedReport report = ReportEngine().prepare(document(), environment());
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QString error;
        if (!exportPdf(report, dir.filePath("bench.pdf"), &error)) state.SkipWithError("the PDF was not written");
        const auto t1 = Clock::now();
        total += seconds(t1 - t0);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["pages"] = static_cast<double>(report.pages.size());
    state.counters["pages_per_s"] = static_cast<double>(report.pages.size()) * static_cast<double>(state.iterations()) / total;
}

// A template of one page holding the band with `memos` memos of the text on it.
std::string templateOfMemos(TOvSecView band, int memos, const QString& text) {
    for (int m = 0; m < memos; ++m) {
        TOvMemoView memo;
        memo.Name = QStringLiteral("M%1").arg(m);
        memo.Width = 100;
        memo.Height = 20;
        memo.Memo = text;
        band.Views.push_back(memo);
    }
    ReportDocument document;
    document.Pages.emplace_back();
    document.Pages.front().Bands.push_back(std::move(band));
    return writeRept(document, {}, orvex::DateTime{45000});
}

// `memos` memos of a report title, each "[1+1+...+1]" of 65,533 characters.
std::string hostileSums(int memos) {
    QString sum = QStringLiteral("[1");
    while (sum.size() < 65531) sum += QStringLiteral("+1");
    sum += QLatin1Char(']');
    return templateOfMemos(bench::titleBand(), memos, sum);
}

// Reads the template's bytes and prepares it as the preview does, once per iteration, until it is
// prepared or refused: the time, the template's size, "refused", the peak memory and `count` of
// the last report prepared.
void readAndPrepare(benchmark::State& state, const std::string& bytes, const char* counter,
                    std::size_t (*count)(const PreparedReport&)) {
    const double before = bench::peakMegabytes();
    bool refused = false;
    std::size_t counted = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            auto document = std::make_shared<const ReportDocument>(readRept(bytes).document);
            counted = count(ReportEngine().prepare(document, environment()));
        } catch (const ReptFormatError&) {
            refused = true;
        } catch (const ReportError&) {
            refused = true;
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters[counter] = static_cast<double>(counted);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

void BM_HostileSums(benchmark::State& state) {
    readAndPrepare(state, hostileSums(static_cast<int>(state.range(0))), "objects", [](const PreparedReport& report) {
        return report.pages.empty() ? std::size_t{0} : report.pages.front().objects.size();
    });
}

// 60 memos of a text of 65,000 letters in upper case, on a data band of `records` records.
std::string longComputedTexts(int records) {
    TOvSecView band;
    band.Name = QStringLiteral("MD");
    band.Type = stMasterData;
    band.Height = 20;
    band.DataSet = QString::number(records);
    return templateOfMemos(band, 60, QStringLiteral("[UPPERCASE('%1')]").arg(QString(65000, QLatin1Char('a'))));
}

void BM_LongComputedTexts(benchmark::State& state) {
    readAndPrepare(state, longComputedTexts(static_cast<int>(state.range(0))), "pages",
                   [](const PreparedReport& report) { return report.pages.size(); });
}

// The report component holding the template of long computed texts on `records` records, showing
// its previews as windows of their own that do not block the others.
std::unique_ptr<TOvReport> longTextsReport(int records) {
    auto report = std::make_unique<TOvReport>();
    const std::string bytes = longComputedTexts(records);
    orvex::MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    stream.setPosition(0);
    report->LoadFromMemoryStream(stream);
    report->ModalPreview = false;
    return report;
}

// Shows the report's preview and waits until the window has painted what it shows first; null
// when the preview was refused.
TfrPreviewForm* showFirstPage(TOvReport& report) {
    TfrPreviewForm* form = report.ShowReport();
    if (!form) return nullptr;
    QApplication::processEvents();
    form->grab();
    return form;
}

void BM_PreviewFirstPage(benchmark::State& state) {
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    bool shown = false;
    std::size_t pages = 0;
    double resident = 0;
    for (auto _ : state) {
        auto report = longTextsReport(static_cast<int>(state.range(0)));
        const auto t0 = Clock::now();
        TfrPreviewForm* form = showFirstPage(*report);
        state.SetIterationTime(seconds(Clock::now() - t0));
        shown = form != nullptr;
        resident = bench::residentMegabytes();
        if (form) {
            pages = form->report().pages.size();
            delete form;
        }
    }
    orvex::ui::installUiService(previous);
    state.counters["shown"] = shown ? 1 : 0;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["rss_MB"] = resident;
}

void BM_ThreePreviews(benchmark::State& state) {
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    for (auto _ : state) {
        auto report = longTextsReport(static_cast<int>(state.range(0)));
        std::vector<std::unique_ptr<TfrPreviewForm>> open;
        state.counters["rss_0_MB"] = bench::residentMegabytes();
        const auto t0 = Clock::now();
        for (int n = 1; n <= 3; ++n) {
            if (TfrPreviewForm* form = showFirstPage(*report)) open.emplace_back(form);
            state.counters["rss_" + std::to_string(n) + "_MB"] = bench::residentMegabytes();
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
        state.counters["shown"] = static_cast<double>(open.size());
    }
    state.counters["told"] = boxes->shown().empty() ? 0 : 1;
    if (!boxes->shown().empty()) std::fprintf(stderr, "told: %s\n", boxes->shown().front().text.c_str());
    orvex::ui::installUiService(previous);
}

// The longest time between two turns of the event loop since it was started: a timer asks every
// millisecond and each turn notes how long it was since the one before.
class LoopWatch {
public:
    LoopWatch() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    }
    void start() {
        last_ = Clock::now();
        longest_ = {};
        timer_.start();
    }
    // The longest wait since the start or the last call, and a new start.
    double longestMs() {
        turn();
        const double longest = seconds(longest_) * 1000;
        longest_ = {};
        return longest;
    }
    void stop() { timer_.stop(); }

private:
    void turn() {
        const auto now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

// Runs the event loop until the pages in the preview's view are written.
void waitForPagesInView(TfrPreviewForm& form) {
    const auto written = [&] {
        const auto [from, to] = form.previewWidget()->pagesInView();
        for (int index = from; index < to; ++index)
            if (!form.report().pages[static_cast<std::size_t>(index)].written) return false;
        return true;
    };
    while (!written()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_EventLoopWait(benchmark::State& state) {
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    QTemporaryDir dir;
    LoopWatch watch;
    for (auto _ : state) {
        auto report = longTextsReport(static_cast<int>(state.range(0)));
        watch.start();
        const auto t0 = Clock::now();
        QPointer<TfrPreviewForm> form = report->ShowReport();
        state.counters["open_ms"] = seconds(Clock::now() - t0) * 1000;
        state.counters["open_wait_ms"] = watch.longestMs();
        if (!form) {
            state.SkipWithError("the preview was refused");
            break;
        }
        form->resize(900, 700);
        const auto t1 = Clock::now();
        waitForPagesInView(*form);
        while (form->previewWidget()->currentPage() < form->previewWidget()->pageCount()) {
            form->findChild<QAction*>("btn_next")->trigger();
            waitForPagesInView(*form);
        }
        const auto t2 = Clock::now();
        const double paging = watch.longestMs();
        boxes->answerText(dir.filePath("long.pdf").toStdString());
        if (!form->ExportPdf()) state.SkipWithError("the PDF was not written");
        const auto t3 = Clock::now();
        const double exporting = watch.longestMs();
        watch.stop();
        state.counters["paging_wait_ms"] = paging;
        state.counters["export_wait_ms"] = exporting;
        state.counters["longest_wait_ms"] = std::max({state.counters["open_wait_ms"].value, paging, exporting});
        state.SetIterationTime(seconds(t3 - t1));
        state.counters["paging_ms"] = seconds(t2 - t1) * 1000;
        state.counters["export_ms"] = seconds(t3 - t2) * 1000;
        state.counters["pages"] = static_cast<double>(form->report().pages.size());
        delete form.data();
    }
    state.counters["peak_MB"] = bench::peakMegabytes();
    orvex::ui::installUiService(previous);
}

void BM_PreviewOpenWait(benchmark::State& state) {
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    LoopWatch watch;
    for (auto _ : state) {
        auto report = longTextsReport(static_cast<int>(state.range(0)));
        watch.start();
        const auto t0 = Clock::now();
        QPointer<TfrPreviewForm> form = report->ShowReport();
        const auto t1 = Clock::now();
        if (!form) {
            state.SkipWithError("the preview was refused");
            break;
        }
        waitForPagesInView(*form);
        const auto painting = Clock::now();
        form->grab();
        const auto t2 = Clock::now();
        state.counters["longest_wait_ms"] = watch.longestMs();
        watch.stop();
        state.counters["paint_ms"] = seconds(t2 - painting) * 1000;
        const auto laying = Clock::now();
        ReportEngine().layOut(std::make_shared<const ReportDocument>(report->Document()), {});
        state.counters["layout_ms"] = seconds(Clock::now() - laying) * 1000;
        state.SetIterationTime(seconds(t2 - t0));
        state.counters["open_ms"] = seconds(t1 - t0) * 1000;
        state.counters["first_page_ms"] = seconds(t2 - t0) * 1000;
        state.counters["pages"] = static_cast<double>(form->report().pages.size());
        delete form.data();
    }
    orvex::ui::installUiService(previous);
}

void BM_HugeTemplate(benchmark::State& state) {
    const std::string bytes = bench::hugeTemplate(static_cast<int>(state.range(0)));
    auto boxes = std::make_shared<orvex::ui::RecordingUiService>();
    const auto previous = orvex::ui::installUiService(boxes);
    const double before = bench::peakMegabytes();
    std::size_t pages = 0;
    for (auto _ : state) {
        TOvReport report;
        orvex::MemoryStream stream;
        stream.write(bytes.data(), bytes.size());
        stream.setPosition(0);
        const auto t0 = Clock::now();
        report.LoadFromMemoryStream(stream);
        state.SetIterationTime(seconds(Clock::now() - t0));
        pages = report.Document().Pages.size();
    }
    orvex::ui::installUiService(previous);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["refused"] = boxes->shown().empty() ? 0 : 1;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

// Prepares the report of the source until it is prepared or refused: the time, and "refused".
void prepareSource(benchmark::State& state, const QString& source) {
    const auto document = std::make_shared<const ReportDocument>(parseReptSource(source).document);
    const double before = bench::peakMegabytes();
    bool refused = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        try {
            ReportEngine().prepare(document, environment());
        } catch (const ReportError&) {
            refused = true;
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

void BM_LongDatePattern(benchmark::State& state) {
    const QString pattern(static_cast<qsizetype>(state.range(0)), QLatin1Char('d'));
    prepareSource(state, QStringLiteral("page\nband ReportTitle name=RT height=20\nmemo name=A width=9 height=9 "
                                        "text=\"[FORMATDATETIME('%1', 45000)]\"\n")
                             .arg(pattern));
}

void BM_ComputedTerms(benchmark::State& state) {
    QString sum = QStringLiteral("1");
    for (int i = 1; i < 32700; ++i) sum += QStringLiteral("+1");
    QString source = QStringLiteral("page\nband MasterData name=MD height=0 dataset=100000\n");
    for (int m = 0; m < 3; ++m) source += QStringLiteral("memo name=M%1 width=9 height=9 text=\"[%2]\"\n").arg(m).arg(sum);
    prepareSource(state, source);
}

}  // namespace

BENCHMARK(BM_LongDatePattern)->Arg(30000)->Arg(65400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComputedTerms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostileSums)->Arg(160)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongComputedTexts)->Arg(100)->Arg(400)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewFirstPage)->Arg(1)->Arg(5)->Arg(130)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThreePreviews)->Arg(5)->Arg(130)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EventLoopWait)->Arg(130)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewOpenWait)->Arg(130)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HugeTemplate)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Prepare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
